// The translation catalogue: choosing and loading a language file, lookups, LanguageCodes.csv.
#include "testenv.h"
#include "localization/catalogue.h"
#include "localization/languagechoice.h"
#include "localization/languagecodes.h"
#include "platform/localeids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestCatalogue : public QObject {
    Q_OBJECT

    QString folder;
    // Lives as long as the test object, so every test writes into the same temporary folder.
    // init() empties it first.
    QTemporaryDir dir;
    // Re-assigned in init() so that no loaded language carries over between tests.
    Catalogue catalogue;

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private Q_SLOTS:
    // Recreates an empty Languages folder before each test.
    void init()
    {
        folder = dir.filePath(QStringLiteral("Languages"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        catalogue = Catalogue();
    }

    // Each row writes one catalogue and looks up one text. A text with no usable line comes back
    // unchanged.
    void lookups_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("translated") << QByteArray("{Cancel}Abbrechen\r\n") << "Cancel"
                                    << "Abbrechen";
        // Keys match only with exact case.
        QTest::newRow("case-sensitive key") << QByteArray("{Cancel}Abbrechen\r\n") << "cancel"
                                            << "cancel";
        // An empty translation counts as a hit: the text stays as written, and the later "{OK}Gut"
        // line is not used.
        QTest::newRow("empty translation") << QByteArray("{OK}\r\n{OK}Gut\r\n") << "OK"
                                           << "OK";
        QTest::newRow("first line wins") << QByteArray("{Yes}Ja\r\n{Yes}Jawohl\r\n") << "Yes"
                                         << "Ja";
        // A line counts only if its first character is the opening brace.
        QTest::newRow("space before brace") << QByteArray(" {Yes}Ja\r\n") << "Yes"
                                            << "Yes";
        // Everything after the key's closing brace is the translation, including a further brace
        // and trailing blanks.
        QTest::newRow("brace and blanks kept") << QByteArray("{Exit}Ende} \r\n") << "Exit"
                                               << "Ende} ";
        QTest::newRow("LF line ends") << QByteArray("{A}a\n{B}b\n") << "B"
                                      << "b";
        QTest::newRow("CR line ends") << QByteArray("{A}a\r{B}b\r") << "B"
                                      << "b";
        // A UTF-8 byte-order mark before the first line is skipped, and the rest is read as UTF-8.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{A}ä\r\n") << "A" << QString::fromUtf8("ä");
        // An undecodable line spoils only itself, so the next line still translates.
        QTest::newRow("invalid UTF-8") << QByteArray("{A}\xFF\xFEx\r\n{B}b\r\n") << "B"
                                       << "b";
        // The explicit length keeps the NUL byte inside the first line.
        QTest::newRow("NUL bytes") << QByteArray("{A}a\0a\r\n{B}b\r\n", 14) << "B"
                                   << "b";
        // The line "{a}b}x" answers both "a}b" and "a" with "b}x".
        QTest::newRow("key with closing brace") << QByteArray("{a}b}x\r\n") << "a}b"
                                                << "b}x";
        QTest::newRow("same line keyed short") << QByteArray("{a}b}x\r\n") << "a"
                                               << "b}x";
        QTest::newRow("missing key") << QByteArray("{A}a\r\n") << "Z"
                                     << "Z";
        // Lines starting with ";" or "[" carry no entries.
        QTest::newRow("remark lines") << QByteArray("; {A}x\r\n[A]\r\n{A}a\r\n") << "A"
                                      << "a";
    }
    void lookups()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        write(QStringLiteral("German.lang.txt"), file);
        // 1033 is the id that langIdFromName gives for en-US. Because a file name is given, it is
        // loaded directly.
        catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), folder, 1033);
        // The language name is the file name with ".lang.txt" cut off.
        QCOMPARE(catalogue.CurrentLanguageName, QStringLiteral("German"));
        QCOMPARE(catalogue.TranslateString(text), expected);
    }

    void noFolderMeansEnglish()
    {
        // When the folder is missing, nothing is listed, no language name is set, and every text
        // stays English.
        catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), dir.filePath(QStringLiteral("missing")), 1031);
        QVERIFY(catalogue.LanguageFileList.isEmpty());
        QVERIFY(catalogue.CurrentLanguageName.isEmpty());
        QCOMPARE(catalogue.TranslateString(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    }

    void listing()
    {
        write(QStringLiteral("German.lang.txt"), "{A}a\r\n");
        // Names ending in "lang.txt" are listed even without the dot before "lang". Other .txt
        // files and folders are not.
        write(QStringLiteral("Frenchlang.txt"), "{A}b\r\n");
        write(QStringLiteral("notes.txt"), "x");
        QDir().mkpath(folder + QStringLiteral("/Dir.lang.txt"));
        catalogue.LoadLanguage(QStringLiteral("Frenchlang.txt"), folder, 1033);
        QStringList listed = catalogue.LanguageFileList;
        // Sorted because the listing order is not fixed.
        listed.sort();
        QCOMPARE(listed, QStringList({QStringLiteral("Frenchlang.txt"), QStringLiteral("German.lang.txt")}));
        QCOMPARE(catalogue.LanguageFilePath, folder + QStringLiteral("/Frenchlang.txt"));
        QCOMPARE(catalogue.CurrentLanguageName, QString()); // no ".lang.txt" in the name
        QCOMPARE(catalogue.TranslateString(QStringLiteral("A")), QStringLiteral("b"));
    }

    // Code handed no catalogue of its own translates through the one in force, the latest first; when
    // it goes, the one before it is in force again, and with none every text stays as written.
    void catalogueInForce()
    {
        write(QStringLiteral("German.lang.txt"), "{Yes}Ja\r\n");
        write(QStringLiteral("Turkish.lang.txt"), "{Yes}Evet\r\n");
        Catalogue german;
        Catalogue turkish;
        // Loading a catalogue does not put it in force. Only UiTextSourceInForce does, so the
        // global lookup still returns the text unchanged at first.
        german.LoadLanguage(QStringLiteral("German.lang.txt"), folder, 1033);
        turkish.LoadLanguage(QStringLiteral("Turkish.lang.txt"), folder, 1033);
        const QString yes = QStringLiteral("Yes");
        QCOMPARE(::TranslateString(yes), yes);
        {
            const UiTextSourceInForce outer(&german);
            QCOMPARE(::TranslateString(yes), QStringLiteral("Ja"));
            QCOMPARE(uiText(yes), QStringLiteral("Ja"));
            {
                // The newest source in force shadows the older one until its scope ends.
                const UiTextSourceInForce inner(&turkish);
                QCOMPARE(::TranslateString(yes), QStringLiteral("Evet"));
            }
            QCOMPARE(::TranslateString(yes), QStringLiteral("Ja"));
        }
        QCOMPARE(::TranslateString(yes), yes);
    }

    // With an empty or blank setting, the file is chosen by looking up the UI language id in
    // LanguageCodes.csv. The language column gives the expected name, and an empty name means no
    // catalogue, so "Yes" stays English.
    void chooseByUiLanguage_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("language");
        // The listed file name is trimmed and matched without regard to case, so "german.LANG.txt"
        // finds German.lang.txt.
        QTest::newRow("listed, other case, blanks")
            << QByteArray("1031,  german.LANG.txt  \r\n") << "" << 1031 << "German";
        QTest::newRow("blank setting counts as empty")
            << QByteArray("1031,German.lang.txt\r\n") << "   " << 1031 << "German";
        QTest::newRow("not listed") << QByteArray("1036,German.lang.txt\r\n") << "" << 1031 << "";
        // Only the first line for a code is used. It names a missing file, so no language is
        // loaded, and the later line is never tried.
        QTest::newRow("first code wins") << QByteArray("1031,Missing.lang.txt\r\n1031,German.lang.txt\r\n") << ""
                                         << 1031 << "";
        // An explicit setting is loaded as given, and the CSV is not consulted.
        QTest::newRow("English chosen: csv not read")
            << QByteArray("1031,German.lang.txt\r\n") << "English.lang.txt" << 1031 << "";
        // Lines that cannot be parsed are skipped. The last line shows that blanks around the code
        // and the name are trimmed.
        QTest::newRow("malformed lines") << QByteArray("garbage\r\n,\r\n\xFF\xFE\r\n 1031 , German.lang.txt\r\n") << ""
                                         << 1031 << "German";
        // UTF-16 little-endian with a byte-order mark is decoded. The length 42 is 2 mark bytes
        // plus 20 two-byte characters.
        QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE"
                                                        "1\0"
                                                        "0\0"
                                                        "3\0"
                                                        "1\0"
                                                        ",\0"
                                                        "G\0"
                                                        "e\0"
                                                        "r\0"
                                                        "m\0"
                                                        "a\0"
                                                        "n\0"
                                                        ".\0"
                                                        "l\0"
                                                        "a\0"
                                                        "n\0"
                                                        "g\0"
                                                        ".\0"
                                                        "t\0"
                                                        "x\0"
                                                        "t\0",
                                                        42)
                                          << "" << 1031 << "German";
    }
    void chooseByUiLanguage()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, setting);
        QFETCH(int, langId);
        QFETCH(QString, language);
        write(QStringLiteral("German.lang.txt"), "{Yes}Ja\r\n");
        write(QStringLiteral("LanguageCodes.csv"), csv);
        // uint16_t is the type LoadLanguage takes for the language id.
        catalogue.LoadLanguage(setting, folder, uint16_t(langId));
        QCOMPARE(catalogue.CurrentLanguageName, language);
        QCOMPARE(catalogue.TranslateString(QStringLiteral("Yes")),
                 language.isEmpty() ? QStringLiteral("Yes") : QStringLiteral("Ja"));
    }

    // Only regular files are read: a FIFO would hold the start until some writer came, a device
    // such as /dev/zero would never end. Such a file counts as missing.
    void specialFilesAreNotRead_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO language file") << "German.lang.txt"
                                            << "fifo";
        QTest::newRow("language file linked to a device") << "German.lang.txt"
                                                          << "device";
        QTest::newRow("FIFO LanguageCodes.csv") << "LanguageCodes.csv"
                                                << "fifo";
        QTest::newRow("LanguageCodes.csv linked to a device") << "LanguageCodes.csv"
                                                              << "device";
    }
    // One of the two files is replaced by a FIFO or by a link to /dev/zero. Loading must then act
    // as if that file were missing, without blocking or reading forever.
    void specialFilesAreNotRead()
    {
        QFETCH(QString, special);
        QFETCH(QString, kind);
        write(QStringLiteral("German.lang.txt"), "{Yes}Ja\r\n{INFO:Translated By}Somebody\r\n");
        write(QStringLiteral("LanguageCodes.csv"), "1031,German.lang.txt\r\n");
        const QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + special);
        QVERIFY(QFile::remove(QFile::decodeName(name)));
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else
            QVERIFY(::symlink("/dev/zero", name.constData()) == 0);

        // An empty setting with id 1031 goes through LanguageCodes.csv, so either special file
        // ends in no language.
        catalogue.LoadLanguage(QString(), folder, 1031);
        QCOMPARE(catalogue.CurrentLanguageName, QString());
        QCOMPARE(catalogue.TranslateString(QStringLiteral("Yes")), QStringLiteral("Yes"));
        // languageFileForCode still finds German.lang.txt when only the language file is special,
        // because the CSV itself is a regular file.
        QCOMPARE(languageFileForCode(folder + QStringLiteral("/LanguageCodes.csv"), QStringLiteral("1031")),
                 special == QLatin1String("LanguageCodes.csv") ? QString() : QStringLiteral("German.lang.txt"));
        if (special == QLatin1String("German.lang.txt")) {
            catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), folder, 1033);
            QCOMPARE(catalogue.TranslateString(QStringLiteral("Yes")), QStringLiteral("Yes"));
            // The credit line in the special file is not read either.
            QCOMPARE(translatorCreditLines(folder, QStringLiteral("German")), QStringList{});
        }
    }

    // Builds a catalogue of about 50 MB from 100-byte lines, with the only entry at the very end.
    // The whole file must be read and the last line must still be found.
    void hugeFileLoads()
    {
        QByteArray big;
        big.reserve(50 * 1024 * 1024);
        const QByteArray line(98, 'x');
        while (big.size() < 50 * 1024 * 1024)
            big += line + "\r\n";
        big += "{Yes}Ja\r\n";
        write(QStringLiteral("German.lang.txt"), big);
        catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), folder, 1033);
        QCOMPARE(catalogue.TranslateString(QStringLiteral("Yes")), QStringLiteral("Ja"));
        // Loading from a missing folder drops the large catalogue so that its memory does not stay
        // held by the shared member.
        catalogue.LoadLanguage(QString(), dir.filePath(QStringLiteral("missing")), 1033); // free the memory
    }

    // Locale names map to numeric language ids. Both "-" and "_" separators are accepted, an
    // encoding suffix such as ".UTF-8" is ignored, and an unknown name gives 0.
    void langIds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("de-DE") << "de-DE" << 1031;
        QTest::newRow("de_CH") << "de_CH" << 2055;
        QTest::newRow("de-AT") << "de-AT" << 3079;
        QTest::newRow("en-US") << "en-US" << 1033;
        QTest::newRow("en_GB.UTF-8") << "en_GB.UTF-8" << 2057;
        QTest::newRow("fr") << "fr" << 1036;
        QTest::newRow("es-ES") << "es-ES" << 3082;
        QTest::newRow("tr_TR") << "tr_TR" << 1055;
        QTest::newRow("zh-CN") << "zh-CN" << 2052;
        QTest::newRow("unknown") << "qq-QQ" << 0;
    }
    void langIds()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(int(platform::langIdFromName(name)), id);
    }

    // localeCode turns a QLocale into a hyphenated code. The C locale, which has no language,
    // gives "xx".
    void localeCodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "de_DE"
                                << "de-DE";
        QTest::newRow("US English") << "en_US"
                                    << "en-US";
        QTest::newRow("C locale") << "C"
                                  << "xx";
    }
    void localeCodes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(platform::localeCode(QLocale(locale)), code);
    }
};

ORVENDALE_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
