// The interface of KVTUT32, the utility library every program links: settings in the local and
// global INI files, the directory lists of the Paths section, string, byte, sort, text-file and
// memory helpers, the libraries it loads at run time (language resources, Winsock, 3-D controls),
// the about boxes, platform detection and the module registry. Every export is imported by
// ordinal (see kvtut32.def).
#pragma once

#include "win/types.h"

#define KVTUT32_API __attribute__((visibility("default")))

extern "C" {

// Callbacks of the index sorts: the sorts pass only indexes, the caller owns the items.
// The compare callback returns a negative value when item i belongs before item j.
typedef int(CALLBACK* KVTSORTCOMPAREPROC)(LPVOID lpContext, int i, int j);
typedef void(CALLBACK* KVTSORTSWAPPROC)(LPVOID lpContext, int i, int j);

// Settings: reads fall back from the local file to the global file to the default; writes go to
// the local file only. Results are lengths (reads) or 1 / -1 (writes).
KVTUT32_API int WINAPI GetIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                       LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault);
KVTUT32_API int WINAPI GetGlobalIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                             LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetGlobalIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault);
KVTUT32_API int WINAPI GetProfileStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                           LPSTR lpOut, int nSize, int nReserved1, int nReserved2);
KVTUT32_API int WINAPI GetProfileIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault,
                                        int nReserved1, int nReserved2);
KVTUT32_API int WINAPI WriteIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpText);
KVTUT32_API int WINAPI WriteIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue);
KVTUT32_API int WINAPI WriteProfileStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpText);
KVTUT32_API int WINAPI WriteProfileIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue);
KVTUT32_API int WINAPI LwriteprofileintKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue,
                                           int nReserved);
KVTUT32_API int WINAPI GetLocalPathKVT(LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetGlobalPathKVT(LPSTR lpOut, int nSize);
// A first start on a fresh root: creates the local file with the default Paths (KVT_CFG the
// config directory beside the programs, PROFILE the Windows directory), leaving lists already set
// alone. 1 when the local file exists afterwards, 0 when it could not be written.
KVTUT32_API int WINAPI EnsureSettingsKVT(void);

// Window rectangles: keys "Left", "Top", "Right", "Bottom" of a section of the local file.
KVTUT32_API int WINAPI GetAppWindowSizeKVT(LPCSTR lpSection, LPRECT lpRect);
KVTUT32_API int WINAPI LgetwindowsizeKVT(LPCSTR lpSection, LPRECT lpRect, int nReserved);
KVTUT32_API int WINAPI WriteAppWindowSizeKVT(LPCSTR lpSection, int nLeft, int nTop, int nRight,
                                             int nBottom);
KVTUT32_API int WINAPI LwritewindowsizeKVT(LPCSTR lpSection, int nLeft, int nTop, int nRight,
                                           int nBottom, int nReserved);

// Library exit: frees the per-process settings state; 1.
KVTUT32_API int WINAPI WEP(int nReserved);

// Directory lists of the Paths section of the local file (";"-separated; "server:path" entries
// are used as UNC paths).
KVTUT32_API int WINAPI GetAllPathsKVT(LPCSTR lpKey, LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetKeyStringKVT(LPCSTR lpKey, LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetFileLocationKVT(LPCSTR lpFileName, LPCSTR lpKey, LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI GetFirstWriteablePathKVT(LPCSTR lpKey, LPSTR lpOut, int nSize);
KVTUT32_API int WINAPI Get1stWrtNetPathKVT(LPCSTR lpKey, LPSTR lpOut, int nSize);
KVTUT32_API HFILE WINAPI OpenProfileKVT(LPCSTR lpFileName, WORD wStyle);
KVTUT32_API HFILE WINAPI OpenScriptKVT(LPCSTR lpFileName, WORD wStyle);
KVTUT32_API int WINAPI AddPathToINIKVT(LPCSTR lpKey, LPCSTR lpDirectory);
KVTUT32_API int WINAPI RemovePathFromINIKVT(LPCSTR lpKey, LPCSTR lpDirectory);
KVTUT32_API int WINAPI SearchForItemInBufferKVT(LPSTR lpBuffer, LPCSTR lpItem, LPCSTR lpDelimiters);

// Strings: they step over double-byte characters with the platform's next-character function.
KVTUT32_API LPSTR WINAPI LstrtokKVT(LPSTR* lplpCursor, LPCSTR lpDelimiters);
KVTUT32_API LPSTR WINAPI LstrncpyKVT(LPSTR lpDest, LPCSTR lpSource, int n);
KVTUT32_API LPSTR WINAPI LstrncatKVT(LPSTR lpDest, LPCSTR lpSource, int n);
KVTUT32_API LPSTR WINAPI LstrchrKVT(LPCSTR lpText, int ch);
KVTUT32_API LPSTR WINAPI LstrrchrKVT(LPCSTR lpText, int ch);
KVTUT32_API LPSTR WINAPI LstrstrKVT(LPCSTR lpText, LPCSTR lpPattern);
KVTUT32_API int WINAPI LstrncmpKVT(LPCSTR lpA, LPCSTR lpB, int n);
KVTUT32_API int WINAPI LstrncmpiKVT(LPCSTR lpA, LPCSTR lpB, int n);
KVTUT32_API LONG WINAPI StringToIntKVT(LPSTR lpText, int nBase);
KVTUT32_API int WINAPI LisspaceKVT(int ch);
KVTUT32_API LPSTR WINAPI LfirstspaceKVT(LPCSTR lpText);
KVTUT32_API LPSTR WINAPI LlastspaceKVT(LPCSTR lpText);
KVTUT32_API LPSTR WINAPI LskipspaceKVT(LPCSTR lpText);

// Byte blocks.
KVTUT32_API int WINAPI bSetKVT(LPVOID lpBuffer, int nValue, int nCount);
KVTUT32_API int WINAPI bZeroKVT(LPVOID lpBuffer, int nCount);
KVTUT32_API int WINAPI bCopyKVT(LPCVOID lpSource, LPVOID lpDest, int nCount);
KVTUT32_API int WINAPI bCompareKVT(LPCVOID lpA, LPCVOID lpB, int nCount);

// Index sorts: count or first..last (inclusive) positions, through the caller's callbacks.
KVTUT32_API void WINAPI Qsort1KVT(LPVOID lpContext, WORD wCount, KVTSORTCOMPAREPROC lpfnCompare,
                                  KVTSORTSWAPPROC lpfnSwap);
KVTUT32_API void WINAPI Qsort2KVT(LPVOID lpContext, WORD wFirst, WORD wLast,
                                  KVTSORTCOMPAREPROC lpfnCompare, KVTSORTSWAPPROC lpfnSwap);
KVTUT32_API void WINAPI ShellSort1KVT(LPVOID lpContext, WORD wCount, KVTSORTCOMPAREPROC lpfnCompare,
                                      KVTSORTSWAPPROC lpfnSwap);
KVTUT32_API void WINAPI ShellSort2KVT(LPVOID lpContext, WORD wFirst, WORD wLast,
                                      KVTSORTCOMPAREPROC lpfnCompare, KVTSORTSWAPPROC lpfnSwap);

// Buffered text-file reader (carriage returns are skipped) and the keyed line search.
KVTUT32_API HGLOBAL WINAPI FileOpenKVT(LPCSTR lpFileName, UINT uStyle);
KVTUT32_API void WINAPI FileCloseKVT(HGLOBAL hReader);
KVTUT32_API int WINAPI FileGetcKVT(HGLOBAL hReader);
KVTUT32_API LPSTR WINAPI FileGetsKVT(LPSTR lpBuffer, int n, HGLOBAL hReader);
KVTUT32_API int WINAPI SearchForStringByKeysKVT(LPCSTR lpKey1, LPCSTR lpKey2, LPCSTR lpFileName,
                                                LPCSTR lpDelimiters, LPSTR lpOut, int nSize);

// Zeroed, locked global-heap blocks, and a file-existence test.
KVTUT32_API LPVOID WINAPI GetGlobalMemoryKVT(DWORD dwSize);
KVTUT32_API void WINAPI FreeGlobalMemoryKVT(LPVOID lpBlock);
KVTUT32_API int WINAPI IsKVTFileExists(LPCSTR lpFileName);

// Window and resource helpers: centring a pop-up over its parent or the screen, and a
// common-dialog filter list from a string resource whose last character separates the pairs.
KVTUT32_API int WINAPI CenterPopupKVT(HWND hWnd, HWND hParent, BOOL bRepaint);
KVTUT32_API int WINAPI LoadFilterKVT(HINSTANCE hModule, UINT uId, LPSTR lpBuffer, int nSize);

// Language resource libraries and help files. A bare name is looked for in the directories of
// Paths/LANG_CFG; a failed load gives back the caller's own module.
KVTUT32_API HMODULE WINAPI GetResourcesKVT(LPCSTR lpLibFileName, HMODULE hFallback);
KVTUT32_API void WINAPI FreeResourcesKVT(HMODULE hFallback, HMODULE hModule);
KVTUT32_API void WINAPI FreeResourcesAndWinsockKVT(HMODULE hFallback, HMODULE hModule);
KVTUT32_API int WINAPI GetHelpPathKVT(LPCSTR lpHelpFile, LPSTR lpOut, int nSize);

// Winsock loaded at run time and bound by ordinal. wrhostent returns 0 for a dotted address (stored
// through lpAddress), the host entry when the name resolved, or (WSock_hostent*)-1 on failure.
struct WSock_hostent;
KVTUT32_API int WINAPI LoadWinsockDLL(void);
KVTUT32_API void WINAPI UnloadWinsockDLL(void);
KVTUT32_API int WINAPI WinSockStartup(void);
KVTUT32_API struct WSock_hostent* WINAPI wrhostent(HGLOBAL hHost, FARPROC lpfnHook,
                                                   LPDWORD lpAddress);
KVTUT32_API DWORD WINAPI wrhost(HGLOBAL hHost, FARPROC lpfnHook);
KVTUT32_API LPSTR WINAPI wraddr(DWORD dwAddress, FARPROC lpfnHook);
KVTUT32_API DWORD WINAPI getmyipaddr(void);

// The 3-D controls library, use-counted; the forwarders return 0 while it is not loaded.
KVTUT32_API int WINAPI LoadCtl3dv2DLL(void);
KVTUT32_API void WINAPI UnloadCtl3dv2DLL(void);
KVTUT32_API BOOL WINAPI Ctl3d_SubclassDlgEx(HWND hDlg, DWORD dwFlags);
KVTUT32_API BOOL WINAPI Ctl3d_ColorChange(void);
KVTUT32_API BOOL WINAPI Ctl3d_SubclassCtl(HWND hWnd);
KVTUT32_API BOOL WINAPI Ctl3d_AutoSubclass(HINSTANCE hInstance);
KVTUT32_API BOOL WINAPI Ctl3d_Register(HINSTANCE hInstance);
KVTUT32_API BOOL WINAPI Ctl3d_Unregister(HINSTANCE hInstance);

// About boxes: the version box from the modules' version resources (at most 6 rows) and the
// older box from the caller's description text ("title\nproduct\nnotice").
KVTUT32_API INT_PTR WINAPI ProAboutKVT(HWND hOwner, const HMODULE* lpModules, int nCount,
                                       LPCSTR lpIconName);
KVTUT32_API INT_PTR CALLBACK ProAboutDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
KVTUT32_API INT_PTR WINAPI AboutKVT(HWND hOwner, LPCSTR lpDescription, HICON hIcon);
KVTUT32_API INT_PTR CALLBACK AboutDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Platform detection from GetVersionEx.
KVTUT32_API void WINAPI KVTGetOSVersion(LPDWORD lpMajor, LPDWORD lpMinor);
KVTUT32_API int WINAPI KVTOnWin95(void);
KVTUT32_API int WINAPI KVTOnWinNT(void);
KVTUT32_API int WINAPI KVTOnWin32s(void);

// The per-process registry of up to 20 module handles, in registration order.
KVTUT32_API int WINAPI RegisterDLLInstance(HMODULE hModule);
KVTUT32_API int WINAPI UnRegisterDLLInstance(HMODULE hModule);
KVTUT32_API HMODULE* WINAPI GetDLLInstances(LPINT lpCount);

} // extern "C"
