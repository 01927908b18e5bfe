#pragma once
// One measured search in a fresh main window, run in a process of its own so that its memory
// figures belong to that search alone. Prints its figures to standard output as "key value" lines.
#include <QString>

namespace bench {

enum class WindowRunKind {
    AllFiles,    // ALL FILES, then a Filename sort
    Pdf,         // the PDF category
    StopHalfWay, // ALL FILES, STOP clicked `stopAfterMs` after the start
};

int runInWindow(int &argc, char **argv, WindowRunKind kind, const QString &root, qint64 stopAfterMs);

} // namespace bench
