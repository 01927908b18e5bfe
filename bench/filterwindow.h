#pragma once
// The name filter measured in the real main window: the list holds the given names (one row each,
// with the size and time of facts),
// and phrases are typed into FilterEdit letter by letter, then erased with Backspace, then cleared
// with Esc. Prints per keystroke the time until the list has painted the new rows, the longest time
// the event loop could not answer, and the filter's bytes per row.
#include "search/filterwords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bench {

// `reference` returns the milliseconds a plain one-thread scan of the names takes for a text.
int runFilterWindow(int &argc, char **argv, const QStringList &names, const std::vector<RowFacts> &facts,
                    const QStringList &phrases, int runs, const std::function<double(const QString &)> &reference);

} // namespace bench
