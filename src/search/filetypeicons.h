#pragma once
// The icons of the result list: one per file type, shared by all rows of that type (the indexes:
// filetypeindex.h).
#include "search/filetypeindex.h"

#include <QIcon>

namespace filetypeicons {

// The icon of an index: the icon theme's picture of the type, else its generic picture, else our
// own picture of the type (Word, Excel, PowerPoint, PDF or the generic document). The indexes 0
// and 1 give the folder and the blank page. User-interface thread only.
QIcon icon(int index);

} // namespace filetypeicons
