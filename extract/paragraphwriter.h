#pragma once
// Collects a reader's characters into UTF-8 runs for a TextSink: one text() call per paragraph
// (or per few kilobytes of a long one) instead of one per character, and endParagraph() only after
// a paragraph that has something in it, so empty paragraphs of a document cost nothing.
#include "contentcore/textsink.h"

#include <string>

class ParagraphWriter {
public:
    explicit ParagraphWriter(TextSink &sink)
        : m_sink(sink)
    {
    }

    void put(char32_t c);
    void put(std::string_view utf8);
    void endParagraph();
    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8 = {});
    // Hands over what is pending, ending the paragraph: call once when the document is read.
    void finish() { endParagraph(); }
    bool done() const { return m_sink.done(); }
    // Whether anything but blanks was written so far.
    bool sawText() const { return m_sawText; }

private:
    void flushRun();

    TextSink &m_sink;
    std::string m_run;
    bool m_paragraphOpen = false;
    bool m_sawText = false;
};
