#include "content/contentrows.h"

ContentRows::ContentRows(ContentSearch *search, QObject *parent)
    : RowSieve(parent)
    , m_search(search)
    , m_tally(std::make_unique<ContentTally>(true))
{
    connect(m_search, &ContentSearch::answered, this, &ContentRows::takeAnswers);
    connect(m_search, &ContentSearch::finished, this, [this](bool interrupted) {
        m_waiting.clear();
        endCounts();
        emit finished(interrupted);
    });
}

void ContentRows::start(const ContentQuery &query, bool everyFile)
{
    m_search->stop();
    m_waiting.clear();
    m_counting.clear();
    m_added = 0;
    m_read = 0;
    m_tally = std::make_unique<ContentTally>(everyFile);
    m_search->start(query);
}

void ContentRows::add(const QList<ResultRow> &rows)
{
    QList<ContentDocument> documents;
    documents.reserve(rows.size());
    for (const ResultRow &row : rows) {
        const quint64 id = m_nextId++;
        documents.append({id, row.pathBytes()});
        m_waiting.emplace(id, row);
    }
    m_added += rows.size();
    m_search->add(documents);
}

void ContentRows::walkEnded()
{
    m_search->finishAdding();
}

void ContentRows::stop()
{
    m_search->stop();
}

// Until the walk hands over its first document there is nothing to count: "0 of 0" would read as
// a search of nothing.
QString ContentRows::progressText() const
{
    return m_added > 0 ? readingProgressText(m_read, m_added) : QString();
}

static_assert(RowFinding::HitsPending == ContentAnswer::HitsPending
                  && RowFinding::HitsUnknown == ContentAnswer::HitsUnknown,
              "a finding's hits are the answer's");

// The rows go on before the counts of the same batch: a count may follow its hit at once, and it
// must find its row listed (or on its way to the list).
void ContentRows::takeAnswers(const QList<ContentAnswer> &answers)
{
    QList<ResultRow> rows;
    QList<RowFinding> found;
    QList<FindingCount> counts;
    for (const ContentAnswer &answer : answers) {
        if (answer.countOnly) {
            takeCount(answer, counts);
            continue;
        }
        const auto it = m_waiting.find(answer.id);
        if (it == m_waiting.end())
            continue;
        ++m_read;
        if (m_tally->settle(answer, it->second.path()) == ContentOutcome::Hit) {
            rows.append(std::move(it->second));
            RowFinding finding{foundText(answer), answer.hits};
            if (finding.countPending()) {
                finding.countKey = answer.id;
                m_counting.insert(answer.id);
            }
            found.append(std::move(finding));
        }
        m_waiting.erase(it);
    }
    if (!rows.isEmpty())
        emit rowsConfirmed(rows, found);
    if (!counts.isEmpty())
        emit findingsCounted(counts);
}

// Only a count this search is waiting for goes on, once: the document was read and settled with
// its hit, so the count is neither a document read nor one that could not be read.
void ContentRows::takeCount(const ContentAnswer &answer, QList<FindingCount> &counts)
{
    if (m_counting.erase(answer.id) == 0)
        return;
    counts.append({answer.id, answer.hits >= 0 ? answer.hits : int(RowFinding::HitsUnknown)});
}

// Rows still waiting for their count when the search ends (it was stopped) will never get one.
void ContentRows::endCounts()
{
    if (m_counting.empty())
        return;
    QList<FindingCount> counts;
    counts.reserve(qsizetype(m_counting.size()));
    for (const quint64 id : m_counting)
        counts.append({id, RowFinding::HitsUnknown});
    m_counting.clear();
    emit findingsCounted(counts);
}
