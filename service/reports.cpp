/*
 * Writes the operator's reports: each stored feedback as a heading line with its text indented
 * below, and the check counts per version with a total. Every stored string passes through
 * printable before it is written.
 */
#include "reports.h"

#include "server.h"

namespace {

// A stored text shown as indented lines; CR LF, CR and LF all end a line.
void writeIndented(const std::string &text, std::ostream &out)
{
    std::string line;
    auto flush = [&] {
        out << "    " << printable(line) << '\n';
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            flush();
            // A CR directly followed by LF ends one line, not two: "a\r\nb" gives two lines, while
            // "a\r\rb" gives three with an empty middle one.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    // The last line is always written, so an empty text still gives one indented line and a text
    // ending in a break adds an empty one.
    flush();
}

} // namespace

void listFeedback(Storage &storage, std::ostream &out)
{
    storage.eachFeedback([&out](const StoredFeedback &f) {
        out << '#' << f.id << "  " << printable(f.time) << "  " << printable(f.appname) << "  " << printable(f.version)
            << "  " << (f.email ? printable(*f.email) : "-") << '\n';
        writeIndented(f.text, out);
    });
}

void checkCounts(Storage &storage, std::ostream &out)
{
    long long total = 0;
    for (const auto &[version, count] : storage.checkCounts()) {
        out << (version.empty() ? "(none)" : printable(version)) << '\t' << count << '\n';
        total += count;
    }
    out << "total\t" << total << '\n';
}
