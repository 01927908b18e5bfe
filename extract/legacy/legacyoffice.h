#pragma once
// The 97-2003 Office formats: one compound file, told apart by the streams inside it.
#include "textsink.h"

#include <string_view>

namespace legacy {

// Reads a Word, Excel or PowerPoint 97-2003 file into sink. Returns false, having read nothing,
// when the compound file is none of them (an installer, a mail message ...), which a search
// passes over like any file it does not read. Throws NotReadable with the reason for damaged,
// encrypted, fast-saved and older files.
bool readLegacyOffice(std::string_view bytes, TextSink &sink);

} // namespace legacy
