#pragma once
// The search worker: walks the search folder on its own thread and hands the rows it builds, the
// stop texts and the end of the walk to the user-interface thread, in the order it produces them.
#include "search/extensionlist.h"
#include "search/orderedrowbuilder.h"
#include "search/resultmodel.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

// The options of one search, taken from the option boxes when it starts (the boxes stay disabled
// while it runs, so every row of one search follows the same options).
struct SearchOptions {
    bool includeSubfolders = true; // "Include Subfolders"
    bool calculateSize = true;     // "Calculate Filesize"
    bool showIcons = false;        // "Show Icons"
    bool hidePath = false;         // "Hide Initial Path"
    bool hideExtension = false;    // "Hide File Extension"
    // The largest batch, reached only while the user-interface thread is behind (up to 8,192 rows
    // go as soon as they are ready). Taking in a batch blocks that thread for a time that grows with
    // the batch; a list in sorting mode merges each row into its place and takes smaller batches.
    qsizetype maxBatchRows = 16384;
};

class TFileSearcher : public QThread {
    Q_OBJECT
public:
    TFileSearcher(const QString &folder, const QString &extensions, const SearchOptions &options,
                  QObject *parent = nullptr);

    const QString NeGetireyim; // the extension list of this search
    qint64 Elapsed = 0;        // 100-nanosecond ticks, taken when the walk notices a stop request
    QString ElapsedStr;        // Elapsed as seconds with three decimals

    // Called on the worker each time the walk enters a folder, with its path. For diagnostics and
    // tests that need the walk held at a known place.
    static void setFolderObserver(std::function<void(const QString &)> observer);

signals:
    // A batch of rows in walk order, the folder being read and the number of rows found so far.
    void rowsFound(const QList<ResultRow> &rows, const QString &folder, qint64 found);
    // The walk noticed a stop request at one of its levels; elapsed seconds as shown.
    void stopNoticed(const QString &elapsedText);
    // The walk is over (Walking is already cleared).
    void walkFinished();

protected:
    void run() override;

private:
    void WalkFolder(int folderFd, const QString &Folder);
    bool enterSubfolder(int parentFd, const char *name, const QString &Folder);
    ResultRow buildRow(int folderFd, const QString &Folder, const char *name, unsigned char type) const;
    void noticeStop();
    void flushRows(bool force);

    const QString m_root;
    const SearchOptions m_options;
    const ExtensionMatcher m_matcher;
    std::vector<std::pair<dev_t, ino_t>> m_pathStack; // folders on the current path
    std::unique_ptr<OrderedRowBuilder> m_builder;
    QList<ResultRow> m_pending;
    QString m_currentFolder;
    qint64 m_found = 0;
    unsigned m_sinceClockCheck = 0;
    QElapsedTimer m_sinceFlush;
    // Batches sent but not yet taken in by the user-interface thread. While it is behind, rows
    // gather into larger batches instead of queueing up events it would handle in one long go.
    std::atomic<int> m_unhandledBatches{0};
};
