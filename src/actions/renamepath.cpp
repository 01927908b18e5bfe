/*
 * Splits a full path at its last slash and measures the file name up to its last dot.
 */
#include "actions/renamepath.h"

RenamePath splitRenamePath(const QString &path)
{
    RenamePath parts;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    parts.directory = path.left(cut);
    parts.fileName = path.mid(cut);
    const qsizetype dot = parts.fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot counts whole; a leading dot, as in ".profile", gives length 0.
    parts.baseLength = dot < 0 ? parts.fileName.size() : dot;
    return parts;
}
