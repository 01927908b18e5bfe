#pragma once
#include "actions/filedrop.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Placing what the copy commands make on the clipboard: the files (the file-drop block with its URL
// list formats, filedrop.h) and the name texts (nametexts.h).

// Places an exact copy of the buffer on the clipboard under `format`, together with `companions`
// (the same content in other formats); the clipboard then holds these and nothing else.
// Fails with "Could not complete clipboard operation." when the copy cannot be made.
void CopyBufferToClipboard(const QString &format, const char *buffer, qsizetype size,
                           const ClipboardFormats &companions = {});

// Builds the file list and the block for the table and places it, with the URL list formats.
void CopyFileDropToClipboard(const FileDropTable &table, const QList<QByteArray> &pathBytes = {});

// Empties the clipboard and sets the text as its only content.
void copyTextToClipboard(const QString &text);
