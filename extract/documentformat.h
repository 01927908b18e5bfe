#pragma once
// Formats recognised by their first bytes, whatever a file is called.
#include <string_view>

enum class DocumentFormat {
    Zip, // Office Open XML, OpenDocument, EPUB or an archive, told apart by the parts inside
    Rtf,
    Pdf,
    CompoundFile, // the 97–2003 formats, and Office Open XML saved with a password
    Archive,      // tar, 7z, or a file packed by gzip, bzip2, xz or zstd
    Html,
    Message, // one e-mail message
    Mailbox, // messages one after another, each begun by a "From " line
    Text,
    Unknown,
};

// firstBytes: the file's first 4 KiB (fewer for a shorter file).
DocumentFormat sniffFormat(std::string_view firstBytes);
