#include "codepage.h"
#include "textencoding.h"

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
        appendUtf8(out, fromWindows1252(b));
    }
}
