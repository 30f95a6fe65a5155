// Reading a directory: the bounded listing read into an ENTRY_ARRAY and the change of a file
// system's directory by a text.
#pragma once

#include "win/types.h"

// Reads one listing of hPath into a new ENTRY_ARRAY (filter: FSL_* bits). With bUsePattern on
// a local file system the path is a wildcard pattern. The count, or the error (no array).
int ReadDirectory(HGLOBAL hFS, HGLOBAL hPath, HGLOBAL* lphArray, WORD wFilter, int bUsePattern);

// ChDir on a moveable copy of the text: 0 for an empty text, the text's length on success,
// else the error.
int ChangeDirectoryByText(HGLOBAL hFS, LPCSTR lpDirectory);
