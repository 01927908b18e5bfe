// Orvendale: a fast document finder. Takes no command-line arguments.
#include "shell/appform.h"
#include "shell/application.h"
#include "common/appstate.h"

int main(int argc, char *argv[])
{
    // Two instances may run side by side and share one settings file; the settings store
    // merges their writes, so no single-instance guard is needed.
    TApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);
    // The window's end cancels an update check still waiting on the network and waits for it, so
    // the program ends in order; every setting is already on disk.
    TAppForm form;
    form.show();
    return app.exec();
}
