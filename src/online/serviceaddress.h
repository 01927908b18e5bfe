#pragma once
// Where the maker's web service lives. The host is a build setting (ORVENDALE_SERVICE_HOST, a CMake
// cache variable) whose default is the companion service on loopback, so a local build never talks
// to the internet. Addresses carry no scheme: TwoStepSend puts "https://" or "http://" in front.
#include <QString>

inline QString ServiceHost() { return QStringLiteral(ORVENDALE_SERVICE_HOST); }
// The update check's endpoint, e.g. "127.0.0.1:8480/php/check2.php".
inline QString ServiceCheckAddress() { return ServiceHost() + QStringLiteral("/php/check2.php"); }
// The feedback endpoint, e.g. "127.0.0.1:8480/php/feedback.php".
inline QString ServiceFeedbackAddress() { return ServiceHost() + QStringLiteral("/php/feedback.php"); }
