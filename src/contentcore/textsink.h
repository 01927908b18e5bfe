#pragma once
// Where a reader puts the text it finds in a document.
//
// Readers know formats, not words: they walk a document in reading order and hand its text over
// piece by piece. The sink matches the words as the text arrives and tells the reader, through
// done(), when reading further cannot change the answer, so a large document found early costs
// little. Places (a page, a sheet, a slide) let the answer say where the first hit is and in how
// many places all words occur.
#include <string_view>

enum class PlaceKind {
    Page,  // number = 1-based page
    Sheet, // name = the sheet's name, number = 1-based sheet index
    Slide, // number = 1-based slide; speaker notes belong to their slide
};

class TextSink {
public:
    virtual ~TextSink() = default;

    // A new place begins; everything up to the next call belongs to it. Formats without places
    // never call it, and the whole document is one place.
    virtual void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) = 0;
    // Text of the current paragraph, cell or text box, as UTF-8. Several calls in a row are one
    // run of text (a word split by formatting arrives in pieces and is joined without a blank).
    virtual void text(std::string_view utf8) = 0;
    // Ends a paragraph, cell, table row, slide part or note: a phrase never crosses it, and the
    // next text starts a new paragraph.
    virtual void endParagraph() = 0;
    // Whether the answer is settled, so the reader may stop reading this document.
    virtual bool done() const = 0;
};
