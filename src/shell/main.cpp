// Orvendale: a fast document finder. Takes no command-line arguments.
#include "shell/appform.h"
#include "shell/application.h"
#include "online/checker.h"
#include "common/appglobals.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // Two instances may run side by side and share one settings file; the settings store
    // merges their writes, so no single-instance guard is needed.
    TApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);
    int code = 0;
    {
        TAppForm form;
        form.show();
        code = app.exec();
    }
    // An update check still waiting on the network must not race the teardown of the program's
    // globals; every setting is already on disk, so the process may end right here.
    if (TChecker::anyRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
