#include "common/logging.h"

// Debug lines are off unless asked for: they only explain why something was passed over.
Q_LOGGING_CATEGORY(lcCommon, "orvendale.common", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "orvendale.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSearch, "orvendale.search", QtInfoMsg)
Q_LOGGING_CATEGORY(lcContent, "orvendale.content", QtInfoMsg)
Q_LOGGING_CATEGORY(lcActions, "orvendale.actions", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalization, "orvendale.localization", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOnline, "orvendale.online", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAbout, "orvendale.about", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "orvendale.platform", QtInfoMsg)
