#pragma once
// Builds the rows of matching files on several threads, the walk's own and helpers, and gives them
// back in walk order. Querying sizes and dates is most of a search's time; sharing it between the
// cores while the walk goes on listing folders makes the search faster than one thread could be.
// When the queries wait (a disk with nothing cached, a network share), more helpers join and take
// one file at a time, so that dozens of queries are in flight at once instead of one after the other.
//
// A search that stops does not wait for queries in flight: they are left to their helpers, which
// own everything they still touch and end on their own once their query returns (a share that has
// gone away may keep one waiting for minutes).
//
// Threads: the builder is made, used and destroyed on one thread, the walk's (never the window's:
// its destructor may wait for helpers). The helpers belong to it: it starts them and, when it goes,
// waits until they have left (only while the search is not stopping), or leaves them behind.
#include "search/listedfolder.h"
#include "search/resultmodel.h"
#include "search/walkfolder.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class OrderedRowBuilder {
public:
    // Builds one row from the folder's open descriptor, the folder's path (ending in "/"), the name
    // and the entry type from the listing. Called on several threads at once, also after the builder
    // is gone (by helpers left waiting in a query), so it must own what it uses.
    using BuildRow
        = std::function<ResultRow(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type)>;
    // Whether the search is to stop: a walk waiting for rows gives up and abandons the builder.
    using StopRequested = std::function<bool()>;

    // Up to maxHelpers helper threads (at least one); all but the first join only while building
    // rows waits.
    explicit OrderedRowBuilder(BuildRow build, std::size_t maxHelpers = kDefaultHelpers,
                               StopRequested stopRequested = {});
    // Waits for the helpers to finish their work and end, unless the search stops (before or while it
    // waits): then helpers still in a request are left behind to end on their own.
    ~OrderedRowBuilder();
    OrderedRowBuilder(const OrderedRowBuilder &) = delete;
    OrderedRowBuilder &operator=(const OrderedRowBuilder &) = delete;

    // A matching file of the folder being listed. endFolder must come between the files of two
    // folders; the folder's descriptor is duplicated, so the walk may close its own at once.
    void add(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type);
    // The walk leaves the folder (or enters a subfolder): the files gathered so far go to work.
    void endFolder();
    // Appends the rows that are ready, in walk order; with waitAll every row added so far. Once
    // abandoned, only the rows ready in order are given, without waiting.
    void takeFinished(QList<ResultRow> &out, bool waitAll);
    // The search stops: no further row is started, rows in flight are never waited for.
    void abandon();
    bool abandoned() const;

    // While queries wait: helpers open and read these subfolders (their names in the folder open as
    // folderFd, whose path as bytes is folderPath, ending in "/") ahead of the walk, the ones named
    // last first, as the walk goes depth-first. Does nothing otherwise.
    void readAhead(int folderFd, const QByteArray &folderPath, const std::vector<const char *> &names);
    // The subfolder at `path` (its folder's path and its name) as read ahead, waiting while a helper
    // still reads it (`waited` tells). Nothing when it was not read ahead, not started yet (the walk
    // then reads it itself, at once) or the search is stopping.
    std::shared_ptr<ListedFolder> takeListedFolder(const QByteArray &path, bool &waited);
    bool diskBound() const;
    // The walk tells whether the machine's processors had work enough of late (see
    // idleprocessors.h): while they have, only a wait that costs no processor time (see
    // requestsWaitFarAway) lets helpers join.
    void noteProcessorsBusy(bool busy);
    // The walk tells whether opening its last sampled folder waited for the disk. Once the disk
    // was waited for, reading ahead goes on until several samples in a row did not wait: the folders
    // read ahead stop the walk from waiting, which is no reason to stop reading ahead.
    void noteWalkWaited(bool waited);
    // The sampled queries spent far longer waiting than working (a network share): then waiting
    // helpers cost the busy processors nothing, and they join whatever else runs.
    bool requestsWaitFarAway() const;
    // Times the calling thread gave up the processor of its own accord (to wait for the disk, mostly;
    // see threadtimes.h).
    static long voluntarySwitches();

    // Helper threads started so far (they stay until the builder goes).
    std::size_t helperCount() const;

    static constexpr std::size_t kDefaultHelpers = 64;

private:
    struct Folder;
    struct Chunk;
    struct Claim;
    struct ReadAheadSlot;
    struct Shared;
    void dispatch();
    bool tooManyInFlight() const;

    const std::shared_ptr<Shared> m_shared;       // also held by every helper
    std::shared_ptr<Folder> m_folder;             // folder of the open chunk
    std::shared_ptr<Chunk> m_open;                // files gathered, not yet dispatched
    std::deque<std::shared_ptr<Chunk>> m_inOrder; // dispatched, in walk order (the walk's own)
    std::size_t m_inOrderFiles = 0;               // files of the chunks in m_inOrder
};
