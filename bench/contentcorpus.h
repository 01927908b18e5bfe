#pragma once
// A corpus for the content-search benchmark: documents in every format content search reads, of
// realistic sizes (pages of text from a word list, tables, several sheets and slides), with words
// planted at known places so that every answer can be checked.
//
// Every document has a role. Hits hold the word kWord and the phrase kPhrase; the decoys hold only
// one of them, or both words of the phrase apart (another word between them, or in neighbouring
// paragraphs or cells, which a phrase never crosses). Only hits answer the query kQuery. No text of
// the corpus holds kAbsentWord. Planted words use letters the word list never has (q, x, z), so they
// never turn up by chance, not even inside another word.
//
// The corpus is deterministic: the same options and seed write the same files. ROOT/kManifestName
// lists every file with its format, role, where its planted words are and its decompressed bytes.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace corpus {

inline constexpr char kWord[] = "vorquelin";
inline constexpr char kPhraseFirst[] = "zentavo";
inline constexpr char kPhraseSecond[] = "quilmarsh";
inline constexpr char kPhrase[] = "zentavo quilmarsh";
// What the benchmark types into the window's content box.
inline constexpr char kQuery[] = "Vorquelin \"Zentavo Quilmarsh\"";
inline constexpr char kAbsentWord[] = "xylophrax";
inline constexpr char kManifestName[] = ".contentcorpus.tsv";

enum class Format {
    Docx,
    Xlsx,
    Pptx,
    Odt,
    Ods,
    Odp,
    Rtf,
    DocxUnnamed, // a Word document whose name has no extension: recognised by its first bytes only
    TextUtf8,
    TextUtf16, // with a byte order mark, little or big endian
    Text1252,
    Pdf,
    Legacy,      // .doc/.xls/.ppt copied from a committed sample
    NotDocument, // random bytes under a document-like name: passed over
    Html,        // a web page, paragraphs as <p>, with a style sheet and a script that are no text
    Mail,        // an .eml message: headers and a UTF-8 text body
    Archive,     // a .zip of a text file (the planted one) and a picture
};

enum class Role { Plain, Hit, WordOnly, PhraseApart, PhraseOnly };

QString formatName(Format format);
QString roleName(Role role);

struct CorpusFile {
    QString path; // relative to the corpus root
    Format format = Format::TextUtf8;
    Role role = Role::Plain;
    QString places;       // where the planted words are, for messages ("header", "slide 3 notes" ...)
    qint64 fileBytes = 0; // on disk
    qint64 textBytes = 0; // what a reader must decode: the XML parts inflated, or the file itself
    int units = 0;        // pages, sheets or slides
    bool zipXml() const;  // textBytes are inflated XML
    bool isDocument() const { return format != Format::NotDocument; }
};

struct CorpusOptions {
    int documents = 5000; // office documents and RTF
    int textFiles = 5000;
    int pdfs = 0;
    int legacy = 0;       // copies of the legacy samples, when there are any
    int webAndMail = 600; // web pages, messages and archives, a third each
    quint64 seed = 20261213;
    QString legacySamples; // a folder of .doc/.xls/.ppt samples
    int threads = 2;
};

struct Corpus {
    QString root;
    QList<CorpusFile> files;
    QStringList notes; // what was left out and why

    // The files a content search for kQuery must list, relative to the root, among those accepted.
    template <typename Accept> QStringList expectedHits(Accept accept) const
    {
        QStringList paths;
        for (const CorpusFile &file : files) {
            if (file.role == Role::Hit && accept(file))
                paths << file.path;
        }
        return paths;
    }
};

// Writes the corpus into `root` (created when missing) and its manifest. Returns an error text, or
// an empty one on success. PDFs need a QGuiApplication.
QString writeCorpus(const QString &root, const CorpusOptions &options, Corpus &corpus);

// Reads ROOT/kManifestName. Returns an error text, or an empty one.
QString loadCorpus(const QString &root, Corpus &corpus);

// Re-reads `samples` documents of every format (zip parts through libzip, XML through a streaming
// reader, text in its encoding, PDFs through pdftotext when installed) and checks the planted words
// against each document's role. Prints what it checked; returns the number of faults found.
int verifyCorpus(const Corpus &corpus, int samples);

} // namespace corpus
