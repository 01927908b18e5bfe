#include "documentformat.h"

#include "plaintextreader.h"

DocumentFormat sniffFormat(std::string_view first)
{
    if (first.starts_with("PK\x03\x04") || first.starts_with(std::string_view("PK\x05\x06", 4)))
        return DocumentFormat::Zip;
    if (first.starts_with("{\\rtf"))
        return DocumentFormat::Rtf;
    if (first.substr(0, 1024).find("%PDF-") != std::string_view::npos)
        return DocumentFormat::Pdf;
    if (first.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return DocumentFormat::CompoundFile;
    if (looksLikeText(first))
        return DocumentFormat::Text;
    return DocumentFormat::Unknown;
}
