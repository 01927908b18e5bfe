#pragma once
// The rows of a content search between the walk and the list: each row the walk finds is handed to
// the readers and kept until its answer arrives; a row whose document holds every word goes on to
// the list, with the text around its first hit for the "Found" column. Rows go on in the order
// their answers arrive, a batch at a time, so the list fills while the walk and the readers work.
#include "content/contentsearch.h"
#include "content/contentstatus.h"
#include "search/resultrow.h"
#include "search/rowsieve.h"

#include <memory>
#include <unordered_map>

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
    QString progressText() const override;

    bool isRunning() const { return m_search->isRunning(); }
    qint64 documentsRead() const { return m_read; }
    qint64 documentsFound() const { return m_added; }
    const ContentTally &tally() const { return *m_tally; }

private:
    void takeAnswers(const QList<ContentAnswer> &answers);

    ContentSearch *const m_search;
    std::unordered_map<quint64, ResultRow> m_waiting; // by document id
    quint64 m_nextId = 0;
    qint64 m_added = 0;
    qint64 m_read = 0;
    std::unique_ptr<ContentTally> m_tally;
};
