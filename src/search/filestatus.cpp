/*
 * Sends each status request to statx or to a replacement call held in an atomic pointer. The
 * release store and acquire load order setting the pointer against reading it.
 */
#include "search/filestatus.h"

#include <atomic>

namespace {
std::atomic<FileStatusCall> statusCall{nullptr};
} // namespace

int fileStatus(int folderFd, const char *name, int flags, unsigned int mask, struct statx *out)
{
    const FileStatusCall call = statusCall.load(std::memory_order_acquire);
    return call ? call(folderFd, name, flags, mask, out) : ::statx(folderFd, name, flags, mask, out);
}

void setFileStatusCall(FileStatusCall call)
{
    statusCall.store(call, std::memory_order_release);
}
