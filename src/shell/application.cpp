/*
 * Delivers each event through QApplication::notify inside a try block; a caught exception's
 * message, or a fixed text for other throws, goes to ShowErrorBox.
 */
#include "shell/application.h"
#include "common/errorbox.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowErrorBox(exceptionMessage(error));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    // Reached only after a caught exception, so the event counts as not handled.
    return false;
}
