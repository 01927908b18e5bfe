#pragma once
// How the walk asks for a file's status: statx(2), unless a test has put a stand-in in its place (a
// share whose every request waits, or one that has stopped answering). Called on many threads at
// once; a stand-in must be safe for that and must stay callable for as long as the process runs, as
// a stopped search may leave a query of its own waiting in it.
#include <fcntl.h>
#include <sys/stat.h>

using FileStatusCall = int (*)(int folderFd, const char *name, int flags, unsigned int mask, struct statx *out);

// Asks for the status of `name` in the folder open as folderFd, as statx(2) does.
int fileStatus(int folderFd, const char *name, int flags, unsigned int mask, struct statx *out);

// Puts `call` in place of statx(2) for every walk from now on; nullptr puts statx back.
void setFileStatusCall(FileStatusCall call);
