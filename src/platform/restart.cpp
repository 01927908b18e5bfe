/*
 * Keeps a replacement program and arguments in function-local statics set by
 * setNewInstanceCommand. startNewInstance launches that replacement when its program is non-empty,
 * and otherwise the running executable with no arguments.
 */
#include "platform/restart.h"
#include "platform/userfolders.h"

#include <QProcess>

namespace platform {

namespace {
QString &overrideProgram()
{
    static QString program;
    return program;
}
QStringList &overrideArguments()
{
    static QStringList arguments;
    return arguments;
}
} // namespace

void setNewInstanceCommand(const QString &program, const QStringList &arguments)
{
    overrideProgram() = program;
    overrideArguments() = arguments;
}

bool startNewInstance()
{
    if (!overrideProgram().isEmpty())
        return QProcess::startDetached(overrideProgram(), overrideArguments());
    return QProcess::startDetached(executablePath(), {});
}

} // namespace platform
