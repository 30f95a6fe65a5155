// Text: the string functions, formatted output, character classes and case, and conversion
// between the ANSI and OEM code pages, UTF-8 and UTF-16.
#pragma once

#include "win/types.h"

#include <stdarg.h>

extern "C" {

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

KVT_API LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
KVT_API LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
KVT_API LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
KVT_API int WINAPI lstrlenA(LPCSTR lpString);
KVT_API int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
KVT_API int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// Output is capped at 1024 characters including the terminator.
KVT_API int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
KVT_API int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

// Called with a pointer whose high word is zero, the character in its low word is converted
// and returned in the same way.
KVT_API LPSTR WINAPI CharUpperA(LPSTR lpsz);
KVT_API LPSTR WINAPI CharLowerA(LPSTR lpsz);
KVT_API DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
KVT_API DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
KVT_API LPSTR WINAPI CharNextA(LPCSTR lpsz);
KVT_API LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
KVT_API LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
KVT_API LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar,
                                 DWORD dwFlags);
KVT_API BOOL WINAPI IsCharAlphaA(CHAR ch);
KVT_API BOOL WINAPI IsCharAlphaNumericA(CHAR ch);
KVT_API BOOL WINAPI IsCharUpperA(CHAR ch);
KVT_API BOOL WINAPI IsCharLowerA(CHAR ch);
KVT_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);

// The OEM and ANSI conversions may be made in place. Where one character takes more bytes
// in the target code page than in the source, output stops at the source's length.
KVT_API BOOL WINAPI CharToOemA(LPCSTR pSrc, LPSTR pDst);
KVT_API BOOL WINAPI OemToCharA(LPCSTR pSrc, LPSTR pDst);
KVT_API BOOL WINAPI CharToOemBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);
KVT_API BOOL WINAPI OemToCharBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);

KVT_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                       int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
KVT_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                       int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                       LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
KVT_API UINT WINAPI GetACP(void);
KVT_API UINT WINAPI GetOEMCP(void);

#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrlen lstrlenA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
#define CharNextEx CharNextExA
#define CharPrevEx CharPrevExA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA
#define CharToOem CharToOemA
#define OemToChar OemToCharA
#define CharToOemBuff CharToOemBuffA
#define OemToCharBuff OemToCharBuffA
#define AnsiToOem CharToOemA
#define OemToAnsi OemToCharA
#define AnsiToOemBuff CharToOemBuffA
#define OemToAnsiBuff OemToCharBuffA
#define AnsiUpper CharUpperA
#define AnsiLower CharLowerA
#define AnsiNext CharNextA
#define AnsiPrev CharPrevA
}
