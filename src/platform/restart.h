#pragma once
#include <QString>
#include <QStringList>

namespace platform {
// Starts the program's own executable again as a detached process (no shell involved).
// Returns false when the new process could not be started.
bool startNewInstance();

// Makes startNewInstance start Program with Arguments instead of the program itself; an empty
// Program restores the normal behaviour. Lets tests observe a restart without a second window.
void setNewInstanceCommand(const QString &program, const QStringList &arguments = {});
} // namespace platform
