#pragma once
// One row of the result list.
#include <QString>
#include <QtGlobal>

// One result row. Keeps what makes the shown texts cheap and every file action safe.
struct ResultRow {
    QString path;        // the file's full path: every file action works on this, never on the caption
    QString caption;     // what column 0 shows (full path, or shortened by the hide options)
    qint64 size = -1;    // bytes; -1 when the size could not be read
    qint64 mtime = 0;    // last-write time, milliseconds since the epoch (UTC); valid only if hasDate
    bool hasDate = false;
    bool sizeShown = true;   // "Calculate Filesize" was on: otherwise the size text is "-"
    bool hidePath = false;   // the hide options the row was built with, so a rename redoes the caption
    bool hideExtension = false;
    int icon = 1;            // index into the model's icon table (1 = blank page)
};
// Rows move as plain memory when the list grows or merges (QString is relocatable too).
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);
