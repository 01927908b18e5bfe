#pragma once
// What the operator reads from the database.
#include "storage.h"

#include <ostream>

// Every stored feedback, oldest first: a heading line (number, time, appname, version, e-mail or
// "-") and the text indented below it. Control characters other than line breaks are shown escaped.
void listFeedback(Storage &storage, std::ostream &out);
// The number of stored checks per version sent, most frequent first, and the total.
void checkCounts(Storage &storage, std::ostream &out);
