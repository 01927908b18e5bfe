// Where the settings live, how options and placement are read back, and the version block.
#include "testenv.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/versioninfo.h"
#include "search/contenthistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks where the settings folder is chosen, how on/off options and window placement are read
// back from a settings file, how the content box history survives a round trip, and what the
// version block of an executable yields; every settings file lives in one temporary folder shared
// by the tests.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Builds a settings file holding only the given lines under a [Settings] section, with CRLF
    // line endings; Truncate makes each call replace whatever an earlier test wrote to the same
    // file.
    IniFile iniWith(const QByteArray &lines)
    {
        const QString path = dir.filePath(QStringLiteral("placement.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[Settings]\r\n" + lines);
        return IniFile(path);
    }

private Q_SLOTS:
    // The content box's history: most recent first, each text once, at most twenty; stored in one
    // settings value that comes back as it was, whatever the texts hold.
    void contentHistory_data()
    {
        QTest::addColumn<QStringList>("searched");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("most recent first") << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"};
        QTest::newRow("a repeat moves to the front") << QStringList{"a", "b", "a"} << QStringList{"a", "b"};
        // Texts are trimmed before they are stored, so " a " and "a" are one entry, and a text
        // that is blank once trimmed is not added at all.
        QTest::newRow("blanks at the ends dropped") << QStringList{" a ", "a", "  "} << QStringList{"a"};
        // Each text holds a separator, a backslash or quotes, so that a round trip through one
        // stored value has to keep them apart.
        QTest::newRow("separators and escapes in texts") << QStringList{"a|b", "c\\", "\\|", "\"x y\" -z OR w"}
                                                         << QStringList{"\"x y\" -z OR w", "\\|", "c\\", "a|b"};
        // Adds 25 texts; expected is text 24 down to text 5, the twenty newest with the newest
        // first, so texts 0 to 4 drop off.
        QStringList many, lastTwenty;
        for (int i = 0; i < 25; ++i)
            many << QStringLiteral("text %1").arg(i);
        for (int i = 24; i >= 5; --i)
            lastTwenty << QStringLiteral("text %1").arg(i);
        QTest::newRow("twenty kept") << many << lastTwenty;
    }
    void contentHistory()
    {
        QFETCH(QStringList, searched);
        QFETCH(QStringList, expected);
        ContentHistory history;
        for (const QString &text : searched)
            history.add(text);
        QCOMPARE(history.entries(), expected);
        // The history is written to a real settings file and read back, so the check covers what
        // the file keeps, not just encoded() against decoded().
        IniFile ini = iniWith({});
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("ContentHistory"), history.encoded());
        const QString stored = ini.readString(QStringLiteral("Settings"), QStringLiteral("ContentHistory"), {});
        QCOMPARE(ContentHistory::decoded(stored).entries(), expected);
    }

    // The oldest texts are left out where the whole would pass what the settings file reads back.
    void longContentHistoryKeepsTheNewest()
    {
        ContentHistory history;
        // Twenty distinct texts of 300 equal characters each, 'a' through 't', so each entry can
        // be told apart after decoding.
        for (int i = 0; i < 20; ++i)
            history.add(QString(300, QChar(u'a' + i)));
        const QString stored = history.encoded();
        QVERIFY(stored.size() <= IniFile::MaxValueLength);
        const QStringList back = ContentHistory::decoded(stored).entries();
        // Only six entries survive, and they equal the first six of entries(), so the trimming
        // drops entries from the oldest end.
        QCOMPARE(back.size(), 6);
        QCOMPARE(back, history.entries().mid(0, 6));
    }

    void writableFolderKeepsSettingsBesideExecutable()
    {
        const QString exe = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(exe);
        QVERIFY(settings::IsFolderWritable(exe));
        // The writability probe must not leave its chk.tmp behind in the executable's folder.
        QVERIFY(!QFile::exists(exe + QStringLiteral("/chk.tmp")));
        // With a writable folder, the result is that folder, slash included, and the per-user
        // folder is not used.
        QCOMPARE(settings::chooseSettingsFolder(exe + QLatin1Char('/'), dir.filePath(QStringLiteral("cfg")),
                                                QStringLiteral("ZELMORA"), QStringLiteral("Orvendale")),
                 exe + QLatin1Char('/'));
    }

    void unwritableFolderFallsBackPerUser_data()
    {
        QTest::addColumn<bool>("leftoverProbe");
        QTest::newRow("folder that cannot be written") << false;
        QTest::newRow("chk.tmp left over") << true;
    }
    void unwritableFolderFallsBackPerUser()
    {
        QFETCH(bool, leftoverProbe);
        // Each data row gets its own per-user folder, so the folder created by one row cannot
        // satisfy the exists() check of the other.
        const QString cfg = dir.filePath(QStringLiteral("cfg%1").arg(leftoverProbe));
        QString exe = dir.filePath(QStringLiteral("leftover"));
        if (leftoverProbe) {
            QDir().mkpath(exe);
            // A chk.tmp that is already present makes the folder count as not writable, even
            // though the folder could be written.
            QFile probe(exe + QStringLiteral("/chk.tmp"));
            QVERIFY(probe.open(QIODevice::WriteOnly));
        } else {
            exe = dir.filePath(QStringLiteral("not-a-folder"));
            QFile blocker(exe);
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
        }
        QVERIFY(!settings::IsFolderWritable(exe));
        const QString chosen = settings::chooseSettingsFolder(exe, cfg, QStringLiteral("ZELMORA"),
                                                              QStringLiteral("Orvendale"));
        QCOMPARE(chosen, cfg + QStringLiteral("/ZELMORA/Orvendale/"));
        QVERIFY(QDir(chosen).exists());
        if (leftoverProbe)
            QVERIFY(QFile::exists(exe + QStringLiteral("/chk.tmp"))); // someone else's file stays
    }

    void options_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("designed");
        QTest::addColumn<bool>("expected");
        // Only the exact capitals "OFF" and "ON" change an option; any other text, or no entry at
        // all, keeps the default the key was declared with.
        QTest::newRow("OFF turns a default-on box off") << QByteArray("OFF") << true << false;
        QTest::newRow("off in small letters keeps it on") << QByteArray("off") << true << true;
        QTest::newRow("ON keeps a default-on box on") << QByteArray("ON") << true << true;
        QTest::newRow("ON turns a default-off box on") << QByteArray("ON") << false << true;
        QTest::newRow("on in small letters keeps it off") << QByteArray("on") << false << false;
        QTest::newRow("anything else keeps default off") << QByteArray("1") << false << false;
        QTest::newRow("missing keeps default on") << QByteArray() << true << true;
    }
    void options()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, designed);
        QFETCH(bool, expected);
        // A null value writes no Option line, which stands for a key that was never saved.
        const IniFile ini = iniWith(value.isNull() ? QByteArray() : "Option=" + value + "\r\n");
        QCOMPARE(settings::readOption(
                     ini, settings::Key{QStringLiteral("Option"), designed ? settings::OptionOn : settings::OptionOff}),
                 expected);
    }

    void placement_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximized");
        // The screen is 1920 by 1080, and a missing or unusable size falls back to 1080 by 835.
        QTest::newRow("first start") << QByteArray() << false << QSize(1080, 835) << false;
        QTest::newRow("saved") << QByteArray("Left=10\r\nTop=20\r\nWidth=900\r\nHeight=600\r\nWindowState=Normal\r\n")
                               << true << QSize(900, 600) << false;
        // 2000 is wider than 1920, so only the width falls back to 1080 while the height of 600 is
        // kept: each side is checked on its own.
        QTest::newRow("width above the screen")
            << QByteArray("Width=2000\r\nHeight=600\r\n") << false << QSize(1080, 600) << false;
        QTest::newRow("height above the screen")
            << QByteArray("Width=800\r\nHeight=1081\r\n") << false << QSize(800, 835) << false;
        // 0x400 is parsed as 1024, so hexadecimal numbers are accepted.
        QTest::newRow("hexadecimal width") << QByteArray("Width=0x400\r\n") << false << QSize(1024, 835) << false;
        QTest::newRow("zero width") << QByteArray("Width=0\r\nHeight=0\r\n") << false << QSize(1080, 835) << false;
        // A position is only taken when Left and Top are both present.
        QTest::newRow("Left without Top") << QByteArray("Left=10\r\n") << false << QSize(1080, 835) << false;
        QTest::newRow("maximized") << QByteArray("WindowState=Maximized\r\n") << false << QSize(1080, 835) << true;
        // WindowState is matched case-sensitively, so "maximized" leaves the window normal.
        QTest::newRow("maximized in other case")
            << QByteArray("WindowState=maximized\r\n") << false << QSize(1080, 835) << false;
    }
    void placement()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, hasPosition);
        QFETCH(QSize, size);
        QFETCH(bool, maximized);
        const SavedPlacement p = readPlacement(iniWith(stored), QSize(1920, 1080));
        QCOMPARE(p.hasPosition, hasPosition);
        QCOMPARE(p.size, size);
        QCOMPARE(p.maximized, maximized);
        if (hasPosition)
            QCOMPARE(p.position, QPoint(10, 20));
    }

    void placementPositionNotANumber()
    {
        // Left "abc" is read as 0 and still counts toward a position, and a negative Top is kept
        // as it is.
        const SavedPlacement p = readPlacement(iniWith("Left=abc\r\nTop=-40\r\n"), QSize(1920, 1080));
        QVERIFY(p.hasPosition);
        QCOMPARE(p.position, QPoint(0, -40));
    }

    void versionBlockOfOwnExecutable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("this test program") << QCoreApplication::applicationFilePath();
        // The path is built from a build-directory macro, so this row needs the main program to
        // have been built.
        QTest::newRow("the program") << QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale");
    }
    void versionBlockOfOwnExecutable()
    {
        QFETCH(QString, file);
        const TEXEVersionData data = GetEXEVersionData(file);
        QCOMPARE(data.CompanyName, QStringLiteral("ZELMORA"));
        QCOMPARE(data.ProductName, QStringLiteral("Orvendale"));
        QCOMPARE(data.OriginalFileName, QStringLiteral("orvendale"));
        QVERIFY(data.LegalTrademarks.isEmpty()); // absent strings stay empty
        // The version text is expected to be major.minor only.
        QCOMPARE(versionText(data), QStringLiteral("1.6"));
    }

    void versionBlockMissing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("executable without a block") << QStringLiteral("/bin/sh");
        QTest::newRow("text file") << QStringLiteral(ORVENDALE_SOURCE_DIR "/README.md");
        QTest::newRow("missing file") << QStringLiteral("/no/such/file");
    }
    void versionBlockMissing()
    {
        QFETCH(QString, file);
        // A file with no block, a file that is not an executable and a missing file all throw,
        // rather than returning empty data.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetEXEVersionData(file));
    }
};

ORVENDALE_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
