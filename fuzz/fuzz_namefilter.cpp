// The name filter on an arbitrary typed text and names. The input's first line is a typed text, the
// second what is typed after it, the other lines file names. The filter's rows must be exactly the
// names every word matches, the text typed on (which the filter applies to the rows shown before,
// where the new words only narrow the old ones) must give what a fresh filter gives, and narrowing
// words must keep no row the wider ones hid.
#include "fuzzfiles.h"
#include "search/filterwords.h"
#include "search/namefilter.h"

#include <algorithm>

namespace {

bool matchesAll(const std::vector<FilterWord> &words, std::string_view name)
{
    // The rows here have no sizes or dates, so a size or date term matches none of them.
    return std::all_of(words.begin(), words.end(), [&](const FilterWord &word) {
        return word.isTerm() ? termMatches(word, RowFacts()) : wordMatches(word, name);
    });
}

void checkWords(const std::vector<FilterWord> &words)
{
    for (const FilterWord &word : words) {
        FUZZ_CHECK(!word.folded.empty());
        const bool hasWildcard = word.folded.find_first_of("*?") != std::string::npos;
        FUZZ_CHECK(word.wildcard == hasWildcard);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList lines = QString::fromUtf8(inputBytes(data, size)).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return 0;
    const QString typed = lines.takeFirst();
    const QString typedOn = typed + lines.takeFirst();
    const QStringList &names = lines;

    const std::vector<FilterWord> words = parseFilterWords(typed);
    const std::vector<FilterWord> moreWords = parseFilterWords(typedOn);
    checkWords(words);
    checkWords(moreWords);

    NameFilter filter;
    filter.prepare(names);
    const NameFilter::Rows shown = filter.apply(typed);
    NameFilter::Rows expected;
    for (qsizetype row = 0; row < names.size(); ++row)
        if (matchesAll(words, filter.foldedName(row)))
            expected.push_back(uint32_t(row));
    FUZZ_CHECK(shown == expected);

    const NameFilter::Rows shownOn = filter.apply(typedOn);
    NameFilter fresh;
    fresh.prepare(names);
    FUZZ_CHECK(fresh.apply(typedOn) == shownOn);
    if (wordsNarrow(moreWords, words))
        FUZZ_CHECK(std::includes(shown.begin(), shown.end(), shownOn.begin(), shownOn.end()));

    // A pattern of stars only keeps every name.
    for (const FilterWord &word : words)
        if (word.anything)
            for (qsizetype row = 0; row < names.size(); ++row)
                FUZZ_CHECK(wordMatches(word, filter.foldedName(row)));
    return 0;
}
