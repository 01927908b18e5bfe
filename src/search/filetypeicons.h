#pragma once
// The icons of the result list: one per file type, shared by all rows of that type.
// Index 0 is the folder picture, 1 the blank page; types found by the walk follow.
#include <QIcon>
#include <QString>

namespace filetypeicons {

constexpr int FolderIcon = 0;
constexpr int BlankIcon = 1;

// The icon index of a file's type, judged by its name only (no file is opened, so a pipe or a
// device never blocks the walk). Safe on any thread.
int indexForName(const QString &fileName);
// The icon of an index: the icon theme's picture of the type, else its generic picture, else our
// own picture of the type (Word, Excel, PowerPoint, PDF or the generic document). The indexes 0
// and 1 give the folder and the blank page. User-interface thread only.
QIcon icon(int index);

} // namespace filetypeicons
