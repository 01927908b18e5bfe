#pragma once
#include <QString>

// How the rename dialog splits a full path: the directory with its trailing "/", the file name,
// and the length of the name before its last "." (what the edit selects, so typing replaces the
// name and keeps the extension).
struct RenamePath {
    QString directory;
    QString fileName;
    qsizetype baseLength = 0;
};

RenamePath splitRenamePath(const QString &path);
