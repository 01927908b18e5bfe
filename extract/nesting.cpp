/*
 * Keeps the per-file counters that every container reader shares: members, unpacked bytes, depth
 * and place numbers. Each counter throws LimitPassed the moment it is passed, and the first member
 * passed over is recorded. readMember ties these together: it claims a nesting level, wraps the
 * sink in a PlacePrefix that names every place after the member, and reads the bytes as any input.
 * Whole-file limits escape from it, while unrecognised members are dropped silently.
 */
#include "nesting.h"

#include "documentinput.h"
#include "readinput.h"

#include <new>

void NestingBudget::countMember()
{
    // The count is raised before the test, so the 10,001st call throws.
    if (++m_members > nestinglimits::Members)
        throw LimitPassed("more than 10,000 members");
}

void NestingBudget::countUnpacked(uint64_t bytes)
{
    m_unpacked += bytes;
    // The sum is compared after adding, so exactly UnpackedBytes passes and one byte more throws.
    if (m_unpacked > nestinglimits::UnpackedBytes)
        throw LimitPassed("more than 2 GiB unpacked");
}

void NestingBudget::checkRatio(uint64_t unpacked, uint64_t packed)
{
    // Small members pass at any ratio. For example, 2 MiB unpacked from 10 KiB exceeds the 1 MiB
    // grace and 100 × 10,240 = 1,024,000, so it throws.
    if (unpacked > nestinglimits::RatioGrace && unpacked > nestinglimits::Ratio * packed)
        throw LimitPassed("a member packed more than 100:1 (a bomb?)");
}

void NestingBudget::notePassedOver(std::string_view name, std::string_view reason)
{
    // Only the first reason is kept; later members passed over leave it unchanged.
    if (m_passedOver.empty())
        m_passedOver = std::string(reason) + " member " + (name.empty() ? std::string("(unnamed)") : std::string(name));
}

void NestingBudget::notePassedOver(std::string_view reason)
{
    if (m_passedOver.empty())
        m_passedOver = reason;
}

NestingBudget::Level::Level(NestingBudget &budget)
    : m_budget(budget)
{
    // Checked before counting, so levels can be entered at depths 0, 1 and 2, and a fourth throws.
    // The destructor gives the level back.
    if (budget.m_depth >= nestinglimits::Depth)
        throw LimitPassed("containers nested more than 3 deep");
    ++budget.m_depth;
}

std::string placeName(PlaceKind kind, int number, std::string_view name)
{
    switch (kind) {
    case PlaceKind::Page: return "page " + std::to_string(number);
    case PlaceKind::Slide: return "slide " + std::to_string(number);
    case PlaceKind::Sheet: break;
    }
    // A sheet without a name falls back to "sheet N".
    return name.empty() ? "sheet " + std::to_string(number) : std::string(name);
}

PlacePrefix::PlacePrefix(std::string_view name, TextSink &outer, NestingBudget &budget)
    : m_name(name)
    , m_outer(outer)
    , m_budget(budget)
{
    // Without a name no place is begun, and the member's text joins the outer place.
    if (!m_name.empty())
        m_outer.beginPlace(PlaceKind::Sheet, m_budget.nextPlace(), m_name);
}

void PlacePrefix::beginPlace(PlaceKind kind, int number, std::string_view nameUtf8)
{
    const std::string place = placeName(kind, number, nameUtf8);
    // Every place is passed on as a Sheet numbered from the whole file's counter, so numbers stay
    // unique across members, as in "report.docx: page 3".
    m_outer.beginPlace(PlaceKind::Sheet, m_budget.nextPlace(), m_name.empty() ? place : m_name + ": " + place);
}

void readMember(std::string_view name, std::string_view bytes, TextSink &sink, NestingBudget &budget)
{
    // The level is taken before the prefix begins a place, so a depth limit throws before anything
    // is written.
    NestingBudget::Level level(budget);
    PlacePrefix memberSink(name, sink, budget);
    try {
        passOverIfNotReadable(budget, name, [&] { readInput(DocumentInput::memory(bytes), memberSink, budget); });
    } catch (const Unrecognised &) {
        // Not a document: passed over, as a search of every file passes over such a file.
    }
    // Ends the member's last paragraph so its text does not run into what follows.
    memberSink.endParagraph();
}
