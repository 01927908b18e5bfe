#pragma once
// One row of the result list.
#include "search/rowpath.h"

#include <QtGlobal>

// One result row, in 64 bytes: where the file is (see RowPath), and what makes the shown texts
// cheap: the numeric size and modification time, so texts are made only when shown or exported and
// sorting compares numbers, the options that decide the caption, and a shared icon's index.
struct ResultRow : RowPath {
    // Packed into what the path leaves free of its last 8 bytes.
    int icon : 16 = 1; // index into the model's icon table (1 = blank page)
    bool hasDate : 1 = false;
    bool sizeShown : 1 = true; // "Calculate Filesize" was on: otherwise the size text is "-"
    bool hidePath : 1 = false; // the hide options the row was built with: the caption follows from them
    bool hideExtension : 1 = false;
    qint64 size = -1; // bytes; -1 when the size could not be read
    qint64 mtime = 0; // last-write time, milliseconds since the epoch (UTC); valid only if hasDate

    // What column 0 shows: the full path, or the part the hide options leave.
    CaptionParts captionParts() const { return RowPath::captionParts(hidePath, hideExtension); }
    QString caption() const;
};
// Rows move as plain memory when the list grows or merges: nothing in a row points into itself.
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);
