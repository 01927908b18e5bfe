#pragma once
// Single-byte text into UTF-8: Windows-1252 by a table of our own (the common case, and the fall-back
// of plain text), any other code page of an RTF document through Qt's converters.
#include <QStringDecoder>

#include <memory>
#include <string>
#include <string_view>

class CodePageDecoder {
public:
    // A Windows code page number (1252, 1251, 932 ...); unknown ones read as 1252.
    explicit CodePageDecoder(int codePage = 1252);
    // Appends bytes of that code page as UTF-8. Multi-byte code pages keep an unfinished
    // character for the next call.
    void append(std::string_view bytes, std::string &out);

private:
    std::unique_ptr<QStringDecoder> m_decoder; // null for 1252
};
