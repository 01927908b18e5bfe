#include "common/placement.h"
#include "common/appglobals.h"
#include "common/inifile.h"

#include <cmath>

SavedPlacement readPlacement(const IniFile &ini, QSize screen)
{
    SavedPlacement placement;
    const QString s = SettingsSection;
    if (ini.valueExists(s, QStringLiteral("Left")) && ini.valueExists(s, QStringLiteral("Top"))) {
        placement.hasPosition = true;
        placement.position = QPoint(ini.readInteger(s, QStringLiteral("Left"), 0),
                                    ini.readInteger(s, QStringLiteral("Top"), 0));
    }
    const int width = ini.readInteger(s, QStringLiteral("Width"), 0);
    const int height = ini.readInteger(s, QStringLiteral("Height"), 0);
    // Without a usable width the window is as wide as the screen is high, which gives a pleasant
    // landscape shape on common screens; the height falls back to the screen width / 2.3.
    placement.size.setWidth(width != 0 && width <= screen.width() ? width : screen.height());
    placement.size.setHeight(height != 0 && height <= screen.height()
                                 ? height
                                 : int(std::nearbyint(screen.width() / 2.3)));
    placement.maximized = ini.readString(s, QStringLiteral("WindowState"), QString()) == QLatin1String("Maximized");
    return placement;
}
