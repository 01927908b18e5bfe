/*
 * Checks that every text passed to the program's translation lookup is a key, with a non-empty
 * value, in each shipped language file, and that those files and the language code table agree
 * with each other. A small scanner strips comments, finds calls with a regular expression and
 * parses their literal arguments; the scanner slot tries it on short sources first.
 * gatherTextsOfTheProgram fills translatedTexts and unscannedCalls, and
 * everyShippedFileHoldsEveryText then reads them, so it relies on Qt Test running slots in
 * declaration order. readCatalogue parses the "{key}value" lines of a language file for both
 * catalogue checks.
 */
#include "testenv.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

// Every text the program translates must be a key of every shipped language file, so a new text
// cannot ship untranslated. The texts are gathered from the source tree by a small scanner that
// understands these call forms (and adjacent literals "a" "b", escapes, u8 prefixes):
//   TranslateString("...")                      TranslateString(QStringLiteral("..."))
//   TranslateString(QString::fromUtf8("..."))   TranslateString(QString("..."))
//   TranslateString(QLatin1String("..."))       TranslateString(QLatin1StringView("..."))
//   TranslateString(QString::fromLatin1("...")) TranslateString(u"..."_s) / u"..."
//   catalogue.TranslateString("...") and catalogue->TranslateString("..."): a catalogue's own lookup
//   tr_("...") and any other one-argument wrapper defined in the tree as a function or lambda
//   whose body returns TranslateString of its parameter (found automatically).
// Comments are skipped. Calls whose argument is not a literal are listed (file:line) and their texts
// must appear in kTextsPassedThroughVariables below.

namespace {

// Texts handed to TranslateString through a variable (tables of captions), which no scanner can
// follow. Extend this list with the text when a new one is added that way.
const QStringList kTextsPassedThroughVariables = {
    "Include Subfolders", "Calculate Filesize", "Show Icons",    "Hide Initial Path", "Hide File Extension",
    "Filename",           "Size (bytes)",       "Date modified", "I like it!",        "I dislike it!",
};

// Base names of the files under languagesFolder(), each read as NAME.lang.txt;
// languageCodesNameShippedFiles requires the code table to name exactly this set.
const QStringList kShippedLanguages = {"German", "French", "Spanish", "Turkish"};

// One scanned call. line counts from 1 in the comment-stripped source, which keeps every line
// break, so it matches the file's own numbering.
struct Call {
    QString text; // the literal's text; empty with literal == false
    bool literal = false;
    int line = 0;
};

// Removes // and /* */ comments, keeping string and character literals and the line breaks.
QString withoutComments(const QString &source)
{
    QString out;
    out.reserve(source.size());
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (c == u'"' || c == u'\'') {
            // Raw strings are rare in this tree; plain and prefixed literals are copied as they are.
            const QChar quote = c;
            out += c;
            for (++i; i < n; ++i) {
                out += source[i];
                if (source[i] == u'\\' && i + 1 < n) {
                    out += source[++i];
                    continue;
                }
                // An unterminated literal stops at the end of its line, so one stray quote cannot
                // swallow the rest of the file.
                if (source[i] == quote || source[i] == u'\n')
                    break;
            }
            continue;
        }
        // The comment text is dropped but its newline is written, and the loop's ++i then steps
        // past the original newline, so later line numbers stay right.
        if (c == u'/' && i + 1 < n && source[i + 1] == u'/') {
            while (i < n && source[i] != u'\n')
                ++i;
            if (i < n)
                out += u'\n';
            continue;
        }
        if (c == u'/' && i + 1 < n && source[i + 1] == u'*') {
            for (i += 2; i + 1 < n && !(source[i] == u'*' && source[i + 1] == u'/'); ++i)
                if (source[i] == u'\n')
                    out += u'\n';
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

void skipSpaces(const QString &s, qsizetype &i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

// Reads one or more adjacent string literals at i ("a" "b", u8"a", u"a"_s, L"a"); false when none.
bool readLiterals(const QString &s, qsizetype &i, QString &text)
{
    bool any = false;
    text.clear();
    for (;;) {
        qsizetype j = i;
        skipSpaces(s, j);
        // A prefix counts only when a quote follows it directly, and u8 is tried before u, so
        // u8"a" is not read as a u prefix followed by 8.
        for (const char *prefix : {"u8", "u", "U", "L"}) {
            const QString p = QString::fromLatin1(prefix);
            if (s.mid(j, p.size() + 1) == p + u'"') {
                j += p.size();
                break;
            }
        }
        // No further literal here: the loop ends, and i stays just after the last literal that was
        // read.
        if (j >= s.size() || s[j] != u'"')
            break;
        // The characters are gathered as UTF-8 bytes so that \x escapes and plain text form one
        // byte sequence, which is decoded once at the end.
        QByteArray bytes;
        for (++j; j < s.size() && s[j] != u'"'; ++j) {
            QChar c = s[j];
            if (c == u'\\' && j + 1 < s.size()) {
                const QChar e = s[++j];
                // Only \n, \t, \r and \0 are mapped. simple is 0 both for \0 and for every other
                // escape, which is why e == u'0' is tested again below.
                const char simple = e == u'n' ? '\n' : e == u't' ? '\t' : e == u'r' ? '\r' : e == u'0' ? '\0' : 0;
                if (simple || e == u'0')
                    bytes += simple;
                else if (e == u'x') {
                    // \x takes every hex digit that follows; for example \x41 gives the byte 0x41.
                    // j is left on the last digit so that the loop's ++j moves past it.
                    qsizetype k = j + 1;
                    while (k < s.size() && isxdigit(s[k].toLatin1()))
                        ++k;
                    bytes += char(s.mid(j + 1, k - j - 1).toInt(nullptr, 16));
                    j = k - 1;
                } else
                    bytes += e.toLatin1() ? QByteArray(1, e.toLatin1()) : QString(e).toUtf8();
                continue;
            }
            bytes += QString(c).toUtf8();
        }
        // Running out of text before the closing quote means the literal is cut off, and the whole
        // read fails.
        if (j >= s.size())
            return false;
        i = j + 1;
        // A trailing _s or _qs suffix is skipped so that the next adjacent literal, or the closing
        // ')', comes next.
        if (s.mid(i, 2) == QStringLiteral("_s"))
            i += 2;
        else if (s.mid(i, 3) == QStringLiteral("_qs"))
            i += 3;
        // Adjacent literals are joined; for example "Some" " thing" gives "Some thing".
        text += QString::fromUtf8(bytes);
        any = true;
    }
    return any;
}

// The argument of a call that starts right after its "(": a literal, possibly inside one of the
// usual string constructors.
bool readArgument(const QString &s, qsizetype i, QString &text)
{
    // After each name the code requires a '('. A name that only matches the start of the text
    // therefore falls through: QString does not swallow QStringView( or QString::fromUtf8(.
    static const QStringList wrappers = {"QStringLiteral", "QString::fromUtf8",     "QString::fromLatin1",
                                         "QLatin1String",  "QLatin1StringView",     "QString",
                                         "QStringView",    "QString::fromStdString"};
    skipSpaces(s, i);
    for (const QString &wrapper : wrappers) {
        qsizetype j = i;
        if (s.mid(j, wrapper.size()) != wrapper)
            continue;
        j += wrapper.size();
        skipSpaces(s, j);
        if (j >= s.size() || s[j] != u'(')
            continue;
        ++j;
        if (!readLiterals(s, j, text))
            return false;
        skipSpaces(s, j);
        if (j >= s.size() || s[j] != u')')
            return false;
        // The wrapper's ')' must be followed directly by the call's ')'. QStringLiteral("A") + b
        // fails here, and the call is reported as a non-literal call.
        ++j;
        skipSpaces(s, j);
        return j < s.size() && s[j] == u')';
    }
    // With no wrapper, a bare literal must be the whole argument. TranslateString("About
    // %s").arg(x) passes, because .arg comes after the call's ')'.
    if (!readLiterals(s, i, text))
        return false;
    skipSpaces(s, i);
    return i < s.size() && s[i] == u')';
}

// Names of one-argument wrappers defined in Source that return TranslateString of their parameter.
QStringList wrapperNames(const QString &source)
{
    // Matches NAME = [captures](const char * or const QString & parameter), with an optional
    // trailing return type, whose body starts with return TranslateString(. Group 1 is NAME, and
    // the parameter name may be left out.
    static const QRegularExpression lambda(QStringLiteral(
        R"((\w+)\s*=\s*\[[^\]]*\]\s*\(\s*const\s+(?:char\s*\*|QString\s*&)\s*\w*\s*\)\s*(?:->\s*\w+\s*)?\{\s*return\s+TranslateString\s*\()"));
    // The same shape for a free function that returns QString.
    static const QRegularExpression function(QStringLiteral(
        R"(QString\s+(\w+)\s*\(\s*const\s+(?:char\s*\*|QString\s*&)\s*\w*\s*\)\s*\{\s*return\s+TranslateString\s*\()"));
    QStringList names;
    for (const auto *pattern : {&lambda, &function})
        for (auto it = pattern->globalMatch(source); it.hasNext();)
            names << it.next().captured(1);
    return names;
}

// Every call of TranslateString or of one of Wrappers in Source.
QList<Call> scanCalls(const QString &rawSource, const QStringList &extraWrappers = {})
{
    const QString source = withoutComments(rawSource);
    // TranslateString and tr_ are always searched. Other wrappers come only from this source and
    // from extraWrappers.
    QStringList names = QStringList{"TranslateString", "tr_"} + extraWrappers + wrapperNames(source);
    names.removeDuplicates();
    QList<Call> calls;
    // \b keeps a longer identifier that ends in a listed name, such as mytr_(, from matching.
    const QRegularExpression call(QStringLiteral(R"(\b(%1)\s*\()").arg(names.join(u'|')));
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        // The character just before the name, or -1 when the match is at the very start.
        const qsizetype before = match.capturedStart() - 1;
        // Skip declarations and definitions ("QString TranslateString(const QString &Text)").
        const QString ahead = source.mid(match.capturedEnd(), 40).trimmed();
        // A definition such as QString label(const char *t) is matched here too and is skipped
        // because its parameter list starts with const.
        if (ahead.startsWith(QStringLiteral("const ")) || ahead.startsWith(QStringLiteral("QString ")))
            continue;
        // A member of something else is skipped, but a catalogue's own TranslateString counts.
        if (before >= 0 && (source[before] == u'.' || source[before] == u'>')
            && match.captured(1) != QLatin1String("TranslateString"))
            continue;
        Call found;
        // The line number is the count of newlines before the match plus 1.
        found.line = int(source.left(match.capturedStart()).count(u'\n')) + 1;
        // A call whose argument readArgument cannot parse is still kept, with literal false, so it
        // can be listed and its text added to kTextsPassedThroughVariables.
        found.literal = readArgument(source, match.capturedEnd(), found.text);
        calls << found;
    }
    return calls;
}

// Maps each key to its value for lines of the form {key}value. Lines that do not start with '{' or
// have no '}' are ignored, and the value is everything after the first '}', untrimmed. An
// unreadable file and each repeated key are appended to problems, which must not be null, and a
// repeated key keeps its first value.
QHash<QString, QString> readCatalogue(const QString &path, QStringList *problems)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problems << QStringLiteral("cannot read %1").arg(path);
        return keys;
    }
    QByteArray bytes = file.readAll();
    // A three-byte prefix at the very start is removed so that the first line can still begin with
    // '{'.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Splits on \r\n, \n or \r alike, so files with any line endings parse the same way.
    const QStringList lines = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : lines) {
        if (!line.startsWith(u'{'))
            continue;
        const qsizetype close = line.indexOf(u'}');
        if (close < 0)
            continue;
        const QString key = line.mid(1, close - 1);
        if (keys.contains(key))
            *problems << QStringLiteral("%1: key {%2} appears twice").arg(QFileInfo(path).fileName(), key);
        else
            keys.insert(key, line.mid(close + 1));
    }
    return keys;
}

QString languagesFolder()
{
    // The macro is a string literal joined with "/Languages" at compile time.
    return QStringLiteral(ORVENDALE_SOURCE_DIR "/Languages");
}

} // namespace

// The two members carry the scan results from gatherTextsOfTheProgram to
// everyShippedFileHoldsEveryText.
class TestCatalogueComplete : public QObject {
    Q_OBJECT

    QMap<QString, QStringList> translatedTexts; // text -> where it is used
    // file:line of each call whose argument was not a literal; these are only printed, not
    // checked.
    QStringList unscannedCalls;

private slots:
    // Each row gives a source, the texts its literal calls should yield in order, and how many
    // calls should come out as non-literal.
    void scanner_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("unscanned");
        QTest::newRow("string literal macro")
            << "x = TranslateString(QStringLiteral(\"Yes\"));" << QStringList{"Yes"} << 0;
        QTest::newRow("fromUtf8 with spaces") << "TranslateString( QString::fromUtf8( \"N\xC3\xA4me\" ) )"
                                              << QStringList{QString::fromUtf8("N\xC3\xA4me")} << 0;
        QTest::newRow("plain literal") << "TranslateString(\"About %s\").arg(x)" << QStringList{"About %s"} << 0;
        QTest::newRow("adjacent literals")
            << "TranslateString(QStringLiteral(\"Some\" \" thing\"))" << QStringList{"Some thing"} << 0;
        QTest::newRow("escaped quote") << "TranslateString(QStringLiteral(\"say \\\"hi\\\"\"))"
                                       << QStringList{"say \"hi\""} << 0;
        QTest::newRow("u literal") << "TranslateString(u\"Send\"_s)" << QStringList{"Send"} << 0;
        QTest::newRow("tr_ wrapper") << "tr_(\"Exit\") + tr_(\"Help\")" << QStringList{"Exit", "Help"} << 0;
        QTest::newRow("lambda wrapper found")
            << "auto tx = [](const char *t) { return TranslateString(QString::fromUtf8(t)); }; tx(\"OK\");"
            << QStringList{"OK"} << 1; // the wrapper's own body passes a variable
        QTest::newRow("function wrapper found")
            << "QString label(const char *t) { return TranslateString(QLatin1String(t)); }\nlabel(\"Info\");"
            << QStringList{"Info"} << 1;
        QTest::newRow("variable argument") << "TranslateString(text);" << QStringList{} << 1;
        QTest::newRow("concatenated argument") << "TranslateString(QStringLiteral(\"A\") + b);" << QStringList{} << 1;
        // The pieces join into a line comment holding TranslateString("Old") and a block comment
        // holding tr_("Gone"), so only tr_("New") remains.
        QTest::newRow("comments skipped") << "/"
                                             "/ TranslateString(\"Old\")\n/"
                                             "* tr_(\"Gone\") *"
                                             "/ tr_(\"New\")"
                                          << QStringList{"New"} << 0;
        QTest::newRow("declaration skipped") << "QString TranslateString(const QString &Text);" << QStringList{} << 0;
        // tr_ reached through . or -> is another object's function and yields nothing.
        QTest::newRow("member of another class skipped") << "obj.tr_(\"x\"); p->tr_(\"y\");" << QStringList{} << 0;
        // Unlike tr_, TranslateString reached through . or -> is counted.
        QTest::newRow("a catalogue's lookup")
            << "m_catalogue.TranslateString(QStringLiteral(\"Yes\")); catalogue->TranslateString(\"No\");"
            << QStringList{"Yes", "No"} << 0;
    }

    void scanner()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, texts);
        QFETCH(int, unscanned);
        QStringList found;
        int variables = 0;
        // Literal calls give their text in source order; every other call only raises the count.
        for (const Call &call : scanCalls(source)) {
            if (call.literal)
                found << call.text;
            else
                ++variables;
        }
        QCOMPARE(found, texts);
        QCOMPARE(variables, unscanned);
    }

    void gatherTextsOfTheProgram()
    {
        // ORVENDALE_SCAN_DIR scans another tree (for example a branch about to be merged).
        const QString root = qEnvironmentVariableIsSet("ORVENDALE_SCAN_DIR")
                                 ? qEnvironmentVariable("ORVENDALE_SCAN_DIR")
                                 : QStringLiteral(ORVENDALE_SOURCE_DIR "/src");
        QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int fileCount = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++fileCount;
            const QString where = QDir(root).relativeFilePath(path);
            // Each file is decoded as UTF-8 before scanning.
            for (const Call &call : scanCalls(QString::fromUtf8(file.readAll()))) {
                if (call.literal)
                    translatedTexts[call.text] << QStringLiteral("%1:%2").arg(where).arg(call.line);
                else
                    unscannedCalls << QStringLiteral("%1:%2").arg(where).arg(call.line);
            }
        }
        // Texts listed by hand get a marker in place of a file:line.
        for (const QString &text : kTextsPassedThroughVariables)
            translatedTexts[text] << QStringLiteral("(passed through a variable)");
        // Guards against a wrong root, where too few files would make the catalogue checks pass
        // with little to check.
        QVERIFY(fileCount > 10);
        // The main window alone translates dozens of texts; far fewer means the scanner broke.
        QVERIFY2(translatedTexts.size() > 40, qPrintable(QString::number(translatedTexts.size())));
        qInfo("%d texts found; calls with a non-literal argument (texts listed in the test): %s",
              int(translatedTexts.size()), qPrintable(unscannedCalls.join(QStringLiteral(", "))));
    }

    void everyShippedFileHoldsEveryText_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : kShippedLanguages)
            QTest::newRow(qPrintable(language)) << language;
    }

    void everyShippedFileHoldsEveryText()
    {
        QFETCH(QString, language);
        // Fails when this slot runs without gatherTextsOfTheProgram first, for example when it is
        // selected alone, rather than passing with nothing to check.
        QVERIFY(!translatedTexts.isEmpty());
        QStringList problems;
        const auto keys = readCatalogue(languagesFolder() + u'/' + language + QStringLiteral(".lang.txt"), &problems);
        for (auto it = translatedTexts.cbegin(); it != translatedTexts.cend(); ++it) {
            // A missing key is reported with every place the text is used; a key that is present
            // but has an empty value is reported on its own.
            if (!keys.contains(it.key()))
                problems
                    << QStringLiteral("missing {%1} (used at %2)").arg(it.key(), it.value().join(QStringLiteral(", ")));
            else if (keys.value(it.key()).isEmpty())
                problems << QStringLiteral("empty translation of {%1}").arg(it.key());
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Uses the same rows, one per shipped language.
    void shippedFilesAreWellFormed_data() { everyShippedFileHoldsEveryText_data(); }

    void shippedFilesAreWellFormed()
    {
        QFETCH(QString, language);
        QStringList problems;
        const auto keys = readCatalogue(languagesFolder() + u'/' + language + QStringLiteral(".lang.txt"), &problems);
        // German serves as the reference key set, and its read problems go into the same list; the
        // German row compares the file with itself.
        const auto german = readCatalogue(languagesFolder() + QStringLiteral("/German.lang.txt"), &problems);
        QVERIFY(!keys.value(QStringLiteral("INFO:Translated By")).trimmed().isEmpty());
        // Credited to who really made the translations.
        QCOMPARE(keys.value(QStringLiteral("INFO:Translated By")).trimmed(), QStringLiteral("Orvendale team"));
        // The same texts in every language, and every placeholder kept.
        QCOMPARE(QSet<QString>(keys.keyBegin(), keys.keyEnd()), QSet<QString>(german.keyBegin(), german.keyEnd()));
        // Only %s and %d are counted. A value of "About %s" that drops its %s is reported as
        // differing.
        const QRegularExpression placeholder(QStringLiteral("%[sd]"));
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            if (it.key().count(placeholder) != it.value().count(placeholder))
                problems << QStringLiteral("placeholders differ in {%1}").arg(it.key());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void languageCodesNameShippedFiles()
    {
        QFile csv(languagesFolder() + QStringLiteral("/LanguageCodes.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QSet<QString> codes, named;
        // Each non-empty line is code,file; the file part is everything after the first comma.
        for (const QByteArray &raw : csv.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty())
                continue;
            const QString code = line.section(u',', 0, 0).trimmed();
            const QString file = line.section(u',', 1).trimmed();
            bool number = false;
            // The code must parse as an unsigned short and be non-zero.
            QVERIFY2(code.toUShort(&number) > 0 && number, qPrintable(line));
            // Each code may appear only once in the table.
            QVERIFY2(!codes.contains(code), qPrintable(line));
            codes << code;
            QVERIFY2(QFile::exists(languagesFolder() + u'/' + file), qPrintable(line));
            // Strips the suffix, so German.lang.txt counts as German for the comparison with
            // kShippedLanguages.
            named << file.section(QStringLiteral(".lang.txt"), 0, 0);
        }
        QCOMPARE(named, QSet<QString>(kShippedLanguages.begin(), kShippedLanguages.end()));
        // These codes must be present whatever else the table holds.
        for (const char *code : {"1031", "2055", "3079", "1036", "3084", "1034", "3082", "2058", "1055"})
            QVERIFY2(codes.contains(QLatin1String(code)), code);
    }
};

ORVENDALE_TEST_MAIN(TestCatalogueComplete)
#include "tst_catalogue_complete.moc"
