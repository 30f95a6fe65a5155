// The seven file types of the lists: their indexes, the extension lists read at start-up and
// the lookup of a name's type.
#pragma once

#include "win/types.h"

#define FT_DIRECTORY 0
#define FT_EXECUTABLE 1
#define FT_TEXT 2
#define FT_WORDPROCESS 3
#define FT_PROFILE 4
#define FT_SPREADSHEET 5
#define FT_BINARY 6
#define FT_COUNT 7

// Builds the type table from section "Zelkor FTP" (keys are strings 7-13).
void BuildFileTypeTable(void);
void FreeFileTypeTable(void);

// The type of a name: FT_DIRECTORY for a directory, else by the extension after the last ".".
int FileTypeOfName(LPCSTR lpName, bool bDirectory);
