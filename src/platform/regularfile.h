#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Reads a file only when it is a regular file (following links), up to `limit` bytes. A FIFO, a
// device or a socket under an expected name is refused without waiting: opening a FIFO for reading
// blocks until a writer comes, and a device such as /dev/zero never ends. The type is checked on the
// opened file, so a file swapped after a look at its name cannot slip through. False when the file is
// missing, unreadable or not a regular file.
bool readRegularFile(const QString &path, QByteArray *bytes, qint64 limit = -1);

} // namespace platform
