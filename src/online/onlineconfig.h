#pragma once
#include <QString>

// Where the online services live. The host of the maker's web service and web site are build
// settings; one place holds them so that a test can point the update check and the feedback window
// at a service of its own on the loopback address.
namespace online {

// host[:port] of the maker's web service, without a scheme.
QString serviceHost();
// Replaces the service host for the rest of the run (tests). Call before any worker starts.
void setServiceHost(const QString &host);

// The certificates the https attempt trusts instead of the system's store; empty: the system's store.
QString caFile();
// Replaces them for the rest of the run (tests with a service of their own). Call before any worker starts.
void setCaFile(const QString &path);

// The update check's and the feedback window's service addresses (host and path, no scheme).
QString checkAddress();
QString feedbackAddress();

// The maker's home page, opened by the update notice when the answer named no download page.
QString homePageUrl();

} // namespace online
