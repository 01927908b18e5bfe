#pragma once
#include <QByteArray>

namespace platform {

// The path a chain of symbolic links ends at: the path itself when it is not a link, the last link's
// target when that target does not exist yet. Relative link texts count from the link's own folder.
// Writing "through" a link means replacing the file at this path, so the link itself stays as it is.
// An empty result with errno ELOOP when the chain does not end.
QByteArray finalLinkTarget(const QByteArray &path);

} // namespace platform
