#pragma once
// The runs every mode of the content benchmark makes: one of our searches in a fresh process (the
// window run of contentbenchwindow.h, started as this program with --window-run), and Recoll's first
// index of a folder with a configuration of its own.
#include "benchsystem.h"

#include <QHash>
#include <QString>

#include <functional>

namespace bench {

// What the runs found out along the way, for the exit status.
struct RunNotes {
    bool windowMissing = false; // the window has no content search: our runs are left out
    bool wrongAnswer = false;   // a run listed rows it must not, or missed some
};

// One search of `kind` ("all", "pdf", "real", ...) on `root` in a fresh process; empty figures when
// the window has no content search (noted) or the run failed (said on standard error).
Figures runOurs(const char *kind, const QString &root, RunNotes &notes, qint64 stopAfterMs = 0);

struct RecollRun {
    ProcessRun index;
    int found = -1; // documents recollq lists for the word; -1: Recoll was not run
    QHash<QString, int> foundByFormat;
};

// Recoll's first index of `root` with a fresh configuration, thrown away afterwards; then the
// documents recollq lists for `word`, grouped by `formatOf` of their path relative to root.
RecollRun runRecoll(const QString &root, const QString &word, const std::function<QString(const QString &)> &formatOf);

// recollindex and recollq are installed.
bool recollInstalled();

} // namespace bench
