#pragma once
// For the targets of the program's readers (Qt): a scratch folder for parsers that read files.
#include "fuzzsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// One folder per fuzz process, removed at its end; a parser that reads a file gets it here. In
// memory where the system offers it: the settings writer syncs every file it replaces, which on a
// disk would make each run take milliseconds.
inline const QString &scratchFolder()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/orvendale-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/orvendale-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    static const QString path = dir.path();
    return path;
}

// Replaces the file `name` in the scratch folder with `bytes`; returns its path.
inline QString writeScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray inputBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
