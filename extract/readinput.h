#pragma once
// The format of a document by its first bytes, then its reader: the one dispatch for files handed
// over and for members of containers alike.
#include "contentcore/textsink.h"

class DocumentInput;
class NestingBudget;

// Throws NotReadable (LimitPassed for a limit of the whole file) or Unrecognised.
void readInput(const DocumentInput &input, TextSink &sink, NestingBudget &budget);
