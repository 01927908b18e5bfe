#include "codepage.h"

namespace {

// 0x80–0x9F of Windows-1252; the rest of the upper half is Latin-1. Unassigned bytes keep their
// C1 value, as Windows' own conversion does.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

void appendCodePointUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

CodePageDecoder::CodePageDecoder(int codePage)
{
    if (codePage == 1252 || codePage <= 0)
        return;
    const std::string name = codePage == 65001 ? "UTF-8" : "windows-" + std::to_string(codePage);
    auto decoder = std::make_unique<QStringDecoder>(name.c_str());
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>(("cp" + std::to_string(codePage)).c_str());
    if (decoder->isValid())
        m_decoder = std::move(decoder);
}

void CodePageDecoder::append(std::string_view bytes, std::string &out)
{
    if (m_decoder) {
        const QString text = m_decoder->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        const QByteArray utf8 = text.toUtf8();
        out.append(utf8.constData(), size_t(utf8.size()));
        return;
    }
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        appendCodePointUtf8(b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char32_t(b), out);
    }
}
