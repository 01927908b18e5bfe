// The cost of the accent folding against the case folding alone, on the text of real documents:
// `orvendale_foldbench FILE... [--rounds N]` folds each file's paragraphs (its lines) as the content
// matcher does before comparing, in three ways, and matches a word through the whole matcher:
//   before   full case folding only (the matcher's folding until accents were folded; copied here)
//   dropped  canonical decomposition, case folding, accents dropped (a word typed without accents)
//   kept     the same with accents kept (a word typed with them, or Match Accents Exactly)
// and prints each one's megabytes per second as the median of three runs of N rounds, with its ratio
// to "before". Each file is also folded once decomposed (NFD, as some PDFs write accents).
#include "contentcore/accentfold.h"
#include "contentcore/casefold.h"
#include "contentcore/contentquery.h"
#include "contentcore/utf8.h"
#include "contentcore/wordmatcher.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x2028
           || c == 0x2029 || c == 0x3000;
}

// The matcher's folding before accents: ASCII on the spot, every other code point case folded.
void foldBefore(std::string_view text, std::string &out)
{
    bool lastBlank = false;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && byte > ' ') {
            out.push_back(byte >= 'A' && byte <= 'Z' ? char(byte + ('a' - 'A')) : char(byte));
            lastBlank = false;
            ++i;
            continue;
        }
        if (byte == ' ') {
            ++i;
            if (!lastBlank)
                out.push_back(' ');
            lastBlank = true;
            continue;
        }
        const char32_t c = decodeUtf8(text, i);
        if (isBlank(c)) {
            if (!lastBlank)
                out.push_back(' ');
            lastBlank = true;
        } else {
            appendCaseFolded(c, out);
            lastBlank = false;
        }
    }
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string decomposed(const std::string &text)
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(error);
    std::string out;
    nfd->normalize(icu::UnicodeString::fromUTF8(text), error).toUTF8String(out);
    return out;
}

// Median of three runs of `rounds` passes over the lines, in megabytes per second.
double megabytesPerSecond(const std::vector<std::string> &lines, int rounds,
                          const std::function<void(const std::string &)> &fold)
{
    size_t bytes = 0;
    for (const std::string &line : lines)
        bytes += line.size() + 1;
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const std::string &line : lines)
                fold(line);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(double(bytes) * rounds / seconds / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[1];
}

void measure(const char *name, const std::vector<std::string> &lines, int rounds)
{
    std::string out;
    const double before = megabytesPerSecond(lines, rounds, [&](const std::string &l) {
        out.clear();
        foldBefore(l, out);
    });
    const double dropped = megabytesPerSecond(lines, rounds,
                                              [&](const std::string &l) { WordMatcher::foldInto(l, out); });
    const double kept = megabytesPerSecond(
        lines, rounds, [&](const std::string &l) { out = WordMatcher::foldForMatching(l, Accents::Kept); });
    const auto matcherRate = [&](const char *query) {
        WordMatcher matcher(parseContentQuery(query).terms);
        return megabytesPerSecond(lines, rounds, [&](const std::string &l) {
            matcher.text(l);
            matcher.endParagraph();
        });
    };
    const double plainWord = matcherRate("quilmarsh");
    const double accentedWord = matcherRate("quilmärsh");
    std::printf("%-28s before %7.1f MB/s | dropped %7.1f (%.2fx time) | kept %7.1f (%.2fx) | matcher: plain word "
                "%7.1f, accented word %7.1f\n",
                name, before, dropped, before / dropped, kept, before / kept, plainWord, accentedWord);
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: orvendale_foldbench FILE... [--rounds N]\n");
        return 2;
    }
    prepareMatchFolding();
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string name = file.substr(file.find_last_of('/') + 1);
        measure(name.c_str(), linesOf(text.str()), rounds);
        measure((name + " (NFD)").c_str(), linesOf(decomposed(text.str())), rounds);
    }
    return 0;
}
