#pragma once
// A folder's path as the walk carries it: the text for showing and the file system's bytes for
// reaching the files, because a name that is not valid UTF-8 does not come back from its text.
#include <QByteArray>
#include <QString>

struct WalkFolderPath {
    QString text;       // ends in "/"
    QByteArray bytes;   // ends in "/"
    bool lossy = false; // `text` does not encode back to `bytes`
};
