#include "documentformat.h"

#include "archive/archivereader.h"
#include "html/htmlreader.h"
#include "mail/mailreader.h"
#include "plaintextreader.h"

namespace {

// PDF readers accept a header anywhere in the first 1,024 bytes (some producers put a line or a mail
// header before it), but always at the start of a line: a text that only mentions the header (a
// makefile testing PDF output, a note about PDF versions) is read as the text it is.
bool hasPdfHeader(std::string_view first)
{
    first = first.substr(0, 1024);
    for (size_t at = first.find("%PDF-"); at != std::string_view::npos; at = first.find("%PDF-", at + 1)) {
        if (at == 0 || first[at - 1] == '\n' || first[at - 1] == '\r')
            return true;
    }
    return false;
}

} // namespace

DocumentFormat sniffFormat(std::string_view first)
{
    if (first.starts_with("PK\x03\x04") || first.starts_with(std::string_view("PK\x05\x06", 4)))
        return DocumentFormat::Zip;
    if (first.starts_with("{\\rtf"))
        return DocumentFormat::Rtf;
    if (hasPdfHeader(first))
        return DocumentFormat::Pdf;
    if (first.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return DocumentFormat::CompoundFile;
    if (archives::looksLikeArchive(first))
        return DocumentFormat::Archive;
    if (mail::looksLikeMailbox(first))
        return DocumentFormat::Mailbox;
    if (mail::looksLikeMessage(first))
        return DocumentFormat::Message;
    if (html::looksLikeHtml(first))
        return DocumentFormat::Html;
    if (looksLikeText(first))
        return DocumentFormat::Text;
    return DocumentFormat::Unknown;
}
