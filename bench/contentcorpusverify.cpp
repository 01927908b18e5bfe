// The corpus checked by reading it back with code that shares nothing with the generator's writers:
// zip parts through libzip, XML through a streaming reader, RTF through a small tokenizer, text in
// its encoding, PDF through pdftotext. A fault here means the benchmark's answers could not be trusted.
#include "contentcorpus.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cctype>
#include <cstdio>
#include <zip.h>

namespace corpus {

namespace {

// A document's text as paragraphs (a phrase never crosses one), or the reason it could not be read.
struct ReadBack {
    // One entry per paragraph, cell, shared string or sheet name read; checkRole tests each entry
    // on its own.
    QStringList paragraphs;
    // When non-empty, verifyCorpus reports it instead of checking the paragraphs.
    QString error;
};

// Only .xml entries are read, so .rels files fail the suffix test; package metadata,
// relationships, themes, masters, layouts, settings and style parts are excluded by substring,
// leaving content such as document, slide, sheet and shared-string parts.
bool isTextPart(const QString &name)
{
    if (!name.endsWith(QLatin1String(".xml")))
        return false;
    for (const char *skip :
         {"[Content_Types]", "docProps/", "_rels/", "theme/", "slideMasters/", "slideLayouts/", "notesMasters/",
          "settings.xml", "meta.xml", "manifest.xml", "xl/styles.xml", "word/styles.xml"}) {
        if (name.contains(QLatin1String(skip)))
            return false;
    }
    return true;
}

// Appends to the caller's list rather than replacing it, so all text parts of one package
// accumulate into one list; the error is left untouched when the XML parses.
void readXml(const QByteArray &xml, QStringList &paragraphs, QString &error)
{
    // Paragraph-like elements end a paragraph; OOXML text sits in its text elements, OpenDocument
    // text anywhere inside a paragraph. Sheet names come from attributes.
    static const QSet<QString> breaks{QStringLiteral("p"),        QStringLiteral("h"),          QStringLiteral("si"),
                                      QStringLiteral("tc"),       QStringLiteral("table-cell"), QStringLiteral("c"),
                                      QStringLiteral("note-body")};
    QXmlStreamReader reader(xml);
    QString current;
    // Counts open elements named t; character data is kept only while it is positive, unless the
    // part is OpenDocument.
    int inText = 0;
    // Turns true at the first element in an OpenDocument namespace and stays true for the rest of
    // the part, after which all character data is collected.
    bool odf = false;
    // Whitespace-only text is dropped, so blanks between elements never count as paragraphs; the
    // buffer is cleared either way.
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            paragraphs << current;
        current.clear();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            odf = odf || reader.namespaceUri().startsWith(QLatin1String("urn:oasis:names:tc:opendocument"));
            // Elements are matched by local name, ignoring namespace. A break flushes at both its
            // start and its end, so text before, inside and after it becomes separate paragraphs.
            if (breaks.contains(name.toString()))
                flush();
            if (name == QLatin1String("t"))
                ++inText;
            // In OpenDocument an s element stands for a blank, so one blank is added in its place.
            if (name == QLatin1String("s") && odf)
                current += QLatin1Char(' ');
            // Sheet names become paragraphs of their own: the unqualified name attribute of sheet
            // elements, or the table-namespace name of ODF table elements.
            if (name == QLatin1String("sheet"))
                paragraphs << reader.attributes().value(QLatin1String("name")).toString();
            if (name == QLatin1String("table") && odf)
                paragraphs << reader.attributes()
                                  .value(QLatin1String("urn:oasis:names:tc:opendocument:xmlns:table:1.0"),
                                         QLatin1String("name"))
                                  .toString();
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("t"))
                --inText;
            if (breaks.contains(reader.name().toString()))
                flush();
        } else if (reader.isCharacters() && (inText > 0 || odf)) {
            current += reader.text();
        }
    }
    // Text after the last break still becomes a paragraph.
    flush();
    if (reader.hasError())
        error = reader.errorString();
}

// Entries are walked with libzip's consistency check until the first error. An OpenDocument
// package's first entry must be a stored mimetype, and every entry must be stored or deflated;
// only text parts are inflated and parsed.
ReadBack readZip(const QString &path, Format format)
{
    ReadBack back;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        back.error = QStringLiteral("libzip cannot open it (error %1)").arg(code);
        return back;
    }
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries && back.error.isEmpty(); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        if (i == 0 && (format == Format::Odt || format == Format::Ods || format == Format::Odp)
            && (name != QLatin1String("mimetype") || stat.comp_method != ZIP_CM_STORE))
            back.error = QStringLiteral("OpenDocument without a stored mimetype first");
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
            back.error = QStringLiteral("%1 is neither stored nor deflated").arg(name);
        if (!isTextPart(name))
            continue;
        // The buffer is sized from the entry's uncompressed size, so a short read counts as
        // failing to inflate.
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file || zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
            back.error = QStringLiteral("cannot inflate %1").arg(name);
        if (file)
            zip_fclose(file);
        QString xmlError;
        // Parsing is skipped once an error has been set, by this entry's checks or its read.
        if (back.error.isEmpty())
            readXml(bytes, back.paragraphs, xmlError);
        if (!xmlError.isEmpty())
            back.error = QStringLiteral("%1: %2").arg(name, xmlError);
    }
    // The archive is closed on every path after it opened, including errors.
    zip_close(archive);
    return back;
}

// RTF: control words dropped, \par \cell \row end paragraphs, \'hh in code page 1252, \uN with
// its one fallback character skipped; font and colour tables and \* destinations skipped.
ReadBack readRtf(const QByteArray &rtf)
{
    ReadBack back;
    QString current;
    // \'hh escapes are decoded as code page 1252 bytes.
    QStringDecoder cp1252("windows-1252");
    // One flag per open group: a new group inherits its parent's skipping and closing it restores
    // the parent's. The bottom entry is never removed, so extra closing braces cannot empty the
    // stack.
    QList<bool> skipStack{false};
    int skipFallback = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        const bool skipping = skipStack.last();
        if (c == '{') {
            skipStack << skipping;
        } else if (c == '}') {
            if (skipStack.size() > 1)
                skipStack.removeLast();
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf.at(i + 1);
            // Two hex digits decoded as one byte, so \'41 gives "A"; i moves past all four
            // characters.
            if (n == '\'' && i + 3 < rtf.size()) {
                if (skipFallback > 0)
                    --skipFallback;
                else if (!skipping)
                    current += cp1252.decode(QByteArray::fromHex(rtf.mid(i + 2, 2)));
                i += 3;
            } else if (n == '*') {
                skipStack.last() = true;
                ++i;
            } else if (n == '\\' || n == '{' || n == '}') {
                if (!skipping)
                    current += QLatin1Char(n);
                ++i;
            } else {
                qsizetype j = i + 1;
                while (j < rtf.size() && std::isalpha(uchar(rtf.at(j))))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                qsizetype k = j;
                if (k < rtf.size() && rtf.at(k) == '-')
                    ++k;
                while (k < rtf.size() && std::isdigit(uchar(rtf.at(k))))
                    ++k;
                const int number = rtf.mid(j, k - j).toInt();
                if (k < rtf.size() && rtf.at(k) == ' ')
                    ++k;
                i = k - 1;
                // These set the current group to skipping, so font names, colour tables, headers
                // and footers never reach a paragraph.
                if (word == "fonttbl" || word == "colortbl" || word == "header" || word == "footer")
                    skipStack.last() = true;
                else if ((word == "par" || word == "cell" || word == "row") && !skipping) {
                    back.paragraphs << current;
                    current.clear();
                } else if (word == "u" && !skipping) {
                    // Negative values are the signed 16-bit form, so 65536 is added: -3 becomes
                    // 65533.
                    current += QChar(char16_t(number < 0 ? number + 65536 : number));
                    skipFallback = 1;
                }
            }
        } else if (c != '\r' && c != '\n' && !skipping) {
            if (skipFallback > 0)
                --skipFallback;
            else
                current += QLatin1Char(c);
        }
    }
    // Text without a closing \par is kept as a last paragraph.
    back.paragraphs << current;
    return back;
}

// The whole file is one paragraph. TextUtf8 and Text1252 decode directly; any other format is
// taken as UTF-16, whose byte order mark chooses the byte order and is stripped before decoding.
ReadBack readText(const QByteArray &bytes, Format format)
{
    ReadBack back;
    if (format == Format::TextUtf8) {
        back.paragraphs << QString::fromUtf8(bytes);
    } else if (format == Format::Text1252) {
        back.paragraphs << QStringDecoder("windows-1252").decode(bytes);
    } else {
        const bool le = bytes.startsWith("\xff\xfe"), be = bytes.startsWith("\xfe\xff");
        if (!le && !be)
            back.error = QStringLiteral("UTF-16 without a byte order mark");
        else
            back.paragraphs
                << QStringDecoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE).decode(bytes.mid(2));
    }
    return back;
}

// pdftotext writes UTF-8 to standard output (the "-" target); a run longer than 60 seconds or a
// non-zero exit sets the error.
ReadBack readPdf(const QString &path, const QString &pdftotext)
{
    ReadBack back;
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        back.error = QStringLiteral("pdftotext failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    // The output is kept as one paragraph even on failure, but verifyCorpus reports the error
    // first.
    back.paragraphs << QString::fromUtf8(process.readAllStandardOutput());
    return back;
}

// A web page's paragraphs: the text of each <p>, its entities decoded.
ReadBack readHtml(const QByteArray &bytes)
{
    ReadBack back;
    // Non-greedy, with the dot matching newlines, so each <p>…</p> pair matches separately even
    // across lines; only bare <p> tags match.
    static const QRegularExpression paragraph(QStringLiteral("<p>(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString page = QString::fromUtf8(bytes);
    for (auto it = paragraph.globalMatch(page); it.hasNext();) {
        QString text = it.next().captured(1);
        // &amp; is replaced last, so "&amp;lt;" becomes the text "&lt;" rather than "<".
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        back.paragraphs << text;
    }
    return back;
}

// An archive's notes.txt, through libzip.
ReadBack readArchiveNotes(const QString &path)
{
    // Only the notes.txt entry is read, as UTF-8; a missing entry or a short read sets the error.
    ReadBack back;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        back.error = QStringLiteral("libzip cannot open it (error %1)").arg(code);
        return back;
    }
    zip_stat_t stat;
    zip_file_t *file = zip_stat(archive, "notes.txt", 0, &stat) == 0 ? zip_fopen(archive, "notes.txt", 0) : nullptr;
    // When the entry is missing the buffer is empty, and so is the paragraph appended from it.
    QByteArray bytes(file ? qsizetype(stat.size) : 0, Qt::Uninitialized);
    if (!file || zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
        back.error = QStringLiteral("cannot inflate notes.txt");
    if (file)
        zip_fclose(file);
    zip_close(archive);
    back.paragraphs << QString::fromUtf8(bytes);
    return back;
}

// Case folding and turning each whitespace run into one blank let matches ignore case and line
// breaks: "Foo\n  BAR" becomes "foo bar". The constants compared against are not normalised, so
// they must already be in this form.
QString normalised(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.toCaseFolded().replace(blanks, QStringLiteral(" "));
}

// What the role promises against what the text holds; an empty text when they agree.
QString checkRole(const CorpusFile &file, const QStringList &paragraphs)
{
    const QString word = QString::fromLatin1(kWord), first = QString::fromLatin1(kPhraseFirst),
                  second = QString::fromLatin1(kPhraseSecond), phrase = QString::fromLatin1(kPhrase);
    bool hasWord = false, hasFirst = false, hasSecond = false, hasPhrase = false;
    // Each flag is tested paragraph by paragraph, so the phrase counts only when its words sit
    // together in one paragraph; words split across paragraphs or cells set the word flags only.
    for (const QString &p : paragraphs) {
        const QString n = normalised(p);
        hasWord = hasWord || n.contains(word);
        hasFirst = hasFirst || n.contains(first);
        hasSecond = hasSecond || n.contains(second);
        hasPhrase = hasPhrase || n.contains(phrase);
    }
    // Checked on the raw text, ignoring case; any paragraph holding the absent word is a fault
    // whatever the role.
    const bool absent = std::any_of(paragraphs.begin(), paragraphs.end(), [](const QString &p) {
        return p.contains(QLatin1String(kAbsentWord), Qt::CaseInsensitive);
    });
    if (absent)
        return QStringLiteral("holds the absent word");
    bool ok = false;
    // Hit needs word and phrase, WordOnly the word without either phrase word, PhraseApart the
    // word and both phrase words but not the phrase, PhraseOnly the phrase without the word, and
    // Plain none of the word or phrase words.
    switch (file.role) {
    case Role::Plain: ok = !hasWord && !hasFirst && !hasSecond; break;
    case Role::Hit: ok = hasWord && hasPhrase; break;
    case Role::WordOnly: ok = hasWord && !hasFirst && !hasSecond; break;
    case Role::PhraseApart: ok = hasWord && hasFirst && hasSecond && !hasPhrase; break;
    case Role::PhraseOnly: ok = !hasWord && hasPhrase; break;
    }
    if (ok)
        return QString();
    // The mismatch is reported as the four flags that were found.
    return QStringLiteral("read back: word %1, phrase words %2/%3, phrase %4")
        .arg(hasWord ? "yes" : "no", hasFirst ? "yes" : "no", hasSecond ? "yes" : "no", hasPhrase ? "yes" : "no");
}

} // namespace

// Returns the fault count, zero when every sampled document reads back as its role promises; each
// fault is printed with the file's planted places.
int verifyCorpus(const Corpus &corpus, int samples)
{
    // An empty path means pdftotext is not on the search path; PDFs are then skipped with a
    // message and not counted as faults.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QHash<Format, QList<const CorpusFile *>> chosen;
    // Per format the planted roles first, then plain documents, `samples` in all.
    for (int pass = 0; pass < 2; ++pass) {
        for (const CorpusFile &f : corpus.files) {
            QList<const CorpusFile *> &list = chosen[f.format];
            // Pass 0 takes planted files up to samples / 2 per format, and pass 1 adds plain files
            // until samples in all: with samples 10 and 3 planted files, 3 planted and 7 plain are
            // taken.
            if ((f.role != Role::Plain) == (pass == 0) && list.size() < (pass == 0 ? samples / 2 : samples))
                list << &f;
        }
    }
    int faults = 0, checked = 0;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        const Format format = it.key();
        // Files of these formats are sampled but not read back.
        if (format == Format::Legacy || format == Format::NotDocument)
            continue;
        if (format == Format::Pdf && pdftotext.isEmpty()) {
            std::printf("  pdf: pdftotext not installed (Debian: poppler-utils), PDFs not checked\n");
            continue;
        }
        int formatFaults = 0;
        for (const CorpusFile *f : it.value()) {
            const QString path = corpus.root + QLatin1Char('/') + f->path;
            QFile file(path);
            // A file that cannot be opened is a fault and is left out of `checked`, though the
            // per-format line counts every sampled file.
            if (!file.open(QIODevice::ReadOnly)) {
                std::printf("  FAULT %s: cannot open\n", qPrintable(f->path));
                ++formatFaults;
                continue;
            }
            ReadBack back;
            // Mail is read as UTF-8 text; the remaining text formats are decoded by their own
            // encoding.
            if (f->zipXml())
                back = readZip(path, format);
            else if (format == Format::Rtf)
                back = readRtf(file.readAll());
            else if (format == Format::Pdf)
                back = readPdf(path, pdftotext);
            else if (format == Format::Html)
                back = readHtml(file.readAll());
            else if (format == Format::Archive)
                back = readArchiveNotes(path);
            else if (format == Format::Mail)
                back = readText(file.readAll(), Format::TextUtf8);
            else
                back = readText(file.readAll(), format);
            // A read error takes the place of the role check, since a partial read cannot show
            // what the text holds.
            const QString fault = back.error.isEmpty() ? checkRole(*f, back.paragraphs) : back.error;
            if (!fault.isEmpty()) {
                std::printf("  FAULT %s (%s, %s: %s): %s\n", qPrintable(f->path), qPrintable(formatName(format)),
                            qPrintable(roleName(f->role)), qPrintable(f->places), qPrintable(fault));
                ++formatFaults;
            }
            ++checked;
        }
        std::printf("  %-13s %3lld checked, %d faults\n", qPrintable(formatName(format)), qlonglong(it.value().size()),
                    formatFaults);
        faults += formatFaults;
    }
    std::printf("corpus check: %d documents read back, %d faults\n", checked, faults);
    return faults;
}

} // namespace corpus
