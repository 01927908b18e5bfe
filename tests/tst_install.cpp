/*
 * Installs the build tree with cmake --install into a new temporary prefix, waiting up to two
 * minutes, then inspects the files that were placed there. The program folder is looked up as
 * lib/orvendale and otherwise under any lib* folder that holds an orvendale folder. The launcher
 * in bin is resolved to its canonical path, so it must lead to the installed executable itself.
 */
#include "testenv.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// The installed layout: executable, reader program, language files and licence together, a launcher in bin/, the
// menu entry and the icon.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installedTreeHoldsEverythingTogether()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(ORVENDALE_BINARY_DIR),
                                                QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        const QString root = prefix.path();
        QDir lib(root + QStringLiteral("/lib/orvendale"));
        // The last matching lib* folder in the listing is the one used.
        if (!lib.exists()) // multiarch library folders
            for (const QFileInfo &info : QDir(root).entryInfoList({QStringLiteral("lib*")}, QDir::Dirs))
                if (QDir(info.filePath() + QStringLiteral("/orvendale")).exists())
                    lib.setPath(info.filePath() + QStringLiteral("/orvendale"));
        QVERIFY(QFileInfo(lib.filePath(QStringLiteral("orvendale"))).isExecutable());
        // The reader program of content search, where the program looks for it.
        QVERIFY(QFileInfo(lib.filePath(QStringLiteral("orvendale-extract"))).isExecutable());
        // Over 500 bytes rules out an empty or stub licence file.
        QVERIFY(QFileInfo(lib.filePath(QStringLiteral("license.txt"))).size() > 500);
        QVERIFY(QFileInfo::exists(lib.filePath(QStringLiteral("Languages/German.lang.txt"))));
        QVERIFY(QFileInfo::exists(lib.filePath(QStringLiteral("Languages/LanguageCodes.csv"))));

        const QFileInfo launcher(root + QStringLiteral("/bin/orvendale"));
        QVERIFY(launcher.isSymLink());
        QCOMPARE(launcher.canonicalFilePath(),
                 QFileInfo(lib.filePath(QStringLiteral("orvendale"))).canonicalFilePath());

        QFile desktop(root + QStringLiteral("/share/applications/orvendale.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray entry = desktop.readAll();
        // Exec and Icon give bare names, so the entry relies on the launcher in bin and on the
        // icon installed under the hicolor theme.
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=orvendale\n"));
        QVERIFY(entry.contains("\nIcon=orvendale\n"));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/share/icons/hicolor/scalable/apps/orvendale.svg")));
    }
};

ORVENDALE_TEST_MAIN(TestInstall)
#include "tst_install.moc"
