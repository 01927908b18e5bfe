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
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    flush();
}

} // namespace

void listFeedback(Database &db, std::ostream &out)
{
    Statement select(db, "SELECT id, time, appname, version, email, text FROM feedback ORDER BY id");
    while (select.step()) {
        out << '#' << select.integer(0) << "  " << printable(select.text(1)) << "  " << printable(select.text(2))
            << "  " << printable(select.text(3)) << "  " << (select.isNull(4) ? "-" : printable(select.text(4)))
            << '\n';
        writeIndented(select.text(5), out);
    }
}

long long feedbackCount(Database &db)
{
    Statement count(db, "SELECT COUNT(*) FROM feedback");
    return count.step() ? count.integer(0) : 0;
}

void checkCounts(Database &db, std::ostream &out)
{
    Statement select(db, "SELECT version, COUNT(*) AS n FROM checks GROUP BY version ORDER BY n DESC, version");
    long long total = 0;
    while (select.step()) {
        const std::string version = select.text(0);
        out << (version.empty() ? "(none)" : printable(version)) << '\t' << select.integer(1) << '\n';
        total += select.integer(1);
    }
    out << "total\t" << total << '\n';
}
