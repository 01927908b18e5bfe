// The settings file store: reading rules, writing, two writers, bad files.
#include "testenv.h"
#include "common/inifile.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// One temporary folder serves the whole class, and every check uses settings.ini inside it. QtTest
// calls init() before each test function.
class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // QVERIFY inside this void helper returns from the helper only, so a failed open marks the
    // test failed but does not stop the caller.
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Returns an empty array when the file cannot be opened, for example when it does not exist.
    QByteArray readRaw() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Clears the settings file, which may be read-only, left by the previous test, so each test
    // starts with no file.
    void init()
    {
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path());
    }

    // Rows cover the reading rules: section and key names match in any case, the first of repeated
    // keys wins, blanks around key and value are trimmed, surrounding quotes are dropped, CR LF,
    // LF and CR lines are all read, a UTF-8 mark is skipped, and only the first "=" splits. An
    // empty value still exists.
    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[Settings]\r\nCustom=doc;DOCX\r\n") << "Custom" << true << "doc;DOCX";
        QTest::newRow("key in odd case") << QByteArray("[settings]\r\ncUsToM=x\r\n") << "Custom" << true << "x";
        QTest::newRow("first of repeated keys") << QByteArray("[Settings]\nA=1\nA=2\n") << "A" << true << "1";
        QTest::newRow("empty value exists")
            << QByteArray("[Settings]\r\nLastFolder=\r\n") << "LastFolder" << true << "";
        QTest::newRow("missing key") << QByteArray("[Settings]\r\nA=1\r\n") << "B" << false << "";
        QTest::newRow("no section") << QByteArray("A=1\r\n") << "A" << false << "";
        QTest::newRow("other section") << QByteArray("[Other]\r\nA=1\r\n[Settings]\r\nB=2\r\n") << "A" << false << "";
        QTest::newRow("blanks around key and value")
            << QByteArray("[Settings]\r\n  A  =  v w  \r\n") << "A" << true << "v w";
        QTest::newRow("quotes dropped") << QByteArray("[Settings]\r\nA=\"q\"\r\n") << "A" << true << "q";
        QTest::newRow("CR only line ends") << QByteArray("[Settings]\rA=1\rB=2\r") << "B" << true << "2";
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Settings]\r\nLastFolder=/home/ü/Ördner\r\n")
                                         << "LastFolder" << true << QString::fromUtf8("/home/ü/Ördner");
        // The length is passed explicitly so the NUL bytes inside the literal are kept.
        QTest::newRow("binary garbage") << QByteArray("\x00\x01\xFF\xFE[Sett\x00ings]\n\x80\x81=\xC3\n", 22) << "A"
                                        << false << "";
        QTest::newRow("value of two equals") << QByteArray("[Settings]\r\nA=b=c\r\n") << "A" << true << "b=c";
    }
    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(bool, exists);
        QFETCH(QString, value);
        writeRaw(content);
        IniFile ini(path());
        QCOMPARE(ini.valueExists(QStringLiteral("Settings"), key), exists);
        // The default "dflt" comes back only for a missing key, so an existing empty value reads
        // as empty.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), key, QStringLiteral("dflt")),
                 exists ? value : QStringLiteral("dflt"));
    }

    // Decimal, 0x or 0X hex and a minus sign are read. Letters after digits, a value too large for
    // int, a bare "0x" and an empty value give the default 77.
    void readInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "1024" << 1024;
        QTest::newRow("hexadecimal") << "0x400" << 1024;
        QTest::newRow("upper X") << "0X1f" << 31;
        QTest::newRow("negative") << "-8" << -8;
        QTest::newRow("not a number") << "wide" << 77;
        QTest::newRow("empty") << "" << 77;
        QTest::newRow("trailing letters") << "12px" << 77;
        QTest::newRow("too large") << "99999999999" << 77;
        QTest::newRow("bare 0x") << "0x" << 77;
    }
    void readInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        writeRaw("[Settings]\r\nWidth=" + text.toUtf8() + "\r\n");
        QCOMPARE(IniFile(path()).readInteger(QStringLiteral("Settings"), QStringLiteral("Width"), 77), expected);
    }

    // A 20 MiB value is read back cut to IniFile::MaxValueLength characters, and key B on the next
    // line is still found.
    void longValueIsCut()
    {
        writeRaw("[Settings]\r\nA=" + QByteArray(20 * 1024 * 1024, 'x') + "\r\nB=after\r\n");
        IniFile ini(path());
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("A"), QString()).size(),
                 IniFile::MaxValueLength);
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("B"), QString()), QStringLiteral("after"));
    }

    // The first write creates the file with the section line and CR LF line ends, and later keys
    // are added in the order they were written.
    void firstWriteCreatesFileWithCrLf()
    {
        IniFile ini(path());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("ShowIcons"), QStringLiteral("ON"));
        ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("Left"), -5);
        QCOMPARE(readRaw(), QByteArray("[Settings]\r\nShowIcons=ON\r\nLeft=-5\r\n"));
    }

    // Only the first matching key changes ("a=2" stays). A new key goes at the end of its section,
    // before the empty line, and comments and other sections stay as they were.
    void writeReplacesFirstKeyKeepsTheRest()
    {
        writeRaw("; remark\r\n[Settings]\r\nA=1\r\na=2\r\n\r\n[Other]\r\nA=3\r\n");
        IniFile ini(path());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("new"));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("B"), QStringLiteral("b"));
        QCOMPARE(readRaw(), QByteArray("; remark\r\n[Settings]\r\nA=new\r\na=2\r\nB=b\r\n\r\n[Other]\r\nA=3\r\n"));
    }

    void valueNeverAddsLineOrKey_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("CR LF") << "doc\r\nLastFolder=/etc"
                               << "doc LastFolder=/etc";
        QTest::newRow("LF") << "a\nb"
                            << "a b";
        QTest::newRow("CR") << "a\rb"
                            << "a b";
        QTest::newRow("section in value") << "x\n[Other]"
                                          << "x [Other]";
        QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << "ab";
    }
    // CR, LF and CR LF inside a value each become one blank and NUL is dropped, so a value never
    // adds a key or section. The two line feeds are the section line and the one key line.
    void valueNeverAddsLineOrKey()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        IniFile ini(path());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Custom"), value);
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Custom"), QString()), stored);
        QVERIFY(!ini.valueExists(QStringLiteral("Settings"), QStringLiteral("LastFolder")));
        QCOMPARE(readRaw().count('\n'), 2);
    }

    // Each writer must keep the keys the other has written: at the end Left must be 19 and all 20
    // keys must be there, so a write that only saved its own copy of the file would fail.
    void twoWritersLoseNothing()
    {
        // Two running instances each hold their own store on the same file and write at the same time.
        IniFile first(path()), second(path());
        // A plain thread, whose join ThreadSanitizer sees (a QFuture's wait happens inside Qt).
        std::thread other([&] {
            for (int i = 0; i < 20; ++i)
                second.writeString(QStringLiteral("Settings"), QStringLiteral("Key%1").arg(i),
                                   QStringLiteral("v%1").arg(i));
        });
        for (int i = 0; i < 20; ++i)
            first.writeInteger(QStringLiteral("Settings"), QStringLiteral("Left"), i);
        other.join();
        IniFile reader(path());
        QCOMPARE(reader.readInteger(QStringLiteral("Settings"), QStringLiteral("Left"), -1), 19);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(reader.readString(QStringLiteral("Settings"), QStringLiteral("Key%1").arg(i), QString()),
                     QStringLiteral("v%1").arg(i));
    }

    void readOnlyFileRaises()
    {
        writeRaw("[Settings]\r\nA=1\r\n");
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        IniFile ini(path());
        try {
            ini.writeString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("2"));
            QFAIL("a write to a read-only file must raise");
        } catch (const IniWriteError &error) {
            // The message names the path, and the file keeps its old content after the failed
            // write.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unable to write to ") + path());
        }
        QCOMPARE(readRaw(), QByteArray("[Settings]\r\nA=1\r\n"));
    }

    // The settings file may be a link into another folder: a write replaces the file it leads to,
    // keeps that file's permissions and leaves the link in place.
    void writeThroughLink()
    {
        QTemporaryDir elsewhere;
        const QByteArray real = QFile::encodeName(elsewhere.filePath(QStringLiteral("real.ini")));
        {
            QFile file(QFile::decodeName(real));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Settings]\r\nA=1\r\n");
        }
        // An unusual mode lets the later check tell a kept mode apart from that of a newly created
        // file.
        QVERIFY(::chmod(real.constData(), 0604) == 0);
        QVERIFY(::symlink(real.constData(), QFile::encodeName(path()).constData()) == 0);
        IniFile ini(path());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("B"), QStringLiteral("2"));
        struct stat info { };
        QVERIFY(::lstat(QFile::encodeName(path()).constData(), &info) == 0);
        QVERIFY(S_ISLNK(info.st_mode));
        QVERIFY(::stat(real.constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0604));
        QCOMPARE(readRaw(), QByteArray("[Settings]\r\nA=1\r\nB=2\r\n"));
        // Hidden files are listed too, so no leftover temporary file may remain beside real.ini.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("real.ini")});
    }

    // A FIFO under the settings name is neither read (which would wait for a writer for ever) nor
    // replaced: reads give the defaults and a write raises.
    void fifoIsNeitherReadNorReplaced()
    {
        QVERIFY(::mkfifo(QFile::encodeName(path()).constData(), 0600) == 0);
        IniFile ini(path());
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("d")),
                 QStringLiteral("d"));
        QVERIFY(!ini.valueExists(QStringLiteral("Settings"), QStringLiteral("A")));
        QVERIFY_THROWS_EXCEPTION(IniWriteError,
                                 ini.writeString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("1")));
        struct stat info { };
        QVERIFY(::lstat(QFile::encodeName(path()).constData(), &info) == 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // Missing folders are not created: the write raises and reads fall back to their defaults.
    void missingFolderRaises()
    {
        IniFile ini(dir.filePath(QStringLiteral("no/such/folder/settings.ini")));
        QVERIFY_THROWS_EXCEPTION(IniWriteError,
                                 ini.writeString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("1")));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("d")),
                 QStringLiteral("d"));
    }
};

ORVENDALE_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
