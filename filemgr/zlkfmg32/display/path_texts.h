// Path texts in the remote system's own syntax: joining a directory and a name, the path up to
// a path-bar component, splitting a path into components and shortening a long path.
#pragma once

#include "display_state.h"
#include "win/types.h"

// The file manager's own error codes beside the volume layer's.
#define FSERR_LISTBOX (-156)
#define FSERR_LISTBOXFULL (-157)
#define FSERR_OSMISMATCH (-162)
#define FSERR_BADPATH (-163)

// A new moveable string: lpDirectory (may be null) joined with lpName (may be null) by the
// rules of nOSType; 0 for systems without directory syntax or when out of memory.
HGLOBAL JoinPath(int nOSType, LPCSTR lpDirectory, LPCSTR lpName);

// A new moveable string: the first nChars characters of lpPath, ended with "'" on MVS and
// "]" on VMS.
HGLOBAL PathUpToComponent(int nOSType, LPCSTR lpPath, int nChars);

// Splits lpPath into components measured in hFont (hDC selects it); fills *lphSegments
// (PATH_SEGMENT each), the count and the full width. 0, -163 for a path outside the syntax,
// -12 out of memory.
int SplitPath(int nOSType, LPCSTR lpPath, HDC hDC, HGLOBAL* lphSegments, WORD* lpCount,
              LONG* lpFullWidth);

// lpPath shortened to at most nMax characters as prefix + "..." + tail; its length.
int ShortenPath(int nOSType, LPCSTR lpPath, int nMax, LPSTR lpOut, int nSize);

// Whether a partial-view pattern holds a directory separator of the system (refused).
bool PatternHasSeparator(int nOSType, LPCSTR lpPattern);
