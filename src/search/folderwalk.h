#pragma once
// One walk of the search folder with everything it changes as it goes: the folders on its path, their
// listings, the row builder (and through it the helpers) and the rows not yet handed over.
//
// Threads: a walk belongs to the thread it runs on. TFileSearcher::run() makes it, runs it and
// destroys it before the thread ends, so the window's thread, which destroys the searcher, never
// touches any of it, and never waits for a helper that may be inside a request to a file system.
#include "search/extensionlist.h"
#include "search/folderlisting.h"
#include "search/idleprocessors.h"
#include "search/leaveout.h"
#include "search/listedfolder.h"
#include "search/orderedrowbuilder.h"
#include "search/searchrun.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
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
    // The folders the walk never enters (the chosen folder itself is always searched).
    LeaveOutRule leaveOut;
};

// Called on the worker each time the walk enters a folder, with its path: for diagnostics and for
// tests that need the walk held at a known place.
using FolderObserver = std::function<void(const QString &)>;

class FolderWalk {
public:
    // Called on the walk's thread: a batch was put into the run; the walk noticed a stop request
    // (elapsed seconds as shown).
    struct Hooks {
        std::function<void()> batchReady;
        std::function<void(const QString &elapsedText)> stopNoticed;
    };

    // The options, observer and matcher are the searcher's and outlive the walk.
    FolderWalk(const std::shared_ptr<SearchRun> &run, const QString &root, const SearchOptions &options,
               const FolderObserver &folderObserver, const ExtensionMatcher &matcher, Hooks hooks);
    // Waits for the row builder's helpers unless the search is stopping (see orderedrowbuilder.h).
    ~FolderWalk() = default;
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // Walks the chosen folder and hands every row over (after a stop, those ready in walk order).
    void walk();

private:
    // One folder on the current path. Near the top a folder is read as the walk goes; deeper down
    // its entries are read whole first, so its handle may be closed while the walk is further down
    // and opened again on the way back: a tree of any depth is walked under the open-file limit.
    struct Level {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        QByteArray name; // within the folder above
    };
    void WalkFolder(const WalkFolderPath &Folder, const std::shared_ptr<ListedFolder> &listed = {});
    void walkEntries(std::size_t index, const WalkFolderPath &Folder, const std::string &names,
                     const std::vector<std::pair<std::size_t, unsigned char>> &entries);
    void readSubfoldersAhead(int folderFd, const WalkFolderPath &Folder, const std::string &names,
                             const std::vector<std::pair<std::size_t, unsigned char>> &entries);
    bool handleEntry(int folderFd, const char *name, unsigned char type, const WalkFolderPath &Folder);
    bool isLinkToFolder(int folderFd, const char *name, unsigned char type, const WalkFolderPath &Folder) const;
    bool leftOut(const char *name, const WalkFolderPath &Folder) const;
    void enterSubfolder(const char *name, const WalkFolderPath &Folder);
    int openSubfolder(const char *name, const WalkFolderPath &Folder, struct stat &st, int &statError);
    int openListed(ListedFolder &listed, const char *name, const WalkFolderPath &Folder, struct stat &st,
                   int &statError);
    void noteDeviceFileSystem();
    bool isVirtualFileSystem(int fd, const struct stat &st) const;
    void makeRoomForHandle();
    void reopenLevel(std::size_t index);
    void noticeStop();
    void flushRows(bool force);
    void lookAtIdleProcessors();

    const std::shared_ptr<SearchRun> m_run;
    const QString m_root;
    const SearchOptions &m_options;
    const FolderObserver &m_folderObserver;
    const ExtensionMatcher &m_matcher;
    const Hooks m_hooks;
    std::vector<Level> m_levels; // folders on the current path, the chosen one first
    // Folders this near the top keep their handle while the walk is below them; deeper ones are read
    // whole first and keep at most kDeepHandles handles open, so any depth stays far below the usual
    // open-file limit of 1024 (the row builder holds a few more).
    static constexpr std::size_t kStreamedLevels = 64;
    static constexpr std::size_t kDeepHandles = 64;
    // Directory reads fetch this much at a time: a few hundred entries per call.
    static constexpr std::size_t kStreamedBufferBytes = 64 * 1024;
    static constexpr std::size_t kWholeBufferBytes = 256 * 1024;
    std::vector<std::unique_ptr<FolderListing>> m_listings; // one per streamed depth, reused
    std::unique_ptr<FolderListing> m_wholeListing;          // for the deeper folders, read whole
    std::size_t m_closedBelow = kStreamedLevels;            // deeper folders from here on hold their handle
    dev_t m_devFolderDevice = 0;                            // the device file system mounted on /dev, when there is one
    bool m_haveDevFolderDevice = false;
    OrderedRowBuilder m_builder;
    QList<ResultRow> m_pending;
    QString m_currentFolder;
    qint64 m_found = 0;
    unsigned m_sinceClockCheck = 0;
    unsigned m_sinceWaitSample = 0;
    QElapsedTimer m_sinceFlush;
    IdleProcessors m_idleProcessors;
    QElapsedTimer m_sinceIdleLook;
    bool m_idleAtLastLook = false;
    bool m_stopNoticed = false;
};
