#pragma once
// A subfolder opened and read whole ahead of the walk, by a helper, while every request waits (a
// network share): the walk then finds its handle, status and entries ready instead of asking for
// them one request after the other. It is opened below its folder's own handle, never through a
// link, exactly as the walk would open it.
#include "search/folderlisting.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct ListedFolder {
    ListedFolder() = default;
    ListedFolder(const ListedFolder &) = delete;
    ListedFolder &operator=(const ListedFolder &) = delete;
    ~ListedFolder();

    // Opens `name` in the folder open as parentFd and reads its status and all its entries.
    void read(int parentFd, const char *name, FolderListing &listing);
    // Hands the handle over (-1 when the folder could not be opened); the caller closes it.
    int takeHandle() { return std::exchange(fd, -1); }

    int fd = -1;
    int openError = 0; // errno of the open, when it failed
    int statError = 0; // errno of the status query, when it failed
    struct stat st { };
    std::string names;                                          // the entry names, each ended by a zero byte
    std::vector<std::pair<std::size_t, unsigned char>> entries; // offset into names, entry type
};
