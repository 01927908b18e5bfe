// Orvendale: a fast document finder. Takes no command-line arguments.
#include "shell/appform.h"
#include "shell/application.h"

int main(int argc, char *argv[])
{
    // Two instances may run side by side and share one settings file; the settings store
    // merges their writes, so no single-instance guard is needed.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvendale"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);
    TAppForm form;
    form.show();
    return app.exec();
}
