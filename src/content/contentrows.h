#pragma once
// The rows of a content search between the walk and the list: each row the walk finds is handed to
// the readers and kept until its answer arrives; a row whose document holds every word goes on to
// the list, with the text around its first hit for the "Found" column. Rows go on in the order
// their answers arrive, a batch at a time, so the list fills while the walk and the readers work.
// A PDF, workbook or presentation is answered at its first hit, so its row goes on at once with its
// hits pending; the count follows once the document has been read whole (findingsCounted).
#include "content/contentsearch.h"
#include "content/contentstatus.h"
#include "search/resultrow.h"
#include "search/rowsieve.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

class ContentRows : public RowSieve {
    Q_OBJECT
public:
    // search: the pool the rows' documents are read by.
    explicit ContentRows(ContentSearch *search, QObject *parent = nullptr);

    // A new search for query (not empty); everyFile: the category tries every file (ALL FILES,
    // CUSTOMIZED), so files of unknown formats are passed over instead of "not readable".
    void start(const ContentQuery &query, bool everyFile);
    void add(const QList<ResultRow> &rows) override;
    void walkEnded() override;
    void stop() override;
    // "Reading N of M documents": answered of handed to the readers so far; empty before the first.
    // A count that follows a listed hit is not a document read again.
    QString progressText() const override;

    bool isRunning() const { return m_search->isRunning(); }
    qint64 documentsRead() const { return m_read; }
    qint64 documentsFound() const { return m_added; }
    // Rows listed whose count has not arrived yet.
    qint64 countsPending() const { return qint64(m_counting.size()); }
    const ContentTally &tally() const { return *m_tally; }

private:
    void takeAnswers(const QList<ContentAnswer> &answers);
    void takeCount(const ContentAnswer &answer, QList<FindingCount> &counts);
    void endCounts();

    ContentSearch *const m_search;
    std::unordered_map<quint64, ResultRow> m_waiting; // by document id
    // Rows listed with their hits pending, by document id (their findings' countKey). Ids are never
    // reused, so an answer of an older search finds nothing here.
    std::unordered_set<quint64> m_counting;
    quint64 m_nextId = 0;
    qint64 m_added = 0;
    qint64 m_read = 0;
    std::unique_ptr<ContentTally> m_tally;
};
