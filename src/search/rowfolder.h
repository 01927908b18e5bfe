#pragma once
// The folder part of result rows: its path as text and as the file system's bytes, kept once and
// shared by every row of a file in it, so that a row itself only keeps the file's name.
#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

class RowFolder : public QSharedData {
public:
    RowFolder(QString text, QByteArray bytes)
        : text(std::move(text))
        , bytes(std::move(bytes))
    {
    }
    const QString text;     // ends in "/" (invalid UTF-8 shows as U+FFFD)
    const QByteArray bytes; // ends in "/"
};

using RowFolderRef = QExplicitlySharedDataPointer<const RowFolder>;

inline RowFolderRef makeRowFolder(QString text, QByteArray bytes)
{
    return RowFolderRef(new RowFolder(std::move(text), std::move(bytes)));
}
