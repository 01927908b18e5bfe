/*
 * Reads a plain text file one piece at a time. The first piece picks the encoding, and each piece
 * is turned into UTF-8 and passed to Paragraphs, which hands it to the sink and ends a paragraph
 * at each empty line. looksLikeText judges from the first bytes alone whether the file is text at
 * all.
 */
#include "plaintextreader.h"

#include "bytestream.h"
#include "codepage.h"
#include "contentcore/utf8.h"
#include "contentcore/textsink.h"

#include <QStringDecoder>

#include <string>

namespace {

enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

bool hasUtf16Mark(std::string_view s)
{
    return s.starts_with("\xFF\xFE") || s.starts_with("\xFE\xFF");
}

// A byte order mark decides first. Otherwise only the first piece chooses between UTF-8 and
// Windows-1252, so invalid UTF-8 later in the file is not seen here.
Encoding encodingOf(std::string_view first)
{
    if (first.starts_with("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (first.starts_with("\xFE\xFF"))
        return Encoding::Utf16BE;
    // The first bytes are a piece of the file: a character cut by its end still counts.
    return isValidUtf8(first, true) ? Encoding::Utf8 : Encoding::Windows1252;
}

// Cuts UTF-8 text into paragraphs at empty lines.
class Paragraphs {
public:
    explicit Paragraphs(TextSink &sink)
        : m_sink(sink)
    {
    }
    // The two flags live in the members, so a line or a paragraph can run across pieces. For
    // example, "a\n\nb" sends "a\n", ends the paragraph, then sends "b". The tail of each piece is
    // sent even when it holds only blanks.
    void add(std::string_view utf8)
    {
        size_t from = 0;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const char c = utf8[i];
            if (c == '\n') {
                // A paragraph is ended only once it holds text, so a run of empty lines ends just
                // one paragraph.
                if (!m_lineHasText && m_paragraphHasText) {
                    m_sink.text(utf8.substr(from, i - from));
                    m_sink.endParagraph();
                    from = i + 1;
                    m_paragraphHasText = false;
                }
                m_lineHasText = false;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                m_lineHasText = true;
                m_paragraphHasText = true;
            }
        }
        m_sink.text(utf8.substr(from));
    }

private:
    TextSink &m_sink;
    bool m_lineHasText = false;
    bool m_paragraphHasText = false;
};

} // namespace

bool looksLikeText(std::string_view first)
{
    if (hasUtf16Mark(first))
        return true;
    size_t controls = 0;
    for (const char byte : first) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0)
            return false;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B)
            ++controls;
    }
    // At most one counted control byte in a hundred; 200 first bytes allow 2.
    return controls * 100 <= first.size();
}

void readPlainText(ByteStream &bytes, TextSink &sink)
{
    std::string_view piece = bytes.nextPiece();
    const Encoding encoding = encodingOf(piece);
    Paragraphs paragraphs(sink);
    // The UTF-16 decoder keeps its state between pieces, so a character split across two pieces
    // still decodes.
    QStringDecoder utf16(encoding == Encoding::Utf16BE ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    CodePageDecoder windows1252(1252);
    std::string converted;
    bool first = true;
    // An empty piece ends the reading, as does a sink that is done.
    for (; !piece.empty() && !sink.done(); piece = bytes.nextPiece()) {
        switch (encoding) {
        case Encoding::Utf8:
            // Only the first piece can hold the UTF-8 byte order mark, which is dropped before the
            // text.
            if (first && piece.starts_with("\xEF\xBB\xBF"))
                piece.remove_prefix(3);
            paragraphs.add(piece);
            break;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            if (first)
                piece.remove_prefix(2);
            const QByteArray utf8 = QString(utf16.decode(QByteArrayView(piece.data(), qsizetype(piece.size()))))
                                        .toUtf8();
            paragraphs.add(std::string_view(utf8.constData(), size_t(utf8.size())));
            break;
        }
        case Encoding::Windows1252:
            // append adds to what converted holds, so it is cleared for each piece.
            converted.clear();
            windows1252.append(piece, converted);
            paragraphs.add(converted);
            break;
        }
        first = false;
    }
    // The last paragraph is ended even when the file has no closing empty line.
    sink.endParagraph();
}
