#pragma once
// The file types of the result list's icons: one index per type, shared by all rows of that type.
// Index 0 is the folder picture, 1 the blank page; types found by the walk follow. The pictures
// themselves are the window's (filetypeicons.h).
#include <QString>

namespace filetypeicons {

constexpr int FolderIcon = 0;
constexpr int BlankIcon = 1;

// The icon index of a file's type, judged by its name only (no file is opened, so a pipe or a
// device never blocks the walk). Safe on any thread.
int indexForName(const QString &fileName);

// Where the picture of a type's index comes from: the icon theme's name of the type and of its
// generic kind, and our own picture of the type (a resource path) where the theme has neither.
struct TypePictures {
    QString iconName;
    QString genericIconName;
    QString ownPicture;
};
// The pictures of an index given by indexForName; all empty for the indexes 0 and 1 and for an
// index never given. Safe on any thread.
TypePictures typePictures(int index);

} // namespace filetypeicons
