#include "content/readerprogram.h"

#include <QCoreApplication>

QString readerProgramPath()
{
    // applicationDirPath() resolves the launcher link in /usr/bin to the program's real folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvendale-extract");
}
