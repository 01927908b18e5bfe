// The export button under the result list: its menu opens under it, and a second click while the
// menu is open only closes the menu.
#include "shell/appform.h"
#include "actions/popupunderbutton.h"

#include <QPushButton>

void TAppForm::ButtonExportClick()
{
    PopupUnderButton(ButtonExport, PopupMenu2);
}
