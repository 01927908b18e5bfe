/*
 * Reads the text of the PowerPoint Document stream. Starting at the newest user edit, read follows
 * the chain of edits and fills the persist map (persist id to stream offset), which every later
 * lookup needs. It then takes the slide and notes lists from the document container and writes,
 * for each slide, the list's text, the text in the slide container's drawing, then the text of the
 * notes pages that name that slide. Every record header read by children() spends from one shared
 * budget, which bounds the work on a damaged stream.
 */
#include "legacy/presentation.h"

#include "legacy/bytes.h"
#include "paragraphwriter.h"
#include "textencoding.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace legacy {

namespace {

enum Record : uint16_t {
    DocumentContainer = 0x03E8,
    SlideContainer = 0x03EE,
    NotesContainer = 0x03F0,
    NotesAtom = 0x03F1,
    SlidePersistAtom = 0x03F3,
    SlideListWithText = 0x0FF0,
    TextCharsAtom = 0x0FA0,
    TextBytesAtom = 0x0FA8,
    UserEditAtom = 0x0FF5,
    PersistDirectoryAtom = 0x1772,
};

constexpr uint32_t encryptedToken = 0xF3D1C4DF;
// Instance values of SlideListWithText: 0 lists the slides, 2 the notes pages; read passes over
// lists with other instances.
constexpr uint16_t slidesList = 0;
constexpr uint16_t notesList = 2;

// An 8-byte record header: a 16-bit word with the version in its low 4 bits and the instance above
// them, then a 16-bit type and a 32-bit data length.
struct Header {
    uint16_t instance;
    uint16_t version;
    uint16_t type;
    uint64_t begin; // of the record's data
    uint64_t end;
    // A container's data is a run of child records; other records hold their own data.
    bool container() const { return version == 0xF; }
};

// One slide or notes page: where its container is, its id, and the text the list keeps for it.
struct Page {
    // From the first word of the slide persist atom; looked up in m_persist to find the page's
    // container.
    uint32_t persistId = 0;
    // From offset 12 of that atom; notesTexts keys notes by the slide id a notes page names, and
    // read matches them against this.
    uint32_t slideId = 0;
    std::vector<std::string> texts;
};

class PresentationText {
public:
    // The budget grows with the stream: a 10000-byte stream allows 6000 record headers in all.
    PresentationText(std::string_view document, ParagraphWriter &out)
        : m_doc(document)
        , m_out(out)
        , m_budget(document.size() / 2 + 1000)
    {
    }

    void read(uint32_t currentEdit)
    {
        // Must come first: persistRecord and tryPersistRecord find nothing until m_persist is
        // filled.
        const uint32_t documentId = readPersistDirectories(currentEdit);
        const Header document = persistRecord(documentId, DocumentContainer);
        std::vector<Page> slides;
        std::vector<Page> notes;
        for (const Header &child : children(document)) {
            if (child.type == SlideListWithText && child.instance == slidesList)
                slides = pages(child);
            else if (child.type == SlideListWithText && child.instance == notesList)
                notes = pages(child);
        }
        const std::map<uint32_t, std::vector<std::string>> notesBySlide = notesTexts(notes);
        for (size_t i = 0; i < slides.size() && !m_out.done(); ++i) {
            // Slides are numbered by their place in the list, from 1, not by slide id.
            m_out.beginPlace(PlaceKind::Slide, int(i) + 1);
            for (const std::string &text : slides[i].texts)
                paragraphs(text);
            // A missing slide container only loses its drawing text, while a missing document
            // container throws.
            if (const auto slide = tryPersistRecord(slides[i].persistId, SlideContainer))
                drawingTexts(*slide, 0);
            const auto note = notesBySlide.find(slides[i].slideId);
            if (note != notesBySlide.end())
                for (const std::string &text : note->second)
                    paragraphs(text);
        }
        m_out.finish();
    }

private:
    // For at = 100 and length 20, the data is [108, 128); a record running past the stream throws.
    Header header(uint64_t at) const
    {
        if (!fits(m_doc.size(), at, 8))
            damaged();
        const uint16_t first = u16(m_doc, at);
        const uint32_t length = u32(m_doc, at + 4);
        if (!fits(m_doc.size(), at + 8, length))
            damaged();
        return {uint16_t(first >> 4), uint16_t(first & 0xF), u16(m_doc, at + 2), at + 8, at + 8 + length};
    }

    // Fewer than 8 bytes left at the end of the parent are ignored; a child running past its
    // parent throws.
    std::vector<Header> children(const Header &parent)
    {
        std::vector<Header> result;
        for (uint64_t at = parent.begin; at + 8 <= parent.end;) {
            if (m_budget-- == 0)
                damaged();
            const Header h = header(at);
            if (h.end > parent.end)
                damaged();
            result.push_back(h);
            at = h.end;
        }
        return result;
    }

    // Follows the chain of saves from the newest back; the newest place of each object wins.
    // Returns the persist id of the document container.
    uint32_t readPersistDirectories(uint32_t offset)
    {
        std::set<uint32_t> seen;
        uint32_t documentId = 0;
        bool newest = true;
        // A revisited offset ends the walk quietly, so an edit chain that loops is read once.
        while (seen.insert(offset).second) {
            const Header edit = header(offset);
            // At least 28 bytes are needed; this reads the words at offsets 8, 12 and 16.
            if (edit.type != UserEditAtom || edit.end - edit.begin < 28)
                damaged();
            const std::string_view data = m_doc.substr(edit.begin, edit.end - edit.begin);
            // Only the newest edit names the document container.
            if (newest) {
                documentId = u32(data, 16);
                // Only encrypted presentations name an encryption session.
                if (data.size() >= 32)
                    throw NotReadable("encrypted");
                newest = false;
            }
            // Newer directories are read first and emplace keeps a key already present, so an
            // older edit never replaces a newer offset.
            readPersistDirectory(u32(data, 12));
            // The previous edit's offset; zero ends the chain.
            offset = u32(data, 8);
            if (offset == 0)
                break;
        }
        return documentId;
    }

    void readPersistDirectory(uint32_t offset)
    {
        const Header directory = header(offset);
        if (directory.type != PersistDirectoryAtom)
            damaged();
        const std::string_view data = m_doc.substr(directory.begin, directory.end - directory.begin);
        for (uint64_t at = 0; at + 4 <= data.size();) {
            const uint32_t entry = u32(data, at);
            // For entry 0x00300005 the ids are 5, 6 and 7, their offsets in the three words that
            // follow.
            const uint32_t first = entry & 0xFFFFF;
            const uint32_t count = entry >> 20;
            at += 4;
            // A count running past the atom's data makes u32 throw.
            for (uint32_t i = 0; i < count; ++i, at += 4)
                m_persist.emplace(first + i, u32(data, at));
        }
    }

    // An unknown id, or an offset holding a record of another type, gives nothing; an offset
    // outside the stream still throws.
    std::optional<Header> tryPersistRecord(uint32_t id, uint16_t type)
    {
        const auto found = m_persist.find(id);
        if (found == m_persist.end())
            return std::nullopt;
        const Header h = header(found->second);
        if (h.type != type)
            return std::nullopt;
        return h;
    }

    Header persistRecord(uint32_t id, uint16_t type)
    {
        const auto h = tryPersistRecord(id, type);
        if (!h)
            damaged();
        return *h;
    }

    // A list of slides or notes: each page's persist atom, followed by the text kept for it.
    std::vector<Page> pages(const Header &list)
    {
        std::vector<Page> result;
        // Text atoms before the first persist atom belong to no page and are dropped.
        for (const Header &child : children(list)) {
            if (child.type == SlidePersistAtom) {
                result.push_back({u32(m_doc, child.begin), u32(m_doc, child.begin + 12), {}});
            } else if (!result.empty() && (child.type == TextCharsAtom || child.type == TextBytesAtom)) {
                result.back().texts.push_back(atomText(child));
            }
        }
        return result;
    }

    // Notes pages name the slide they belong to; their text is in the list and in their drawing.
    std::map<uint32_t, std::vector<std::string>> notesTexts(const std::vector<Page> &notes)
    {
        std::map<uint32_t, std::vector<std::string>> result;
        for (const Page &page : notes) {
            // Notes pages without a container or without a NotesAtom are skipped; with several
            // NotesAtoms the last one wins.
            const auto container = tryPersistRecord(page.persistId, NotesContainer);
            if (!container)
                continue;
            std::optional<uint32_t> slideId;
            for (const Header &child : children(*container))
                if (child.type == NotesAtom && child.end - child.begin >= 4)
                    slideId = u32(m_doc, child.begin);
            if (!slideId)
                continue;
            // Several notes pages naming the same slide have their texts joined under that slide.
            std::vector<std::string> &texts = result[*slideId];
            texts.insert(texts.end(), page.texts.begin(), page.texts.end());
            // The drawing's text follows the list's text.
            collectTexts(*container, 0, texts);
        }
        return result;
    }

    void collectTexts(const Header &parent, int depth, std::vector<std::string> &texts)
    {
        for (const Header &child : children(parent)) {
            // Containers are opened only down to depth 32, so text nested deeper is left out.
            if (child.container() && depth < 32)
                collectTexts(child, depth + 1, texts);
            else if (child.type == TextCharsAtom || child.type == TextBytesAtom)
                texts.push_back(atomText(child));
        }
    }

    void drawingTexts(const Header &slide, int depth)
    {
        std::vector<std::string> texts;
        collectTexts(slide, depth, texts);
        for (const std::string &text : texts)
            paragraphs(text);
    }

    // 16-bit characters, or 8-bit ones that are the low half of 16-bit characters.
    std::string atomText(const Header &atom) const
    {
        std::string text;
        const std::string_view data = m_doc.substr(atom.begin, atom.end - atom.begin);
        if (atom.type == TextBytesAtom) {
            // Each byte becomes the character of that value: 0xE9 becomes U+00E9, two bytes of
            // UTF-8.
            for (const char c : data)
                appendUtf8(text, uint8_t(c));
            return text;
        }
        Utf16Decoder utf16;
        // A trailing odd byte is ignored; a character is appended only when put returns true.
        for (size_t at = 0; at + 2 <= data.size(); at += 2) {
            char32_t c;
            if (utf16.put(u16(data, at), c))
                appendUtf8(text, c);
        }
        return text;
    }

    // Carriage returns end paragraphs, vertical tabs are line breaks inside one.
    void paragraphs(const std::string &text)
    {
        // Other control characters below 0x20 are dropped; UTF-8 bytes from 0x80 up pass one at a
        // time.
        for (const char c : text) {
            if (c == '\r')
                m_out.endParagraph();
            else if (c == '\v' || c == '\t' || c == '\n')
                m_out.put(U' ');
            else if (uint8_t(c) >= 0x20)
                m_out.put(std::string_view(&c, 1));
        }
        // Closes the text after the last carriage return: "A\rB" gives paragraphs A and B.
        m_out.endParagraph();
    }

    std::string_view m_doc;
    ParagraphWriter &m_out;
    std::map<uint32_t, uint32_t> m_persist; // persist id -> stream offset
    size_t m_budget; // records left to look at: every container is read a bounded number of times
};

} // namespace

void readPresentation(const CompoundFile &file, TextSink &sink)
{
    // A stream of that name marks the presentation as encrypted.
    if (file.has("EncryptedSummary"))
        throw NotReadable("encrypted");
    // A Current User stream shorter than 20 bytes makes u32 throw as damaged.
    const std::string user = file.stream("Current User");
    if (u32(user, 12) == encryptedToken)
        throw NotReadable("encrypted");
    // The offset of the newest UserEditAtom in the PowerPoint Document stream.
    const uint32_t currentEdit = u32(user, 16);
    const std::string document = file.stream("PowerPoint Document");
    ParagraphWriter out(sink);
    PresentationText(document, out).read(currentEdit);
}

} // namespace legacy
