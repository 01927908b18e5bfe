/*
 * Plans, writes and reloads a seeded corpus of documents for content-search runs. planCorpus
 * settles every file's format, role and path from the seed without touching the disk. writeCorpus
 * creates the folders, writes the files through the format writers and records each file's sizes
 * and places. It then stores them in a tab-separated manifest, and loadCorpus rebuilds the same
 * Corpus from that manifest. The manifest layout written by writeManifest and the one parsed by
 * loadCorpus must stay in step.
 */
#include "contentcorpus.h"
#include "contentcorpusformats.h"
#include "contentcorpusmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace corpus {

using namespace detail;

namespace {

// Ties a Format to its manifest name and file suffix; an empty suffix gives a name without one.
struct FormatInfo {
    Format format;
    const char *name;
    const char *extension;
};

// Indexed by int(format) in formatName and planCorpus, so the entries must keep the enum's order.
const FormatInfo kFormats[] = {
    {Format::Docx, "docx", "docx"},
    {Format::Xlsx, "xlsx", "xlsx"},
    {Format::Pptx, "pptx", "pptx"},
    {Format::Odt, "odt", "odt"},
    {Format::Ods, "ods", "ods"},
    {Format::Odp, "odp", "odp"},
    {Format::Rtf, "rtf", "rtf"},
    {Format::DocxUnnamed, "docx-unnamed", ""},
    {Format::TextUtf8, "text-utf8", "txt"},
    {Format::TextUtf16, "text-utf16", "txt"},
    {Format::Text1252, "text-1252", "txt"},
    {Format::Pdf, "pdf", "pdf"},
    {Format::Legacy, "legacy", ""},
    {Format::NotDocument, "binary", "bin"},
    {Format::Html, "html", "html"},
    {Format::Mail, "mail", "eml"},
    {Format::Archive, "zip", "zip"},
};

// How often each format turns up among the office documents, in percent.
const std::pair<Format, int> kDocumentShares[] = {
    {Format::Docx, 26}, {Format::Xlsx, 14}, {Format::Pptx, 14}, {Format::Odt, 13},
    {Format::Ods, 8},   {Format::Odp, 8},   {Format::Rtf, 16},  {Format::DocxUnnamed, 1},
};

// A file's folder number modulo 4 picks one of these.
const char *const kTopFolders[] = {"projects", "shared", "archive/2025", "home/notes"};

// Seeds apart for every file and kind of file, so that adding PDFs changes no other document.
quint64 fileSeed(quint64 seed, int kind, int index)
{
    // The kind goes into the top bits and the index is multiplied, so every (kind, index) pair
    // starts apart; the shift-multiply-shift steps then spread those bits. Kinds used: 1
    // documents, 2 text, 3 PDFs, 4 legacy, 5 not-documents, 6 web and mail.
    quint64 x = seed ^ (quint64(kind) << 48) ^ (quint64(index) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

// The plan draws from a source apart from the writer's, so that a file's format and role do not
// steer its size (both would otherwise start from the same first numbers).
quint64 planSeed(quint64 seed)
{
    return seed ^ 0x243F6A8885A308D3ull;
}

// Past the first 2 × formats files, a roll of 0–2 gives Hit, 3–4 WordOnly, 5–6 PhraseApart, 7
// PhraseOnly and 8–99 Plain, so about 92 in 100 files hold nothing planted.
Role roleFor(TextSource &text, int indexInKind, int formats)
{
    // The first files of every format are a hit and a decoy whose phrase words stand apart, so a
    // small corpus checks every format both ways.
    if (indexInKind < formats)
        return Role::Hit;
    if (indexInKind < 2 * formats)
        return Role::PhraseApart;
    const int roll = text.between(0, 99);
    return roll < 3   ? Role::Hit
           : roll < 5 ? Role::WordOnly
           : roll < 7 ? Role::PhraseApart
           : roll < 8 ? Role::PhraseOnly
                      : Role::Plain;
}

// seed feeds the writer directly, the plan draws through planSeed, and the name through seed ^
// 0x5555.
struct Planned {
    CorpusFile file;
    quint64 seed = 0;
    QString legacySample; // the sample a legacy file copies
};

// The position is unique across the plan, so names never clash, e.g. word-word-17.docx;
// apostrophes from the word list become underscores.
QString nameFor(TextSource &text, int position, const QString &extension)
{
    QString name = text.word() + QLatin1Char('-') + text.word() + QLatin1Char('-') + QString::number(position);
    name.replace(QLatin1Char('\''), QLatin1Char('_'));
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

QString textExtension(TextSource &text)
{
    // 70 in 100 text files end in .txt, 15 in .md, 10 in .log and 5 have no suffix.
    const int roll = text.between(0, 99);
    return roll < 70   ? QStringLiteral("txt")
           : roll < 85 ? QStringLiteral("md")
           : roll < 95 ? QStringLiteral("log")
                       : QString();
}

// Legacy samples whose bytes hold none of the planted words (as 8-bit or UTF-16 text).
QStringList usableLegacySamples(const QString &folder, QStringList &notes)
{
    QStringList usable;
    const QFileInfoList found = QDir(folder).entryInfoList(
        {QStringLiteral("*.doc"), QStringLiteral("*.xls"), QStringLiteral("*.ppt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : found) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The wide form is each Latin-1 character as one UTF-16 unit in the host's byte order, so
        // both an 8-bit and a UTF-16 copy of a word are caught.
        const QByteArray bytes = file.readAll().toLower();
        bool planted = false;
        for (const char *word : {kWord, kPhraseFirst, kPhraseSecond}) {
            const QByteArray ascii(word);
            const QByteArray wide = QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(word).utf16()),
                                               ascii.size() * 2);
            // One match among the three words is enough to leave the sample out.
            planted = planted || bytes.contains(ascii) || bytes.contains(wide);
        }
        if (planted)
            notes << QStringLiteral("legacy sample %1 left out: it holds a planted word").arg(info.fileName());
        else
            usable << info.filePath();
    }
    return usable;
}

QList<Planned> planCorpus(const CorpusOptions &options, QStringList &notes)
{
    QList<Planned> plan;
    const int documentFormats = int(std::size(kDocumentShares));
    for (int i = 0; i < options.documents; ++i) {
        Planned p;
        p.seed = fileSeed(options.seed, 1, i);
        TextSource text(planSeed(p.seed));
        // The first eight documents take each office format once, in table order.
        if (i < documentFormats) {
            p.file.format = kDocumentShares[i].first;
        } else {
            // Subtracts shares until the roll goes below zero; the shares sum to 100, so e.g. roll
            // 30 leaves 4 after Docx and −10 after Xlsx, giving Xlsx.
            int roll = text.between(0, 99);
            for (const auto &[format, share] : kDocumentShares) {
                p.file.format = format;
                if ((roll -= share) < 0)
                    break;
            }
        }
        p.file.role = roleFor(text, i, documentFormats);
        plan << p;
    }
    for (int i = 0; i < options.textFiles; ++i) {
        Planned p;
        p.seed = fileSeed(options.seed, 2, i);
        TextSource text(planSeed(p.seed));
        const Format cycle[] = {Format::TextUtf8, Format::TextUtf16, Format::Text1252};
        const int roll = text.between(0, 99);
        // The first three text files cover the three encodings; the rest are 60 UTF-8, 15 UTF-16
        // and 25 Windows-1252 in 100.
        p.file.format = i < 3       ? cycle[i]
                        : roll < 60 ? Format::TextUtf8
                        : roll < 75 ? Format::TextUtf16
                                    : Format::Text1252;
        p.file.role = roleFor(text, i, 3);
        plan << p;
    }
    for (int i = 0; i < options.pdfs; ++i) {
        Planned p;
        p.seed = fileSeed(options.seed, 3, i);
        TextSource text(planSeed(p.seed));
        p.file.format = Format::Pdf;
        // The first two PDFs are hits and the next two phrase-apart decoys.
        p.file.role = roleFor(text, i, 2);
        plan << p;
    }
    if (options.legacy > 0) {
        const QString folder = options.legacySamples;
        // A missing folder and a folder whose samples all hold a planted word both end in the note
        // below.
        const QStringList samples = QFileInfo(folder).isDir() ? usableLegacySamples(folder, notes) : QStringList();
        if (samples.isEmpty()) {
            notes << QStringLiteral("legacy formats (.doc, .xls, .ppt) left out: no samples in %1").arg(folder);
        } else {
            for (int i = 0; i < options.legacy; ++i) {
                Planned p;
                // Legacy files draw no plan numbers; their seed only shapes the name. Samples are
                // reused in turn when there are fewer than options.legacy.
                p.seed = fileSeed(options.seed, 4, i);
                p.file.format = Format::Legacy;
                p.legacySample = samples.at(i % samples.size());
                plan << p;
            }
        }
    }
    for (int i = 0; i < options.webAndMail; ++i) {
        Planned p;
        p.seed = fileSeed(options.seed, 6, i);
        TextSource text(planSeed(p.seed));
        const Format cycle[] = {Format::Html, Format::Mail, Format::Archive};
        // Html, Mail and Archive take turns; i / 3 makes the first three a hit each and the next
        // three phrase-apart decoys.
        p.file.format = cycle[i % 3];
        p.file.role = roleFor(text, i / 3, 1);
        plan << p;
    }
    // One non-document per 50 documents, e.g. 120 documents give 2.
    for (int i = 0; i < options.documents / 50; ++i) {
        Planned p;
        p.seed = fileSeed(options.seed, 5, i);
        p.file.format = Format::NotDocument;
        plan << p;
    }
    // Kinds mixed through the folders as people keep them, in an order that depends on the seed only.
    std::mt19937_64 shuffle(options.seed);
    std::shuffle(plan.begin(), plan.end(), shuffle);
    for (int position = 0; position < plan.size(); ++position) {
        Planned &p = plan[position];
        TextSource text(p.seed ^ 0x5555);
        QString extension;
        switch (p.file.format) {
        case Format::TextUtf8:
        case Format::TextUtf16:
        case Format::Text1252: extension = textExtension(text); break;
        case Format::Legacy: extension = QFileInfo(p.legacySample).suffix().toLower(); break;
        case Format::NotDocument: extension = text.chance(0.5) ? QStringLiteral("png") : QStringLiteral("bin"); break;
        // DocxUnnamed has an empty suffix here, so its files get none.
        default: extension = QString::fromLatin1(kFormats[int(p.file.format)].extension);
        }
        // Forty files per folder; position 85 is folder 2, giving archive/2025/f0002/.
        const int folder = position / 40;
        p.file.path
            = QStringLiteral("%1/f%2/").arg(QLatin1String(kTopFolders[folder % 4])).arg(folder, 4, 10, QLatin1Char('0'))
              + nameFor(text, position, extension);
    }
    return plan;
}

Written writeOne(const QString &path, const Planned &p)
{
    // Seeded with the file seed itself, not planSeed, so the content does not follow the plan's
    // draws.
    TextSource text(p.seed);
    switch (p.file.format) {
    case Format::Docx:
    case Format::DocxUnnamed: return writeDocx(path, p.file.role, text);
    case Format::Xlsx: return writeXlsx(path, p.file.role, text);
    case Format::Pptx: return writePptx(path, p.file.role, text);
    case Format::Odt: return writeOdt(path, p.file.role, text);
    case Format::Ods: return writeOds(path, p.file.role, text);
    case Format::Odp: return writeOdp(path, p.file.role, text);
    case Format::Rtf: return writeRtf(path, p.file.role, text);
    case Format::TextUtf8:
    case Format::TextUtf16:
    case Format::Text1252: return writeText(path, p.file.format, p.file.role, text);
    case Format::Pdf: return writePdf(path, p.file.role, text);
    case Format::NotDocument: return writeNotDocument(path, text);
    case Format::Html: return writeHtml(path, p.file.role, text);
    case Format::Mail: return writeMail(path, p.file.role, text);
    case Format::Archive: return writeArchive(path, p.file.role, text);
    case Format::Legacy: {
        Written w;
        // QFile::copy fails when the target exists, so an earlier copy is removed first.
        QFile::remove(path);
        if (!QFile::copy(p.legacySample, path))
            w.error = QStringLiteral("cannot copy %1 to %2").arg(p.legacySample, path);
        // The whole file's size stands for both figures; after a failed copy it reads 0.
        w.fileBytes = w.textBytes = QFileInfo(path).size();
        return w;
    }
    }
    // Reached only by a Format value outside the cases above.
    return {};
}

// One header line with the options, one "# note" line per note, then seven tab-separated fields
// per file, in plan order; returns an empty string on success.
QString writeManifest(const Corpus &corpus, const CorpusOptions &options)
{
    QFile file(corpus.root + QLatin1Char('/') + QLatin1String(kManifestName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write the manifest %1: %2").arg(file.fileName(), file.errorString());
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << "# content corpus 1: seed " << options.seed << ", " << options.documents << " documents, "
        << options.textFiles << " text files, " << options.pdfs << " PDFs, " << options.legacy << " legacy, "
        << options.webAndMail << " web pages, messages and archives\n";
    for (const QString &note : corpus.notes)
        out << "# note\t" << note << '\n';
    for (const CorpusFile &f : corpus.files)
        out << f.path << '\t' << formatName(f.format) << '\t' << roleName(f.role) << '\t' << f.fileBytes << '\t'
            << f.textBytes << '\t' << f.units << '\t' << f.places << '\n';
    out.flush();
    // Checked after the flush, so write errors from buffered text are reported too.
    return file.error() == QFile::NoError ? QString() : file.errorString();
}

} // namespace

QString formatName(Format format)
{
    return QString::fromLatin1(kFormats[int(format)].name);
}

QString roleName(Role role)
{
    switch (role) {
    case Role::Plain: return QStringLiteral("plain");
    case Role::Hit: return QStringLiteral("hit");
    case Role::WordOnly: return QStringLiteral("word-only");
    case Role::PhraseApart: return QStringLiteral("phrase-apart");
    case Role::PhraseOnly: return QStringLiteral("phrase-only");
    }
    return QString();
}

// True for the seven zip packages of XML, the unnamed Docx among them.
bool CorpusFile::zipXml() const
{
    switch (format) {
    case Format::Docx:
    case Format::Xlsx:
    case Format::Pptx:
    case Format::Odt:
    case Format::Ods:
    case Format::Odp:
    case Format::DocxUnnamed: return true;
    default: return false;
    }
}

QString writeCorpus(const QString &root, const CorpusOptions &options, Corpus &corpus)
{
    // Reset first, so a reused Corpus keeps no earlier files or notes.
    corpus = Corpus{};
    corpus.root = QDir(root).absolutePath();
    const QList<Planned> plan = planCorpus(options, corpus.notes);
    for (const Planned &p : plan) {
        // Every folder exists before any thread writes, so the writers never create directories.
        const QString folder = QFileInfo(corpus.root + QLatin1Char('/') + p.file.path).path();
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create %1").arg(folder);
    }
    // One slot per planned file, each filled by exactly one thread, so the slots need no lock.
    std::vector<Written> written(size_t(plan.size()));
    std::atomic<int> next{0};
    std::mutex errorMutex;
    QString error;
    // PDFs are painted on this thread (fonts belong to the application's thread); the rest on workers.
    const auto work = [&](bool pdfs) {
        // Workers claim indices from the shared counter and skip PDFs; this thread walks every
        // index in order and writes only PDFs, so each file is written once.
        for (int i = pdfs ? 0 : next++; i < plan.size(); i = pdfs ? i + 1 : next++) {
            if ((plan[i].file.format == Format::Pdf) != pdfs)
                continue;
            written[i] = writeOne(corpus.root + QLatin1Char('/') + plan[i].file.path, plan[i]);
            // Only the last error reported by any thread survives; the lock guards the shared
            // string.
            if (!written[i].error.isEmpty()) {
                std::lock_guard lock(errorMutex);
                error = written[i].error;
            }
        }
    };
    std::vector<std::thread> workers;
    // At least one worker runs even when threads is zero or negative.
    for (int t = 0; t < std::max(1, options.threads); ++t)
        workers.emplace_back(work, false);
    work(true);
    for (std::thread &w : workers)
        w.join();
    // Any failure returns before the manifest is written; files already written stay on disk.
    if (!error.isEmpty())
        return error;
    for (int i = 0; i < plan.size(); ++i) {
        // The planned path, format and role joined with what the writer measured.
        CorpusFile file = plan[i].file;
        file.places = written[i].places;
        file.fileBytes = written[i].fileBytes;
        file.textBytes = written[i].textBytes;
        file.units = written[i].units;
        corpus.files << file;
    }
    return writeManifest(corpus, options);
}

QString loadCorpus(const QString &root, Corpus &corpus)
{
    corpus = Corpus{};
    corpus.root = QDir(root).absolutePath();
    QFile file(corpus.root + QLatin1Char('/') + QLatin1String(kManifestName));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no corpus manifest %1 (%2): give an empty or missing folder to write a corpus")
            .arg(file.fileName(), file.errorString());
    QHash<QString, Format> formats;
    for (const FormatInfo &info : kFormats)
        formats.insert(QString::fromLatin1(info.name), info.format);
    QHash<QString, Role> roles;
    for (Role role : {Role::Plain, Role::Hit, Role::WordOnly, Role::PhraseApart, Role::PhraseOnly})
        roles.insert(roleName(role), role);
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Drops the newline writeManifest ends each line with.
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        ++lineNumber;
        // Notes are taken before the comment skip below, which would otherwise drop them.
        if (line.startsWith(QLatin1String("# note\t")))
            corpus.notes << line.mid(7);
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A line with the wrong field count or an unknown format or role name fails the whole
        // load; number fields are not checked and read as 0 when not numeric.
        if (fields.size() != 7 || !formats.contains(fields[1]) || !roles.contains(fields[2]))
            return QStringLiteral("%1, line %2: not a manifest line").arg(file.fileName()).arg(lineNumber);
        CorpusFile f;
        f.path = fields[0];
        f.format = formats.value(fields[1]);
        f.role = roles.value(fields[2]);
        f.fileBytes = fields[3].toLongLong();
        f.textBytes = fields[4].toLongLong();
        f.units = fields[5].toInt();
        f.places = fields[6];
        corpus.files << f;
    }
    return QString();
}

} // namespace corpus
