#pragma once
#include <QString>

// The maker's web site. Its host is a build setting (ORVENDALE_WEBSITE_HOST); every address on
// it is built here.
namespace website {

// host[:port], without a scheme.
QString host();
// "scheme://host" followed by `path` (which starts with "/", or is empty).
QString url(const QString &scheme, const QString &path);

} // namespace website
