#pragma once
// Archives through libarchive: zip (one that is no Office, OpenDocument or EPUB package), tar
// plain or packed by gzip, bzip2, xz or zstd, 7z, and a single file packed by one of those. Every
// member of a format the reader knows is read from memory as a document of its own, its path before
// its places ("2023/report.docx: page 3"); nothing is ever written, and a member's path names
// nothing on disk.
#include <string_view>

class DocumentInput;
class NestingBudget;
class TextSink;

namespace archives {

// Whether the first bytes start a tar, 7z or packed file (a zip is known by the zip reader first).
bool looksLikeArchive(std::string_view firstBytes);

// Throws LimitPassed past a limit of the whole file, NotReadable for a damaged archive.
void readArchive(const DocumentInput &input, TextSink &sink, NestingBudget &budget);

} // namespace archives
