#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The file-drop block: the clipboard layout that carries a list of files to paste, built byte by
// byte. A 20-byte header (offset of the list, drop point x and y, non-client flag, wide flag) is
// followed by the file list in UTF-16LE: every slot of the table followed by a NUL, then one more
// NUL. Readers stop at the first empty entry.

// The table has 1000 slots; when more files are selected it grows to one slot per file, so every
// selected file is placed.
constexpr qsizetype kFileDropSlots = 1000;
constexpr int kFileDropHeaderSize = 20;
// Our name for the block on the clipboard, beside the formats file managers here read.
inline const QString kFileDropMime = QStringLiteral("application/x-hdrop");
inline const QString kUriListMime = QStringLiteral("text/uri-list");
inline const QString kGnomeCopiedFilesMime = QStringLiteral("x-special/gnome-copied-files");

using FileDropTable = QStringList;

// The table for the given paths: path n in slot n-1, the remaining slots of the 1000 empty.
FileDropTable makeFileDropTable(const QStringList &paths);
// The file list text: each slot's text and a NUL, then the closing NUL.
QString MakeFileDropList(const FileDropTable &table);
// The whole block for a file list text: header, then the text's UTF-16LE bytes.
QByteArray makeFileDropBlock(const QString &fileList);

// text/uri-list (one file URL per line, CR LF) and x-special/gnome-copied-files ("copy", then one
// URL per line) for the filled slots, up to the first empty one, as a reader of the block sees them.
// `pathBytes`, where given, are the file system's bytes of the table's paths in the same order: the
// URLs are made from them, so a name that is not valid UTF-8 still reaches its file. The block itself
// is UTF-16 by its layout and can carry such a name only as its shown text.
QByteArray makeUriList(const FileDropTable &table, const QList<QByteArray> &pathBytes = {});
QByteArray makeGnomeCopiedFiles(const FileDropTable &table, const QList<QByteArray> &pathBytes = {});

// Everything a copy of the files places on the clipboard, each under its format's name: the block
// (kFileDropMime) first, then text/uri-list and x-special/gnome-copied-files, the URLs made once for
// both. Placing them is the window's part (actions/clipboard.h).
using ClipboardFormats = QList<std::pair<QString, QByteArray>>;
ClipboardFormats fileDropFormats(const FileDropTable &table, const QList<QByteArray> &pathBytes = {});
