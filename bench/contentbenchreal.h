#pragma once
// The content benchmark's modes on folders without a planted corpus (contentbench.cpp has the
// generated one). Each round runs each of our searches in a fresh process next to the reference,
// the two taking turns to go first, and reports every search's processor use per thread.
//   --real FOLDER         real documents, ALL FILES, a word in none of them: the first search, the same
//                         search again from the remembered text, and Recoll's first index of FOLDER
//   --real-pdfs FOLDER    the PDFs of FOLDER, PDF, a word in none of them, next to pdfgrep -r -i
//   --first-page-hits ROOT  PDFs whose only hit is on page 1 (contentfirstpage.h, written when ROOT is
//                         missing or empty): when the last of the ten-page set is listed against the
//                         one-page set made of their first pages, "Remember Document Text" off
#include <QString>

namespace bench {

enum class RealMode { None, Folder, Pdfs, FirstPageHits };

struct RealOptions {
    QString root;
    int runs = 3;
    bool recoll = true;
    int count = 100; // first-page PDFs of each set
    quint64 seed = 0;
};

int runRealFolder(const RealOptions &options);
int runRealPdfs(const RealOptions &options);
int runFirstPageHits(const RealOptions &options);

} // namespace bench
