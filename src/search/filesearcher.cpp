#include "search/filesearcher.h"
#include "search/threadpriority.h"

TFileSearcher::TFileSearcher(std::shared_ptr<SearchRun> run, const QString &folder, const QString &extensions,
                             const SearchOptions &options, FolderObserver folderObserver, QObject *parent)
    : QThread(parent)
    , m_run(std::move(run))
    , m_root(folder)
    , m_options(options)
    , m_folderObserver(std::move(folderObserver))
    , m_matcher(extensions)
{
}

// Qt orders the end of run() before the destruction with locks of its own, which a ThreadSanitizer
// build cannot see through an uninstrumented Qt. The walk's last store, read here, orders everything
// the walk's thread did with this object (its signals included) before the object goes, in a way any
// build sees.
TFileSearcher::~TFileSearcher()
{
    [[maybe_unused]] const bool returned = m_runReturned.load(std::memory_order_acquire);
}

void TFileSearcher::run()
{
    // One step below the window's thread (the row builders started here inherit it): when the walk
    // keeps both cores busy, the window thread gets a core as soon as it has rows to take or paint.
    lowerThreadPriority(1);
    m_run->walking = true;
    {
        FolderWalk walk(
            m_run, m_root, m_options, m_folderObserver, m_matcher,
            {[this] { emit batchReady(); }, [this](const QString &elapsedText) { emit stopNoticed(elapsedText); }});
        walk.walk();
    } // the walk goes on this thread; after a stop, helpers still in a request are left behind
    m_run->walking = false;
    emit walkFinished();
    m_runReturned.store(true, std::memory_order_release); // nothing of this object is touched after it
}
