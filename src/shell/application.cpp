#include "shell/application.h"
#include "common/errorbox.h"
#include "platform/threadlatency.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The window answers first when the walk and other programs keep every core busy.
    platform::preferShortTimeSlices();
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
    return false;
}
