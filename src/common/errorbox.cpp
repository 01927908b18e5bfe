/*
 * Shows the program's error and plain message boxes through the dialogs layer, titled with the
 * application title, and turns an exception escaping a handler into an error box so that the
 * program carries on.
 */
#include "common/errorbox.h"
#include "common/appstate.h"
#include "common/dialogs.h"

namespace {

void showOkBox(const char *name, QMessageBox::Icon icon, const QString &text)
{
    dialogs::okBox(nullptr, QLatin1String(name), icon, ApplicationTitle, text);
}

} // namespace

void ShowErrorBox(const QString &message)
{
    showOkBox("ErrorBox", QMessageBox::Critical, message);
}

void ShowMessageBox(const QString &text)
{
    showOkBox("MessageBox", QMessageBox::NoIcon, text);
}

QString exceptionMessage(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowErrorBox(exceptionMessage(error));
    }
}
