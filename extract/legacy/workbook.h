#pragma once
// Text of an Excel 97-2003 workbook (.xls, .xlt): each worksheet is a place named after the sheet,
// holding its name and its cells' texts and numbers in row order.
#include "legacy/compoundfile.h"
#include "contentcore/textsink.h"

namespace legacy {

// Throws NotReadable for encrypted, older (Excel 95 and before) and damaged files.
void readWorkbook(const CompoundFile &file, TextSink &sink);

} // namespace legacy
