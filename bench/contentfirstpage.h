#pragma once
// PDFs whose only hit is on their first page, for measuring how soon a content search lists a
// document once it has read that far: ROOT/ten-pages holds `count` ten-page PDFs with the word
// kWord planted on page 1 only, ROOT/first-pages the same number of one-page PDFs that are exactly
// those first pages (the same text painted the same way), so the time of listing the one-page set
// is the time of reading the ten-page set's first pages.
#include <QString>

namespace corpus {

inline constexpr char kTenPagesFolder[] = "ten-pages";
inline constexpr char kFirstPagesFolder[] = "first-pages";

// Writes both sets into `root` (created when missing). Returns an error text, or an empty one.
// Needs a QGuiApplication (fonts).
QString writeFirstPageCorpus(const QString &root, int count, quint64 seed);

} // namespace corpus
