#pragma once
// Where a result row's file is: its folder, shared with the other rows of that folder, and its name.
#include "search/captionparts.h"
#include "search/rowfolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// A Linux file name is bytes, not always UTF-8. The path keeps the name as the file system's bytes
// and the folder's text and bytes once for all its files, so every file action, through pathBytes(),
// reaches exactly the listed file whatever the texts show; the texts are decoded from the bytes.
//
// An ASCII name of up to 32 bytes (nearly every name) is kept in place, so a million rows need no
// allocation of their own; a longer one, or one with other characters, in one block of its own,
// which then also holds the name's text, so that sorting and comparing never decode.
class RowPath {
public:
    RowPath() { }
    RowPath(const RowPath &other);
    RowPath(RowPath &&other) noexcept;
    RowPath &operator=(const RowPath &other);
    RowPath &operator=(RowPath &&other) noexcept;
    ~RowPath() { freeName(); }

    // The path exactly as the file system names the file: what every file action uses.
    QByteArray pathBytes() const;
    // The path as text, for showing (invalid UTF-8 shows as U+FFFD).
    QString path() const;
    // The folder, its path ending in "/"; null when the path has no "/".
    const RowFolderRef &folder() const { return m_folder; }
    // The name (what follows the last "/") as the file system's bytes, and as text.
    QByteArrayView nameBytes() const { return QByteArrayView(nameData(), m_nameLength); }
    QString nameText() const;
    // Whether every byte of the name is below 0x80 (its bytes are then its text).
    bool nameIsAscii() const { return m_nameAscii; }

    // Sets the path from the file system's bytes; the folder is the part up to the last "/".
    void setPathBytes(QByteArrayView bytes);
    // Sets the path from its text.
    void setPath(const QString &text);
    // The file `name` (`length` bytes, no "/") in `folder`: how the walk names a file.
    void setName(RowFolderRef folder, const char *name, qsizetype length);

    // The caption column 0 shows under the hide options, read in place: the full path, or the name
    // alone, in either case without the name's extension (from its last ".") when that is hidden.
    CaptionParts captionParts(bool hidePath, bool hideExtension) const;

private:
    static constexpr qsizetype kLocalBytes = 32;
    struct NameBlock;
    void setNameBytes(const char *name, qsizetype length);
    void copyNameFrom(const RowPath &other);
    void freeName();
    const char *nameData() const;

    RowFolderRef m_folder;
    union {
        char m_local[kLocalBytes]; // the name, when it is short and ASCII
        NameBlock *m_block;        // otherwise
    };
    uint32_t m_nameLength = 0; // bytes
    bool m_nameAscii : 1 = true;
    bool m_nameOnHeap : 1 = false;
};
Q_DECLARE_TYPEINFO(RowPath, Q_RELOCATABLE_TYPE);

// The code units of bytes decoded as a file name (UTF-8; an invalid sequence shows as U+FFFD).
QString decodedName(const char *bytes, qsizetype length);
