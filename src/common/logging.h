#pragma once
#include <QLoggingCategory>

// One logging category per area. Every deliberately silent skip (a failure the program ignores by
// design, an input it passes over) writes a debug line here, so that QT_LOGGING_RULES can show it:
//   QT_LOGGING_RULES="orvendale.*.debug=true"
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcContent)
Q_DECLARE_LOGGING_CATEGORY(lcActions)
Q_DECLARE_LOGGING_CATEGORY(lcLocalization)
Q_DECLARE_LOGGING_CATEGORY(lcOnline)
Q_DECLARE_LOGGING_CATEGORY(lcAbout)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
