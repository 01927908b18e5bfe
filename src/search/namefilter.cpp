#include "search/namefilter.h"
#include "search/namefolding.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

// Below this many rows per part a second thread costs more than it saves.
constexpr size_t MinRowsPerPart = 16384;

size_t partCount(size_t rows)
{
    const size_t cores = size_t(std::max(1, QThread::idealThreadCount()));
    return std::clamp<size_t>(rows / MinRowsPerPart, 1, cores);
}

// Runs work(part, begin, end) over [0, count) cut into parts, one part on this thread and the others
// on threads of their own, and returns the parts' results in order.
template <typename Result, typename Work> std::vector<Result> inParts(size_t count, Work work)
{
    const size_t parts = partCount(count);
    std::vector<Result> results(parts);
    std::vector<std::future<void>> others;
    for (size_t part = 1; part < parts; ++part)
        others.push_back(std::async(
            std::launch::async, [&, part] { work(results[part], count * part / parts, count * (part + 1) / parts); }));
    work(results[0], 0, count / parts);
    for (auto &other : others)
        other.get(); // passes on an exception of that part
    return results;
}

NameFilter::Rows joined(std::vector<NameFilter::Rows> parts)
{
    if (parts.size() == 1)
        return std::move(parts.front());
    size_t total = 0;
    for (const auto &part : parts)
        total += part.size();
    NameFilter::Rows rows;
    rows.reserve(total);
    for (const auto &part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The word whose required text a scan looks for through the whole buffer at once: the longest, as it
// is the rarest. Null when no word requires any text.
const FilterWord *searchWord(const std::vector<FilterWord> &words)
{
    const FilterWord *best = nullptr;
    for (const FilterWord &word : words)
        if (!word.required.empty() && (!best || word.required.size() > best->required.size()))
            best = &word;
    return best;
}

bool matchesEveryName(const std::vector<FilterWord> &words)
{
    return std::all_of(words.begin(), words.end(), [](const FilterWord &word) { return word.anything; });
}

struct FoldedPart {
    std::string text;
    std::vector<uint32_t> lengths; // of each name with its '\0'
};

} // namespace

QStringView fileNamePart(QStringView path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void NameFilter::clear()
{
    m_blocks.clear();
    m_rows = 0;
    m_words.clear();
    m_coveredRows = 0;
    m_shown.clear();
}

void NameFilter::prepare(const QStringList &names)
{
    prepare(names, {});
}

void NameFilter::prepare(const QStringList &names, const std::vector<RowFacts> &facts)
{
    clear();
    append(names, facts);
    squeeze();
}

void NameFilter::append(const QStringList &names, const std::vector<RowFacts> &facts)
{
    FactsAt factsAt;
    if (!facts.empty())
        factsAt = [&facts](qsizetype i) { return facts.at(size_t(i)); };
    append(
        names.size(), [&names](qsizetype i, std::string &out) { appendCaseFoldedUtf8(names.at(i), out); }, factsAt);
}

void NameFilter::append(qsizetype count, const FoldNameAt &foldNameAt, const FactsAt &factsAt)
{
    if (count <= 0)
        return;
    if (uint64_t(m_rows) + uint64_t(count) > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many rows for the name filter");
    // Folding is the costly part: done in parallel, each part into a buffer of its own.
    const auto parts = inParts<FoldedPart>(size_t(count), [&](FoldedPart &part, size_t begin, size_t end) {
        part.lengths.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            const size_t before = part.text.size();
            foldNameAt(qsizetype(i), part.text);
            part.text.push_back('\0');
            part.lengths.push_back(
                uint32_t(std::min<size_t>(part.text.size() - before, std::numeric_limits<uint32_t>::max())));
        }
    });
    qsizetype first = 0;
    for (const FoldedPart &part : parts) {
        appendFolded(part.text, part.lengths, factsAt, first);
        first += qsizetype(part.lengths.size());
    }
}

// The rows of folded (names with their '\0', of the given lengths) join; factsAt(firstIndex + i) is
// the size and time of the i-th.
void NameFilter::appendFolded(const std::string &folded, const std::vector<uint32_t> &lengths, const FactsAt &factsAt,
                              qsizetype firstIndex)
{
    size_t position = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const uint32_t length = lengths[i];
        if (m_rows % BlockRows == 0)
            startBlock();
        Block &block = m_blocks.back();
        if (block.names.size() + length > std::numeric_limits<uint32_t>::max())
            throw std::length_error("names too long for the name filter");
        if (factsAt)
            appendFacts(block, factsAt(firstIndex + qsizetype(i)));
        else if (!block.facts.empty())
            block.facts.emplace_back();
        block.starts.push_back(uint32_t(block.names.size()));
        block.names.append(folded, position, length);
        ++m_rows;
        position += length;
    }
}

// Called before the row's start is added. A block whose rows have no sizes or times keeps no room
// for them; the first row that has them gives every earlier row of its block unknown ones.
void NameFilter::appendFacts(Block &block, const RowFacts &facts)
{
    const bool known = facts.size != RowFacts::kUnknown || facts.mtime != RowFacts::kUnknown;
    if (block.facts.empty()) {
        if (!known)
            return;
        block.facts.reserve(BlockRows);
        block.facts.resize(block.starts.size());
    }
    block.facts.push_back(facts);
}

// A block is given the room the last full one took, and a little more: while a search adds rows it
// rarely grows (a copy of the names so far each time), and it keeps its room when it is full unless
// that leaves much unused.
void NameFilter::startBlock()
{
    std::size_t room = 0;
    if (!m_blocks.empty()) {
        std::string &full = m_blocks.back().names;
        if (full.capacity() - full.size() > full.size() / 8)
            full.shrink_to_fit();
        room = full.size() + full.size() / 16;
    }
    Block &block = m_blocks.emplace_back();
    block.names.reserve(room);
    block.starts.reserve(BlockRows);
}

void NameFilter::squeeze()
{
    if (!m_blocks.empty()) {
        m_blocks.back().names.shrink_to_fit();
        m_blocks.back().starts.shrink_to_fit();
        m_blocks.back().facts.shrink_to_fit();
    }
    m_blocks.shrink_to_fit();
}

std::string_view NameFilter::foldedName(qsizetype row) const
{
    const size_t start = rowStart(size_t(row));
    return std::string_view(m_blocks[size_t(row) >> BlockShift].names.data() + start, rowEnd(size_t(row)) - start - 1);
}

bool NameFilter::rowMatches(uint32_t row, const std::vector<FilterWord> &words, const FilterWord *skip) const
{
    // The terms first: comparing two numbers is cheaper than looking through a name.
    bool names = false;
    for (const FilterWord &word : words) {
        if (!word.isTerm())
            names = true;
        else if (!termMatches(word, facts(row)))
            return false;
    }
    if (!names)
        return true;
    const std::string_view name = foldedName(row);
    for (const FilterWord &word : words)
        if (!word.isTerm() && &word != skip && !(word.anything || wordMatches(word, name)))
            return false;
    return true;
}

void NameFilter::scanRows(uint32_t first, uint32_t end, const std::vector<FilterWord> &words, Rows &out) const
{
    while (first < end) {
        const uint32_t blockEnd = std::min<uint32_t>(end, uint32_t((first / BlockRows + 1) * BlockRows));
        scanBlock(first, blockEnd, words, out);
        first = blockEnd;
    }
}

void NameFilter::scanBlock(uint32_t first, uint32_t end, const std::vector<FilterWord> &words, Rows &out) const
{
    const FilterWord *word = searchWord(words);
    if (!word) {
        for (uint32_t row = first; row < end; ++row)
            if (rowMatches(row, words, nullptr))
                out.push_back(row);
        return;
    }
    // One search through the block finds the next row holding the required text, skipping the rows
    // without it at memmem's speed; a hit cannot cross into the next name as words hold no '\0'.
    const char *text = m_blocks[first >> BlockShift].names.data();
    const size_t limit = rowEnd(end - 1);
    size_t position = rowStart(first);
    uint32_t row = first;
    while (position < limit) {
        const void *hit = memmem(text + position, limit - position, word->required.data(), word->required.size());
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const char *>(hit) - text);
        while (rowEnd(row) <= at)
            ++row;
        if (rowMatches(row, words, word->wildcard ? nullptr : word))
            out.push_back(row);
        position = rowEnd(row++);
    }
}

void NameFilter::checkRows(const uint32_t *rows, size_t count, const std::vector<FilterWord> &words, Rows &out) const
{
    for (size_t i = 0; i < count; ++i)
        if (rowMatches(rows[i], words, nullptr))
            out.push_back(rows[i]);
}

NameFilter::Rows NameFilter::matchingRows(const std::vector<FilterWord> &words, uint32_t first, uint32_t end) const
{
    if (matchesEveryName(words)) {
        Rows rows(end - first);
        std::iota(rows.begin(), rows.end(), first);
        return rows;
    }
    return scanAll(first, end, words);
}

size_t NameFilter::markMatching(const std::vector<FilterWord> &words, uint32_t first, uint32_t end,
                                uint8_t *marks) const
{
    if (matchesEveryName(words)) {
        std::memset(marks + first, 1, end - first);
        return end - first;
    }
    // Each part marks its own rows: the parts write to separate bytes.
    const std::vector<size_t> counts = inParts<size_t>(end - first, [&](size_t &count, size_t begin, size_t stop) {
        Rows rows;
        scanRows(first + uint32_t(begin), first + uint32_t(stop), words, rows);
        for (const uint32_t row : rows)
            marks[row] = 1;
        count = rows.size();
    });
    return std::accumulate(counts.begin(), counts.end(), size_t(0));
}

NameFilter::Rows NameFilter::matchingAmong(const uint32_t *rows, size_t count,
                                           const std::vector<FilterWord> &words) const
{
    if (matchesEveryName(words))
        return Rows(rows, rows + count);
    return joined(inParts<Rows>(
        count, [&](Rows &out, size_t begin, size_t stop) { checkRows(rows + begin, stop - begin, words, out); }));
}

void NameFilter::keepRows(const std::vector<uint32_t> &rows)
{
    std::string folded;
    std::vector<uint32_t> lengths;
    std::vector<RowFacts> kept;
    lengths.reserve(rows.size());
    kept.reserve(rows.size());
    for (const uint32_t row : rows) {
        const size_t start = rowStart(row);
        const size_t length = rowEnd(row) - start; // with its '\0'
        folded.append(m_blocks[row >> BlockShift].names.data() + start, length);
        lengths.push_back(uint32_t(length));
        kept.push_back(facts(row));
    }
    clear();
    appendFolded(
        folded, lengths, [&kept](qsizetype i) { return kept[size_t(i)]; }, 0);
    squeeze();
}

NameFilter::Rows NameFilter::scanAll(uint32_t first, uint32_t end, const std::vector<FilterWord> &words) const
{
    return joined(inParts<Rows>(end - first, [&](Rows &out, size_t begin, size_t stop) {
        scanRows(first + uint32_t(begin), first + uint32_t(stop), words, out);
    }));
}

NameFilter::Rows NameFilter::checkAll(const Rows &rows, const std::vector<FilterWord> &words) const
{
    return matchingAmong(rows.data(), rows.size(), words);
}

const NameFilter::Rows &NameFilter::apply(const QString &text)
{
    std::vector<FilterWord> words = parseFilterWords(text);
    const uint32_t rows = m_rows;
    if (words.empty() || matchesEveryName(words)) {
        m_words = std::move(words);
        m_shown.resize(rows);
        std::iota(m_shown.begin(), m_shown.end(), 0u);
        m_coveredRows = rows;
        return m_shown;
    }
    const bool sameWords = !m_words.empty() && words == m_words;
    const bool narrower = !m_words.empty() && wordsNarrow(words, m_words);
    if (sameWords) {
        // Only the rows that arrived since need a look.
    } else if (narrower) {
        m_shown = checkAll(m_shown, words);
    } else {
        m_shown.clear();
        m_coveredRows = 0;
    }
    if (m_coveredRows < rows) {
        Rows added = scanAll(m_coveredRows, rows, words);
        m_shown.insert(m_shown.end(), added.begin(), added.end());
    }
    m_words = std::move(words);
    m_coveredRows = rows;
    return m_shown;
}

size_t NameFilter::memoryBytes() const
{
    size_t words = 0;
    for (const FilterWord &word : m_words)
        words += sizeof word + word.folded.capacity();
    size_t names = m_blocks.capacity() * sizeof(Block);
    for (const Block &block : m_blocks)
        names += block.names.capacity() + block.starts.capacity() * sizeof(uint32_t)
                 + block.facts.capacity() * sizeof(RowFacts);
    return sizeof *this + names + m_shown.capacity() * sizeof(uint32_t) + words;
}
