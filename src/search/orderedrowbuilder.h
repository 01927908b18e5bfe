#pragma once
// Builds the rows of matching files on two threads, the walk's own and one helper, and gives them
// back in walk order. Querying sizes and dates is most of a search's time; sharing it between the
// cores while the walk goes on listing folders makes the search faster than one thread could be.
#include "search/resultmodel.h"
#include "search/walkfolder.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OrderedRowBuilder {
public:
    // Builds one row from the folder's open descriptor, the folder's path (ending in "/"), the name
    // and the entry type from the listing. Called on both threads at once.
    using BuildRow
        = std::function<ResultRow(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type)>;

    explicit OrderedRowBuilder(BuildRow build);
    ~OrderedRowBuilder();
    OrderedRowBuilder(const OrderedRowBuilder &) = delete;
    OrderedRowBuilder &operator=(const OrderedRowBuilder &) = delete;

    // A matching file of the folder being listed. endFolder must come between the files of two
    // folders; the folder's descriptor is duplicated, so the walk may close its own at once.
    void add(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type);
    // The walk leaves the folder (or enters a subfolder): the files gathered so far go to work.
    void endFolder();
    // Appends the rows that are ready, in walk order; with waitAll every row added so far.
    void takeFinished(QList<ResultRow> &out, bool waitAll);

private:
    struct Folder;
    struct Chunk;
    void dispatch();
    void buildChunk(Chunk &chunk);
    void helperLoop();

    BuildRow m_build;
    std::shared_ptr<Folder> m_folder;             // folder of the open chunk
    std::shared_ptr<Chunk> m_open;                // files gathered, not yet dispatched
    std::deque<std::shared_ptr<Chunk>> m_inOrder; // dispatched, in walk order
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Chunk>> m_helperQueue;
    bool m_quit = false;
    std::thread m_helper;
};
