#pragma once
// The 97-2003 Office formats: one compound file, told apart by the streams inside it.
#include "contentcore/textsink.h"

#include <string_view>

namespace legacy {

// Sets libgsf up, with its and GLib's diagnostics routed to quiet handlers: the reader calls it
// before its system call filter goes on (done again on the first file otherwise).
void setUpLegacyOffice();

// Reads a Word, Excel or PowerPoint 97-2003 file into sink. Returns false, having read nothing,
// when the compound file is none of them (an installer, a mail message ...), which a search
// passes over like any file it does not read. Throws NotReadable with the reason for damaged,
// encrypted, fast-saved and older files.
bool readLegacyOffice(std::string_view bytes, TextSink &sink);

} // namespace legacy
