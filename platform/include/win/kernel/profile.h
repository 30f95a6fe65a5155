// The profile functions: private INI files and WIN.INI in the Windows directory.
#pragma once

#include "win/types.h"

extern "C" {

// nSize counts the NUL, so a 20-character value read with nSize 10 is cut and returns 9. A NULL
// key lists the section's key names, and a NULL section lists the section names, each name ending
// in a NUL and the list in one more.
KVT_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                              LPSTR lpReturnedString, DWORD nSize,
                                              LPCSTR lpFileName);
// The default is signed but the result is not: a default of -1 comes back as 0xFFFFFFFF, so cast
// to int before testing for a negative.
KVT_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                          LPCSTR lpFileName);
// Entries come back as whole lines: a=1, NUL, b=2, NUL, then a final NUL.
KVT_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString,
                                               DWORD nSize, LPCSTR lpFileName);
KVT_API DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize,
                                                    LPCSTR lpFileName);
// NULL works as a delete: a NULL lpString removes the key, and a NULL lpKeyName removes the whole
// section.
KVT_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                               LPCSTR lpFileName);
// Replaces all the section's entries, so keys not in lpString are lost.
KVT_API BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString,
                                                LPCSTR lpFileName);

// These take no file name, since they work on WIN.INI.
KVT_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                       LPSTR lpReturnedString, DWORD nSize);
KVT_API UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
KVT_API DWORD WINAPI GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize);
KVT_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
KVT_API BOOL WINAPI WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString);

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileSection GetPrivateProfileSectionA
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
#define WritePrivateProfileString WritePrivateProfileStringA
#define WritePrivateProfileSection WritePrivateProfileSectionA
#define GetProfileString GetProfileStringA
#define GetProfileInt GetProfileIntA
#define GetProfileSection GetProfileSectionA
#define WriteProfileString WriteProfileStringA
#define WriteProfileSection WriteProfileSectionA
}
