#pragma once
// A step between the walk and the list: the rows a walk finds go through it, and only the rows it
// confirms reach the list, each with its finding. Content search is one; the search controller
// knows only this interface, so the walk's code needs nothing of how documents are read.
#include "search/resultrow.h"
#include "search/rowfinding.h"

#include <QList>
#include <QObject>
#include <QString>

class RowSieve : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Rows the walk found, in walk order.
    virtual void add(const QList<ResultRow> &rows) = 0;
    // The walk has ended: finished() follows once every row is settled.
    virtual void walkEnded() = 0;
    // Ends now; rows not yet settled are dropped, and finished(true) follows at once.
    virtual void stop() = 0;
    // What the busy indicator says while rows are being settled; empty while there is nothing to
    // count yet, and the walk's own progress is shown instead.
    virtual QString progressText() const = 0;

signals:
    // Rows that pass, each with its finding (findings[i] belongs to rows[i]). A finding may leave
    // its hits pending (RowFinding::HitsPending): the row is listed at its first hit, and its count
    // follows in findingsCounted, always after the row itself and before finished().
    void rowsConfirmed(const QList<ResultRow> &rows, const QList<RowFinding> &findings);
    // The counts of rows confirmed with pending hits, by their findings' countKey. Every pending
    // count is answered, by HitsUnknown at the latest when the sieve finishes without it.
    void findingsCounted(const QList<FindingCount> &counts);
    void finished(bool interrupted);
};
