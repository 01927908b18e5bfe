#pragma once
// How content search opens a document for its reader: by the path's bytes, regular files only.
// open(2) can be replaced by a stand-in (tests: a share that has stopped answering). A stand-in may
// be called while a stopped search is left waiting in it, so it must stay callable for as long as
// the process runs.
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

using OpenCall = int (*)(const char *path, int flags);

struct OpenedDocument {
    int fd = -1;            // -1: not opened, for `reason`
    QString reason;         // for the user
    bool denied = false;    // the user may not read it
    struct stat status { }; // of the path before opening, when it could be asked for
    bool hasStatus = false;
};

// The type is checked before opening (a FIFO would block, a device may act on open) and again on the
// descriptor (the name may have been replaced in between).
OpenedDocument openDocument(const QByteArray &path);

// Puts `call` in place of open(2) for every search from now on; nullptr puts open(2) back.
void setOpenCall(OpenCall call);
