#pragma once
// One row of the result list.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// One result row. Keeps what makes the shown texts cheap and every file action safe.
//
// A Linux file name is bytes, not always UTF-8. The row keeps the full path as text for showing,
// sorting and exporting, and the file system's bytes of that path whenever the text would not
// encode back to them (an invalid UTF-8 name decodes lossily, and two such names can show the same
// text). Every file action takes pathBytes(), so it reaches exactly the listed file. For the usual
// valid names the bytes are not stored twice, which keeps a million rows small.
struct ResultRow {
    QString path;         // the file's full path as text (invalid UTF-8 shows as U+FFFD)
    QByteArray lossyPath; // the path's bytes, only where `path` does not encode back to them
    qint64 size = -1;     // bytes; -1 when the size could not be read
    qint64 mtime = 0;     // last-write time, milliseconds since the epoch (UTC); valid only if hasDate
    bool hasDate = false;
    bool sizeShown = true; // "Calculate Filesize" was on: otherwise the size text is "-"
    bool hidePath = false; // the hide options the row was built with: the caption follows from them
    bool hideExtension = false;
    int icon = 1; // index into the model's icon table (1 = blank page)

    // The path exactly as the file system names the file: what every file action uses.
    QByteArray pathBytes() const;
    // Sets both the text and the bytes of the path from the file system's bytes.
    void setPathBytes(const QByteArray &bytes);
    // What column 0 shows: the full path, or the part the hide options leave (a view into `path`).
    QStringView captionView() const;
    QString caption() const { return captionView().toString(); }
};
// Rows move as plain memory when the list grows or merges (QString and QByteArray are relocatable too).
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);

// The text of a path's bytes and, when that text does not encode back to them, the bytes to keep.
// ASCII names, the great majority, are recognised without a second pass.
struct DecodedPath {
    QString text;
    QByteArray lossy;
};
DecodedPath decodePath(const char *bytes, qsizetype length);
inline DecodedPath decodePath(const QByteArray &bytes)
{
    return decodePath(bytes.constData(), bytes.size());
}
