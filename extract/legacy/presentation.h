#pragma once
// Text of a PowerPoint 97-2003 presentation (.ppt, .pps, .pot): each slide is a place holding the
// text of its outline, its own text boxes and its speaker notes.
#include "legacy/compoundfile.h"
#include "contentcore/textsink.h"

namespace legacy {

// Throws NotReadable for encrypted and damaged files.
void readPresentation(const CompoundFile &file, TextSink &sink);

} // namespace legacy
