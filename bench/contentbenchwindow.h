#pragma once
// One content search measured in a fresh main window, run in a process of its own so that its
// memory figures and its reader processes belong to that search alone. Types the query into
// ContentEdit, clicks a category, waits until the window shows "Finished" (or, for the STOP run,
// "Interrupted by user") and checks the listed rows against the corpus's planted answer. Prints
// its figures to standard output as "key value" lines and what differs to standard error.
#include <QString>

namespace bench {

enum class ContentRunKind {
    AllFiles,      // the query, ALL FILES, then again answered from the remembered text
    Uncached,      // the query, ALL FILES, with "Remember Document Text" switched off
    Word,          // the query, WORD
    StopHalfWay,   // the query, ALL FILES, STOP clicked `stopAfterMs` after the start
    PdfAbsent,     // a word in none of the documents, PDF
    RealFolder,    // a word in none of the documents of a folder of real ones, ALL FILES, then again
                   // answered from the remembered text; no planted answer, nothing may be listed
    RealPdfs,      // a word in none of the PDFs of a folder of real ones, PDF; nothing may be listed
    FirstPageHits, // the planted word, PDF, "Remember Document Text" off, in a folder of PDFs that
                   // all hold it on their first page: also when the last of them was listed
};

// The reader program the window runs, when not the build tree's (a copy kept aside while the tree's
// is rebuilt, or another engine's build).
inline constexpr char kReaderVariable[] = "ORVENDALE_BENCH_READER";

// Exit status when the window has no content search to drive.
constexpr int kNoContentSearch = 3;

int runContentWindow(int &argc, char **argv, ContentRunKind kind, const QString &root, qint64 stopAfterMs);

} // namespace bench
