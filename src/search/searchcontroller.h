#pragma once
// The search as a part of the main window: starts a walk, takes its rows into the result list, shows
// the busy indicator while it runs, stops it on request and finishes it. The window learns of the
// start and the end through signals and enables or disables its own inputs then.
//
// The window thread stays quiet while a million rows arrive: the rows handed over by the worker are
// moved into the list at most once per frame (rows added below the visible ones cost no painting),
// and the busy label changes at most every 100 ms.
//
// A search may run its rows through a sieve (content search): the walk's rows then go to the sieve,
// the rows it confirms go into the list with their findings, the busy label shows the sieve's
// progress, and the search is finished once both the walk and the sieve have ended. A row the sieve
// confirms before its hits are counted is listed at once; the count follows into its row, whether
// that row is in the list already or still waits for the next frame.
#include "search/categories.h"
#include "search/filesearcher.h"
#include "search/rowsieve.h"
#include "search/searchrun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <unordered_map>

class QLabel;
class QProgressBar;
class QStatusBar;
class ResultModel;

class SearchController : public QObject {
    Q_OBJECT
public:
    // Puts the busy indicator into the status bar, hidden until a search runs. Every walk it starts
    // calls `folderObserver` (when given) for each folder it enters.
    SearchController(ResultModel *model, QStatusBar *statusBar, FolderObserver folderObserver = {},
                     QObject *parent = nullptr);
    // A walk still running is asked to stop and waited for briefly; one that waits in a request to a
    // file system that no longer answers is left behind, to end (and delete itself) on its own.
    ~SearchController() override;

    QProgressBar *busyBar() const { return m_busyBar; }
    QLabel *busyLabel() const { return m_busyLabel; }
    // From the start until the search is finished and its rows are all in the list.
    bool Searching() const { return m_searching; }
    // From the start until the window learns that the walk has ended.
    bool Walking() const { return m_walking; }
    // Set by stop() during a search; cleared by the next start.
    bool StopRequested() const { return m_stopRequested; }
    // The category of the current or last search.
    Category CurrentCategory() const { return m_category; }

    // Starts a search of `folder` for the category's extension list (see ExtensionMatcher), unless
    // one runs. With a sieve (already started by the caller) only the rows it confirms are listed.
    void start(Category category, const QString &folder, const QString &extensions, SearchOptions options,
               RowSieve *sieve = nullptr);
    // Asks the running search to stop; the rows found so far stay in the list. Should the walk not
    // end at once (it waits for a file system that no longer answers), the search ends without it.
    void stop();
    // A click on a column header: sorts by it (the second click on the same column turns the
    // direction), but never while the walk still adds rows. Large lists are sorted off this thread;
    // a click meanwhile is taken once that sort is in.
    void sortByColumn(int column);

    // ---- tests ----
    // Waits, taking no events meanwhile, until the running walk's thread has ended; false when none
    // runs or it did not end by the deadline. A test that lets a held walk go on after STOP uses it so
    // that the walk's end reaches this controller before the stuck-walk check could, however slowly
    // the machine runs the walk.
    bool waitForWalkThread(QDeadlineTimer deadline) const;

signals:
    void started();
    // The walk has ended; the rows it handed over are about to be taken in.
    void walkEnded();
    // The search is over and all its rows are in the list. `interrupted`: it ended on a stop
    // request; `elapsedText`: the seconds it took, as shown.
    void finished(bool interrupted, const QString &elapsedText);

private:
    void setupBusyIndicator(QStatusBar *statusBar);
    void takeBatches();
    void takeConfirmed(const QList<ResultRow> &rows, const QList<RowFinding> &findings);
    void takeCounts(const QList<FindingCount> &counts);
    void countTakenRows(std::unordered_map<quint64, int> &counts);
    void insertTakenRows();
    void insertStep();
    void showProgress();
    void noteStop(const QString &elapsedText);
    void walkDone();
    void sieveDone(bool interrupted);
    void finish();
    void endWithoutStuckWalk();
    void leaveWalkBehind();

    ResultModel *const m_model;
    const FolderObserver m_folderObserver;
    QProgressBar *m_busyBar = nullptr;
    QLabel *m_busyLabel = nullptr;
    std::shared_ptr<SearchRun> m_run;
    QPointer<TFileSearcher> m_worker;
    bool m_searching = false;
    bool m_walking = false;
    bool m_stopRequested = false;
    Category m_category = Category::Word;
    QString m_stopElapsedText; // set when the walk noticed a stop request
    bool m_interrupted = false;

    // Batches handed over, not yet in the list, each as the walk (or the sieve) sent it: rows go
    // into the list straight from them, without being moved into a list of their own first.
    struct Taken {
        QList<ResultRow> rows;
        QList<RowFinding> findings; // with a sieve: one a row
    };
    std::deque<Taken> m_taken;
    qsizetype m_takenFromFront = 0; // rows of the front batch already in the list
    QString m_folder;               // the folder being read, as last reported
    qint64 m_found = 0;
    QTimer m_frame;           // moves the taken rows into the list, once per frame
    QTimer m_stuckWalk;       // started by a stop request: ends a search whose walk does not end
    quint64 m_generation = 0; // of the walk whose signals are taken
    QElapsedTimer m_sinceProgress;
    int m_clickedDuringSort = -1; // a column clicked while a sort was worked out: sorted next
    QPointer<RowSieve> m_sieve;   // the running search's sieve, if any
    bool m_sieving = false;       // the sieve has not finished yet
    QList<QMetaObject::Connection> m_sieveConnections;
};
