#pragma once
// Content search in the window's process, without widgets: the pool of reader processes (one per
// processor, started on the first search and ended once idle), the hand-over of each document's
// open descriptor, the time limit per document, and the answers, delivered as signals on the
// window's thread.
//
// Documents are opened here, by their path's bytes, and only regular files are handed over: a FIFO
// or a device named like a document is never opened for reading. The reader itself has no access to
// the file system. The work of waiting for readers runs on a thread of its own, so the window
// thread only hands documents in and takes answers out, in batches.
#include "content/contentanswer.h"
#include "contentcore/contentquery.h"
#include "content/readerprocess.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CacheWriter;
class TextCache;

class ContentSearch : public QObject {
    Q_OBJECT
public:
    explicit ContentSearch(QObject *parent = nullptr);
    // Stops a running search and ends the readers.
    ~ContentSearch() override;

    // Settings for the next search. The program defaults to the one beside the executable.
    void setReaderProgram(const QString &path);
    void setReaderCount(int count);        // default: one per processor
    void setTimeLimit(int milliseconds);   // per document, default 30 s
    void setIdleTimeout(int milliseconds); // readers end this long after a search, default 30 s
    void setReaderMemory(quint64 mebibytes);
    void setTestFaults(bool on); // tests only
    // The text cache (not owned; null: none, the default). While it is set and enabled, a document
    // whose text it holds is answered from it, without a reader, and the readers read every other
    // document whole and hand its text back for it. The cache must outlive every search started
    // while it is set; changing it takes effect at the next start().
    // Recorded text is stored by a thread of its own (see CacheWriter): a search never waits for it.
    // Setting another cache stops a running search.
    void setTextCache(TextCache *cache);
    // Waits until the text recorded so far is stored (tests, benchmarks).
    void flushTextCache();

    // Starts a search for query (not empty); a search still running is stopped first.
    void start(const ContentQuery &query);
    // More documents to read, in the order to read them.
    void add(const QList<ContentDocument> &documents);
    // No more documents will come: the search finishes once every one is answered.
    void finishAdding();
    // Ends the search now: readers in the middle of a document are ended, documents not yet read
    // stay unanswered, and no answer arrives after this returns. finished(true) follows at once.
    // A search waiting in a request that does not return (a document on a share that stopped
    // answering) is left behind after StuckWorkerMillis: it ends on its own and reports nothing.
    void stop();
    static constexpr int StuckWorkerMillis = 60;

    bool isRunning() const { return m_running; }
    qint64 documentsAdded() const { return m_added; }
    qint64 documentsAnswered() const { return m_answered; } // counts not included
    // Reader processes alive now (between searches too, until the idle timeout).
    int readerCount() const;

signals:
    // Answers in the order the readers gave them, a batch at a time. A document with places (pages,
    // sheets, slides) is answered at its first hit, its hits HitsPending; whenever no document waits
    // for its first answer, such documents are read again whole and a countOnly answer brings the
    // number. The search finishes after the counts.
    void answered(const QList<ContentAnswer> &answers);
    void finished(bool interrupted);

private:
    struct Shared;
    struct Readers;
    class Worker;

    void takeAnswers(quint64 run, const QList<ContentAnswer> &answers);
    void workerEnded(quint64 run);
    bool workerEndsSoon();
    void leaveWorkerBehind();
    void joinWorker();
    void endReaders();

    ReaderSettings m_settings;
    int m_readerCount;
    int m_timeLimit = 30000;
    std::shared_ptr<Readers> m_readers; // the pool; the worker's while it runs
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    quint64 m_run = 0;
    TextCache *m_cache = nullptr;
    std::unique_ptr<CacheWriter> m_writer;
    bool m_running = false;
    qint64 m_added = 0;
    qint64 m_answered = 0;
    QTimer m_idle;
};
