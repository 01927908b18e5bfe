#pragma once
// The six category buttons: what each searches for and the caption it shows when no search of it runs.
#include <QString>

namespace categories {

constexpr int kFirst = 1; // WORD
constexpr int kLast = 6;  // ALL FILES

// The extension list of category 1..6; CUSTOMIZED (5) reads CustomFileTypes, ALL FILES (6) is the
// empty list, whose one empty element matches every file.
QString extensions(int category);
// "WORD", "EXCEL", "POWERPOINT", "PDF", and the translated "CUSTOMIZED" and "ALL FILES".
QString caption(int category);

} // namespace categories
