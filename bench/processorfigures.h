#pragma once
// How the figures of processorwatch.h are shown: per run, one line with the readers' cores and each
// of the window's threads; over the rounds, the median and range of each.
#include "benchsystem.h"

#include <QByteArray>

#include <vector>

namespace bench {

// "processor: readers 1.84 cores (...); window 0.41 s, content search 0.12 s, ..." for the search
// whose figures carry `prefix`; nothing when the run has none.
void printProcessorUse(const Figures &figures, const QByteArray &prefix);

// Median and range over the runs: the readers' cores, their processor time and wait, and each
// thread's processor time and wait.
void summariseProcessorUse(const std::vector<Figures> &runs, const QByteArray &prefix, int labelWidth);

} // namespace bench
