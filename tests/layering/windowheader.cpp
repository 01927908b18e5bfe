// Deliberately wrong, never part of a build: a program that links only the core but uses a window
// class, spelled with the module's folder so that it is found at all. The test layering_windowheader
// builds it and passes only when the compilation stops at the guard of cmake/windowguard.cmake.
#include <QtGui/QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return app.exec();
}
