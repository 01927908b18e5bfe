/*
 * Each put appends to a pending UTF-8 run and opens the paragraph; the run goes to the sink at 16
 * KiB, at endParagraph, or before a new place begins, so no run spans a place.
 */
#include "paragraphwriter.h"

#include "textencoding.h"

namespace {
constexpr size_t runLimit = 16 * 1024;
}

void ParagraphWriter::put(char32_t c)
{
    // Only a character other than a space counts as text, so a page of nothing but spaces still
    // reads as empty.
    if (c != U' ')
        m_sawText = true;
    appendUtf8(m_run, c);
    m_paragraphOpen = true;
    if (m_run.size() >= runLimit)
        flushRun();
}

void ParagraphWriter::put(std::string_view utf8)
{
    if (utf8.empty())
        return;
    if (utf8.find_first_not_of(' ') != std::string_view::npos)
        m_sawText = true;
    m_run += utf8;
    m_paragraphOpen = true;
    if (m_run.size() >= runLimit)
        flushRun();
}

void ParagraphWriter::flushRun()
{
    if (!m_run.empty())
        m_sink.text(m_run);
    m_run.clear();
}

void ParagraphWriter::endParagraph()
{
    flushRun();
    // Repeated calls with nothing put in between reach the sink once only.
    if (m_paragraphOpen)
        m_sink.endParagraph();
    m_paragraphOpen = false;
}

void ParagraphWriter::beginPlace(PlaceKind kind, int number, std::string_view nameUtf8)
{
    endParagraph();
    m_sink.beginPlace(kind, number, nameUtf8);
}
