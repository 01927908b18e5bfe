#pragma once
// A folder's path as the walk carries it: its text for showing and the file system's bytes for
// reaching the files (a name that is not valid UTF-8 does not come back from its text), both ending
// in "/". The rows of the folder's files share it.
#include "search/rowfolder.h"

using WalkFolderPath = RowFolderRef;
