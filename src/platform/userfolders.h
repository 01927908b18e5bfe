#pragma once
#include <QString>

// Where things live on this desktop.
namespace platform {

// Full path of the running executable and its folder (with a trailing "/").
QString executablePath();
QString executableFolder();
// The user's desktop folder when it exists, otherwise the home folder.
QString desktopFolder();
// The per-user configuration folder (~/.config), the counterpart of the roaming application data.
QString appDataFolder();
// Appends "/" unless the text already ends with one.
QString withTrailingSlash(const QString &folder);

} // namespace platform
