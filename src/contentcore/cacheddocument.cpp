#include "contentcore/cacheddocument.h"

void replayCachedDocument(const CachedDocument &document, TextSink &sink)
{
    for (const CachedPlace &place : document.places) {
        if (place.kind >= 0)
            sink.beginPlace(PlaceKind(place.kind), place.number, place.name);
        std::string_view rest = place.text;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view paragraph = rest.substr(0, end);
            if (!paragraph.empty())
                sink.text(paragraph);
            sink.endParagraph();
            if (sink.done())
                return;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
}

TextRecorder::TextRecorder(size_t limitBytes)
    : m_limit(limitBytes)
{
}

// Counts bytes against the limit; false once it is passed (and then nothing is kept any more).
bool TextRecorder::keep(size_t bytes)
{
    if (m_gaveUp)
        return false;
    if (bytes > m_limit - m_kept) {
        m_gaveUp = true;
        m_document = {};
        return false;
    }
    m_kept += bytes;
    return true;
}

void TextRecorder::beginPlace(PlaceKind kind, int number, std::string_view nameUtf8)
{
    // A place costs its name and a little bookkeeping, so a flood of empty places counts too.
    if (!keep(nameUtf8.size() + 16))
        return;
    m_document.places.push_back({int(kind), number, std::string(nameUtf8), {}});
    m_paragraphOpen = false;
}

void TextRecorder::text(std::string_view utf8)
{
    if (!keep(utf8.size() + 1))
        return;
    if (m_document.places.empty())
        m_document.places.emplace_back();
    std::string &text = m_document.places.back().text;
    if (!m_paragraphOpen && !text.empty())
        text += '\n';
    m_paragraphOpen = true;
    // A line feed inside a paragraph would split it when replayed; inside one it is a blank.
    const size_t from = text.size();
    text += utf8;
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '\n')
            text[i] = ' ';
}

void TextRecorder::endParagraph()
{
    m_paragraphOpen = false;
}
