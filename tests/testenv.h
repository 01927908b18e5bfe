#pragma once
// Shared set-up for the test programs: a private HOME and XDG folders in a temporary directory, so
// that no test ever touches the real home folder or settings, and Qt's test mode for standard paths.
#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace testenv {

// Call before the QApplication is created (see ORVENDALE_TEST_MAIN below).
inline void isolateHome()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvendale-home-XXXXXX"));
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace testenv

// The application follows what the program links: windows run under a QApplication, and the tests
// of code without windows, which link no window module, under a QCoreApplication.
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// QTEST_MAIN with the isolated home: use instead of QTEST_MAIN in every test program.
#define ORVENDALE_TEST_MAIN(TestObject)          \
    int main(int argc, char *argv[])             \
    {                                            \
        testenv::isolateHome();                  \
        TestApplication app(argc, argv);         \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc;                           \
        QTEST_SET_MAIN_SOURCE_PATH               \
        return QTest::qExec(&tc, argc, argv);    \
    }
