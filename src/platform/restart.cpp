#include "platform/restart.h"
#include "platform/specialfolders.h"

#include <QProcess>

namespace platform {

bool startNewInstance()
{
    return QProcess::startDetached(executablePath(), {});
}

} // namespace platform
