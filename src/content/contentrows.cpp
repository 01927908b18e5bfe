#include "content/contentrows.h"

ContentRows::ContentRows(ContentSearch *search, QObject *parent)
    : RowSieve(parent)
    , m_search(search)
    , m_tally(std::make_unique<ContentTally>(true))
{
    connect(m_search, &ContentSearch::answered, this, &ContentRows::takeAnswers);
    connect(m_search, &ContentSearch::finished, this, [this](bool interrupted) {
        m_waiting.clear();
        emit finished(interrupted);
    });
}

void ContentRows::start(const ContentQuery &query, bool everyFile)
{
    m_search->stop();
    m_waiting.clear();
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

void ContentRows::takeAnswers(const QList<ContentAnswer> &answers)
{
    QList<ResultRow> rows;
    QList<RowFinding> found;
    for (const ContentAnswer &answer : answers) {
        const auto it = m_waiting.find(answer.id);
        if (it == m_waiting.end())
            continue;
        ++m_read;
        if (m_tally->settle(answer, it->second.path()) == ContentOutcome::Hit) {
            rows.append(std::move(it->second));
            found.append(RowFinding{foundText(answer), answer.hits});
        }
        m_waiting.erase(it);
    }
    if (!rows.isEmpty())
        emit rowsConfirmed(rows, found);
}
