#pragma once
// The search worker: walks the search folder on its own thread and hands the rows it builds, the
// stop texts and the end of the walk to the user-interface thread, in the order it produces them.
//
// Threads: made, started and destroyed on the user-interface thread; everything the walk changes
// lives in a FolderWalk on the worker's own thread (see folderwalk.h) and is gone before
// walkFinished, so this object holds nothing but what it was made with. A walk that waits in a
// request to a file system that no longer answers is left behind by its owner, to end (and be
// deleted) on its own: nothing here ever waits for it.
#include "search/extensionlist.h"
#include "search/folderwalk.h"
#include "search/searchrun.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class TFileSearcher : public QThread {
    Q_OBJECT
public:
    // The search's state is shared with the controller that made it: the stop request, the walking
    // flag, the stopwatch and the hand-off of the rows.
    TFileSearcher(std::shared_ptr<SearchRun> run, const QString &folder, const QString &extensions,
                  const SearchOptions &options, FolderObserver folderObserver = {}, QObject *parent = nullptr);
    // Only once run() has returned (QThread refuses otherwise), on the window's thread: at once, or
    // once walkFinished arrives, for a walk the window left behind. Nothing may connect to QThread's
    // finished() across threads: Qt emits it after run() has returned, from the walk's thread.
    ~TFileSearcher() override;

signals:
    // A batch of rows (in walk order, with the folder being read and the number found so far) was
    // handed over: take it with SearchRun::takeBatches.
    void batchReady();
    // The walk noticed a stop request at one of its levels; elapsed seconds as shown. The walk's own
    // thread lists folders and builds rows too, so it may be inside a request when the stop comes:
    // it notices the stop once that request returns (the helpers' requests are never waited for).
    void stopNoticed(const QString &elapsedText);
    // The walk is over (the run's walking flag is already cleared).
    void walkFinished();

protected:
    // ---- worker ----
    void run() override;

private:
    // Set by the constructor, only read afterwards.
    const std::shared_ptr<SearchRun> m_run;
    const QString m_root;
    const SearchOptions m_options;
    const FolderObserver m_folderObserver;
    const ExtensionMatcher m_matcher;
    std::atomic<bool> m_runReturned{false}; // set by the walk's thread as its last touch of this object
};
