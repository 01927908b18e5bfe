#pragma once
// Documents inside documents: the members of an archive, the chapters of an e-book, the
// attachments of a message, and containers inside those (a .docx in a .zip in a mail).
//
// All limits are counted per file the window handed over, however deep the member: a file past one
// is "not readable" with the limit's name, and what was read of it up to then does not count. Its
// hits could be counted only over part of it, and which part depends on the order of its members;
// a file that is listed is one that was judged whole.
//
// A member that cannot be read for a reason of its own (encrypted, damaged) is passed over and the
// others are read: a file with a hit elsewhere is still found, one without becomes "not readable"
// with the first such member's reason, since its words might have been there.
#include "contentcore/textsink.h"
#include "notreadable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nestinglimits {

// Members of one file, all containers inside it counted together.
inline constexpr uint64_t Members = 10000;
// Bytes unpacked from one file's members, all containers inside it counted together.
inline constexpr uint64_t UnpackedBytes = 2ull << 30;
// Unpacked bytes per packed byte of one member, checked once it has unpacked RatioGrace bytes:
// highly repetitive data packs beyond it only in small members, bombs in large ones.
inline constexpr uint64_t Ratio = 100;
inline constexpr uint64_t RatioGrace = 1ull << 20;
// Containers inside the file: a member at this depth is read, a container there is not opened.
inline constexpr int Depth = 3;
// A member held in memory while it is read.
inline constexpr uint64_t MemberBytes = 128ull << 20;

} // namespace nestinglimits

// A limit of the whole file passed: never caught by the member it happened in.
class LimitPassed : public NotReadable {
public:
    using NotReadable::NotReadable;
};

class NestingBudget {
public:
    int depth() const { return m_depth; }
    // One more member is opened; throws LimitPassed past Members.
    void countMember();
    // bytes more were unpacked; throws LimitPassed past UnpackedBytes.
    void countUnpacked(uint64_t bytes);
    // Throws LimitPassed for a member of `unpacked` bytes out of `packed` past the ratio.
    static void checkRatio(uint64_t unpacked, uint64_t packed);

    // The first member passed over, as "encrypted member 2023/report.docx"; empty when every
    // member was read.
    const std::string &passedOver() const { return m_passedOver; }
    void notePassedOver(std::string_view name, std::string_view reason);
    // The same for what is no member (a part of a message), by the reason alone.
    void notePassedOver(std::string_view reason);

    // Counts one level of nesting while it lives.
    class Level {
    public:
        explicit Level(NestingBudget &budget);
        ~Level() { --m_budget.m_depth; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;

    private:
        NestingBudget &m_budget;
    };

    // The number of the next place of the whole file (places of members are named by the member).
    int nextPlace() { return ++m_places; }

private:
    int m_depth = 0;
    uint64_t m_members = 0;
    uint64_t m_unpacked = 0;
    int m_places = 0;
    std::string m_passedOver;
};

// Puts a name before the places of what is read through it ("2023/report.docx: page 3"), and
// begins a place of that name: a member without places of its own is one place. Without a name
// places pass as they are, named as containers name them.
class PlacePrefix : public TextSink {
public:
    PlacePrefix(std::string_view name, TextSink &outer, NestingBudget &budget);
    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) override;
    void text(std::string_view utf8) override { m_outer.text(utf8); }
    void endParagraph() override { m_outer.endParagraph(); }
    bool done() const override { return m_outer.done(); }

private:
    std::string m_name;
    TextSink &m_outer;
    NestingBudget &m_budget;
};

// Runs read for the member `name`: a member it finds not readable is noted in budget and passed
// over (false), while a limit of the whole file or a failure of the reader itself goes on up.
template <typename Read> bool passOverIfNotReadable(NestingBudget &budget, std::string_view name, Read &&read)
{
    try {
        read();
        return true;
    } catch (const LimitPassed &) {
        throw;
    } catch (const ReadFailure &) {
        throw;
    } catch (const NotReadable &e) {
        budget.notePassedOver(name, e.what());
        return false;
    }
}

// Reads one member (its bytes in memory) by its format, into sink with the member's name before
// each of its places: "2023/report.docx: page 3". A member of a format no reader knows is passed
// over; one that cannot be read is noted in budget and passed over; a limit passed ends the file.
void readMember(std::string_view name, std::string_view bytes, TextSink &sink, NestingBudget &budget);

// The name a place is shown with inside a container: "page 3", "slide 2", a sheet's name.
std::string placeName(PlaceKind kind, int number, std::string_view name);
