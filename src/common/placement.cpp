#include "common/placement.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/settings.h"

#include <cmath>

SavedPlacement readPlacement(const IniFile &ini, QSize screen)
{
    SavedPlacement placement;
    const QString s = SettingsSection;
    if (ini.valueExists(s, settings::keys::Left) && ini.valueExists(s, settings::keys::Top)) {
        placement.hasPosition = true;
        placement.position = QPoint(ini.readInteger(s, settings::keys::Left, 0),
                                    ini.readInteger(s, settings::keys::Top, 0));
    }
    const int width = ini.readInteger(s, settings::keys::Width, 0);
    const int height = ini.readInteger(s, settings::keys::Height, 0);
    // Without a usable width the window is as wide as the screen is high, which gives a pleasant
    // landscape shape on common screens; the height falls back to the screen width / 2.3.
    placement.size.setWidth(width != 0 && width <= screen.width() ? width : screen.height());
    placement.size.setHeight(height != 0 && height <= screen.height() ? height
                                                                      : int(std::nearbyint(screen.width() / 2.3)));
    placement.maximized = settings::readValue(ini, settings::keys::WindowState) == settings::StateMaximized;
    return placement;
}
