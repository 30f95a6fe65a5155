// Atoms: the process's local atom table and the desktop's global atom table.
#pragma once

#include "win/types.h"

extern "C" {

// String atoms take the values 0xC000..0xFFFF; integer atoms are 1..0xBFFF.
#define MAXINTATOM 0xC000

KVT_API ATOM WINAPI AddAtomA(LPCSTR lpString);
KVT_API ATOM WINAPI FindAtomA(LPCSTR lpString);
KVT_API UINT WINAPI GetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);
KVT_API ATOM WINAPI DeleteAtom(ATOM nAtom);

KVT_API ATOM WINAPI GlobalAddAtomA(LPCSTR lpString);
KVT_API ATOM WINAPI GlobalFindAtomA(LPCSTR lpString);
KVT_API UINT WINAPI GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);
KVT_API ATOM WINAPI GlobalDeleteAtom(ATOM nAtom);

#define AddAtom AddAtomA
#define FindAtom FindAtomA
#define GetAtomName GetAtomNameA
#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA
}
