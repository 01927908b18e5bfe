#include "rtfreader.h"

#include "bytestream.h"
#include "codepage.h"
#include "textencoding.h"
#include "contentcore/extractlimits.h"
#include "notreadable.h"
#include "contentcore/textsink.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

// Destinations whose content is not text of the document.
bool isSkippedDestination(const std::string &word)
{
    // Matched only against the first control word of a group (see apply).
    static const char *const skipped[] = {
        "fonttbl",   "colortbl",  "stylesheet", "info",     "pict",         "objdata",
        "objclass",  "themedata", "datastore",  "xmlnstbl", "listtable",    "listoverridetable",
        "revtbl",    "rsidtbl",   "generator",  "fldinst",  "latentstyles", "colorschememapping",
        "filetbl",   "pgdsctbl",  "bkmkstart",  "bkmkend",  "nonshppict",   "shpinst",
        "atnauthor", "atnid",     "atndate",    "atnref"};
    for (const char *s : skipped) {
        if (word == s)
            return true;
    }
    return false;
}

// Destinations marked ignorable ("\*") that still hold text of the document.
bool isReadStarDestination(const std::string &word)
{
    // Any other destination after "\*" is skipped.
    return word == "footnote" || word == "annotation" || word == "shptxt";
}

class RtfReader {
public:
    RtfReader(ByteStream &bytes, TextSink &sink)
        : m_bytes(bytes)
        , m_sink(sink)
        , m_decoder(std::make_unique<CodePageDecoder>(1252))
    {
        // A bottom group that closeGroup never pops, so a surplus '}' cannot empty the stack.
        m_groups.push_back({});
    }

    void read()
    {
        // Line breaks in the source are not text; RTF marks breaks with control words.
        for (int c = m_bytes.next(); c >= 0 && !m_sink.done(); c = m_bytes.next()) {
            switch (c) {
            case '{': openGroup(); break;
            case '}': closeGroup(); break;
            case '\\': controlWord(); break;
            case '\r':
            case '\n': break;
            default: byte(char(c));
            }
        }
        flushBytes();
        flush();
        m_sink.endParagraph();
    }

private:
    struct Group {
        bool skipped = false;
        bool deleted = false;
        int unicodeSkip = 1; // characters standing in for each \u character
    };

    Group &group() { return m_groups.back(); }
    bool writing() const { return !m_groups.back().skipped && !m_groups.back().deleted; }

    void openGroup()
    {
        // Throws before pushing, so the stack holds at most one group more than the limit.
        if (m_groups.size() > size_t(extractlimits::XmlDepth))
            throw NotReadable("nested too deeply");
        // Gathered bytes are decoded before the group changes.
        flushBytes();
        // A new group starts from its parent's state, so a skipped destination skips all the
        // groups nested in it.
        m_groups.push_back(m_groups.back());
        m_groupStart = true;
        m_pendingSkip = 0;
    }

    void closeGroup()
    {
        flushBytes();
        if (m_groups.size() > 1)
            m_groups.pop_back();
        m_pendingSkip = 0;
    }

    void controlWord()
    {
        // Taken before any byte is read, so only the first word of a group can name a destination.
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        const int c = m_bytes.next();
        if (c < 0)
            return;
        if (!std::isalpha(c)) {
            controlSymbol(char(c), groupStart);
            return;
        }
        std::string word(1, char(c));
        int d = m_bytes.next();
        // Letters past the 32nd are put back and read as text.
        while (d >= 0 && std::isalpha(d) && word.size() < 32) {
            word.push_back(char(d));
            d = m_bytes.next();
        }
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (d == '-') {
            negative = true;
            d = m_bytes.next();
        }
        for (int digits = 0; d >= 0 && std::isdigit(d) && digits < 10; ++digits) {
            hasParameter = true;
            parameter = parameter * 10 + (d - '0');
            d = m_bytes.next();
        }
        if (negative)
            parameter = -parameter;
        // A space ends the word and is consumed; any other byte is put back to be read next.
        if (d >= 0 && d != ' ')
            m_bytes.unget();
        // A word without a parameter gets 1, so a bare "\deleted" turns deletion on.
        apply(word, hasParameter ? parameter : 1, hasParameter, groupStart);
    }

    void controlSymbol(char c, bool groupStart)
    {
        switch (c) {
        case '*':
            // "\*" counts only at a group's start, and it keeps the start so that the word after
            // it is still the group's first.
            m_starGroup = groupStart;
            m_groupStart = groupStart; // the destination's word follows
            break;
        case '\'': {
            const int hi = m_bytes.next();
            const int lo = m_bytes.next();
            if (hi < 0 || lo < 0)
                return;
            const char hex[3] = {char(hi), char(lo), 0};
            // "\'e9" gives byte 0xE9, decoded later with the other gathered bytes.
            byte(char(std::strtol(hex, nullptr, 16)));
            break;
        }
        case '~': characters("\u00A0"); break;
        case '_': characters("-"); break;
        case '{':
        case '}':
        // Escaped braces and backslash are text bytes.
        case '\\': byte(c); break;
        default: // "\-" (optional hyphen) and others: nothing to read
            break;
        }
    }

    void apply(const std::string &word, long parameter, bool hasParameter, bool groupStart)
    {
        // m_starGroup is cleared here, so a "\*" applies to one word only.
        if (groupStart) {
            const bool star = m_starGroup;
            m_starGroup = false;
            if (isSkippedDestination(word) || (star && !isReadStarDestination(word))) {
                group().skipped = true;
                return;
            }
        }
        if (word == "bin") {
            skipBinary(hasParameter ? parameter : 0);
        } else if (word == "u") {
            unicodeCharacter(parameter);
        } else if (m_pendingSkip > 0) {
            --m_pendingSkip; // a control word standing in for the \u character before it
        } else if (word == "uc") {
            // A negative count becomes 0.
            group().unicodeSkip = int(std::max(0L, parameter));
        } else if (word == "ansicpg") {
            // Bytes gathered so far are decoded with the old code page before it is replaced.
            flushBytes();
            m_decoder = std::make_unique<CodePageDecoder>(int(parameter));
        } else if (word == "par" || word == "cell" || word == "row" || word == "sect" || word == "page"
                   || word == "nestcell" || word == "nestrow") {
            endParagraph();
        } else if (word == "line" || word == "tab" || word == "emspace" || word == "enspace" || word == "qmspace") {
            characters(" ");
        } else if (word == "deleted") {
            group().deleted = parameter != 0;
        } else if (word == "plain") {
            group().deleted = false;
        } else if (word == "emdash") {
            characters("—");
        } else if (word == "endash") {
            characters("–");
        } else if (word == "lquote") {
            characters("‘");
        } else if (word == "rquote") {
            characters("’");
        } else if (word == "ldblquote") {
            characters("“");
        } else if (word == "rdblquote") {
            characters("”");
        } else if (word == "bullet") {
            characters("•");
        }
    }

    void unicodeCharacter(long parameter)
    {
        flushBytes();
        // Negative parameters stand for values above 32767: -3913 + 65536 gives 61623.
        char32_t c = char32_t(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF;
        m_pendingSkip = group().unicodeSkip;
        // A high surrogate waits for its low half; a low half with none waiting is dropped.
        if (c >= 0xD800 && c <= 0xDBFF) {
            m_highSurrogate = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (!m_highSurrogate)
                return;
            c = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (c - 0xDC00);
        }
        m_highSurrogate = 0;
        if (writing())
            appendUtf8(m_text, c);
    }

    void skipBinary(long count)
    {
        // The count of raw bytes after \bin is passed over unread as RTF; the loop stops early at
        // the end of the stream.
        for (long i = 0; i < count && m_bytes.next() >= 0; ++i) { }
    }

    // A byte of text in the document's code page; gathered, so multi-byte code pages decode whole.
    void byte(char c)
    {
        // Text ends the group's start, so a later control word is not taken as a destination.
        m_groupStart = false;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (writing())
            m_bytesPending.push_back(c);
    }

    void characters(const char *utf8)
    {
        flushBytes();
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (writing())
            m_text.append(utf8);
    }

    void flushBytes()
    {
        if (m_bytesPending.empty())
            return;
        m_decoder->append(m_bytesPending, m_text);
        m_bytesPending.clear();
        // Long runs without a paragraph end go out in pieces of about 64 KiB.
        if (m_text.size() > 64 * 1024)
            flush();
    }

    void flush()
    {
        if (!m_text.empty())
            m_sink.text(m_text);
        m_text.clear();
    }

    void endParagraph()
    {
        // Text goes out before the paragraph ends, so it lands in the paragraph it belongs to.
        flushBytes();
        flush();
        m_sink.endParagraph();
    }

    ByteStream &m_bytes;
    TextSink &m_sink;
    std::unique_ptr<CodePageDecoder> m_decoder;
    std::vector<Group> m_groups;
    std::string m_bytesPending;
    std::string m_text;
    int m_pendingSkip = 0;
    char32_t m_highSurrogate = 0;
    // m_groupStart is set by '{' and cleared by text or a control word; m_starGroup marks a "\*"
    // seen at a group's start.
    bool m_groupStart = false;
    bool m_starGroup = false;
};

} // namespace

void readRtf(ByteStream &bytes, TextSink &sink)
{
    RtfReader(bytes, sink).read();
}
