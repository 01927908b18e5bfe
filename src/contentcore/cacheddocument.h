#pragma once
// A whole document's text as a reader hands it over, kept so that it can be matched again without
// reading the file: the reader records it, the window stores it in its text cache and later hands it
// to a matcher as the reader would have.
#include "contentcore/textsink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One place (none for formats without them: then a single place of kind -1 holds everything), its
// paragraphs joined by line feeds.
struct CachedPlace {
    int kind = -1; // a PlaceKind, or -1 for the document as a whole
    int number = 0;
    std::string name;
    std::string text;
};

// The text of a document, or the reason it could not be read.
struct CachedDocument {
    std::vector<CachedPlace> places;
    std::string notReadable;
};

// Hands cached text to a sink as a reader would have, up to the point the sink is satisfied.
void replayCachedDocument(const CachedDocument &document, TextSink &sink);

// A sink that keeps everything a reader hands over, for storing; it is never satisfied early. Past
// limitBytes (text and place names) it gives up and lets go of what it kept: such a document is
// read again by every search rather than held whole in a reader's memory.
class TextRecorder : public TextSink {
public:
    explicit TextRecorder(size_t limitBytes = SIZE_MAX);

    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) override;
    void text(std::string_view utf8) override;
    void endParagraph() override;
    bool done() const override { return false; }

    bool gaveUp() const { return m_gaveUp; }
    const CachedDocument &document() const { return m_document; }

private:
    bool keep(size_t bytes);

    CachedDocument m_document;
    size_t m_limit;
    size_t m_kept = 0;
    bool m_paragraphOpen = false;
    bool m_gaveUp = false;
};
