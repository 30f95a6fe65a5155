// The interface of CMKVT32, the common-routines library: print-job helpers, recent host names,
// DOS names, the byte and line reader, two small dialogs, and drive, directory and file
// operations. Every export is imported by ordinal (see cmkvt32.def).
#pragma once

#include "win/types.h"

#define CMKVT32_API __attribute__((visibility("default")))

extern "C" {

// The library's entry: WEP (ordinal 1) answers 1.
CMKVT32_API int WINAPI CmkvtWep(int nReserved);

// Print-job helpers.

// The page geometry of a printer, filled by GetPrinterInfoKVT.
typedef struct tagPrinterPageInfo {
    INT nCallerField;    // left to the caller, never written
    INT nPhysicalWidth;  // device units
    INT nPhysicalHeight; // device units
    INT nCharWidth;      // the font's widest character, logical units
    INT nLineHeight;     // character height plus external leading, logical units
    INT nLeft;           // 0
    INT nTop;            // 0
    INT nPageWidth;      // logical units
    INT nPageHeight;     // logical units
    INT nLinesPerPage;   // physical height / line height - 3
} PrinterPageInfo, *LPPrinterPageInfo;

CMKVT32_API int WINAPI StartPrintKVT(HDC hdc, LPCSTR lpDocName);
CMKVT32_API int WINAPI StartPreFormatPrintJobKVT(HDC hdc, LPCSTR lpDocName, int nReserved);
CMKVT32_API int WINAPI NewPageKVT(HDC hdc);
CMKVT32_API int WINAPI EndPrintJobKVT(HDC hdc, int nReserved);
CMKVT32_API int WINAPI EndPreFormatPrintJobKVT(HDC hdc, int bControlD);
CMKVT32_API int WINAPI PrintPostScriptLineKVT(HDC hdc, LPCSTR lpBytes, int nCount);
CMKVT32_API int WINAPI ControlDOutKVT(HDC hdc);
CMKVT32_API int WINAPI PostScriptOutKVT(HDC hdc, HFILE hFile);
CMKVT32_API int WINAPI ReadTheFileKVT(HFILE hFile, LPSTR lpBuffer, int nCount);
CMKVT32_API int WINAPI IsFilePostScriptKVT(LPCSTR lpFileName, LPINT lpNoControlD);
CMKVT32_API int WINAPI DoesFileHaveControlDStartKVT(LPCSTR lpFileName);
CMKVT32_API int WINAPI PrinterRequiresControlDKVT(LPCSTR lpDevice, LPCSTR lpPort);
CMKVT32_API int WINAPI SetKeyKVT(LPSTR lpOut, LPCSTR lpDevice, LPCSTR lpPort);
CMKVT32_API HDC WINAPI GetPrinterDCKVT(LPCSTR lpDevice, LPCSTR lpDriver, LPCSTR lpPort);
CMKVT32_API HDC WINAPI GetDefaultPrinterDCKVT(void);
CMKVT32_API int WINAPI GetPrinterInfoKVT(HDC hdc, LPPrinterPageInfo lpInfo);

// Recent host names: section "KVT", key "Hostnames" of the local settings file, each name followed
// by ";", newest first, at most 10.
CMKVT32_API void WINAPI PutHostNamesInCBKVT(HWND hDlg, int nComboId);
CMKVT32_API void WINAPI AddHostNameToCBKVT(HWND hDlg, LPCSTR lpHostName, int nComboId);
CMKVT32_API void WINAPI DisplayListToComboBoxKVT(HWND hDlg, int nComboId, LPSTR lpList,
                                                 LPCSTR lpDelimiters);

// DOS names: 8.3 names derived from long names, validity checks and path pieces. The DOS-name
// makers return the name's length, or -63 (name too long) when the buffer is below 13 bytes.
CMKVT32_API int WINAPI GenerateNewFileNameKVT(LPCSTR lpLongName, LPSTR lpOut, int nSize);
CMKVT32_API int WINAPI GetNewDosNameKVT(LPCSTR lpLongName, LPSTR lpOut, int nSize);
CMKVT32_API int WINAPI IsValidDOSNameKVT(LPCSTR lpName);
CMKVT32_API LPSTR WINAPI GetFileNameFromSpecKVT(LPCSTR lpPath);
CMKVT32_API int WINAPI TackOnCharToDirKVT(LPSTR lpDirectory, int bAdd, int ch);

// Byte and line reader on a file opened with _lopen or OpenFile.
CMKVT32_API int WINAPI FileReadCharKVT(HFILE hFile);
CMKVT32_API int WINAPI FileReadLNKVT(LPSTR lpBuffer, int nSize, HFILE hFile);

// The log settings dialog ("LOGSETUP") and its record.
typedef struct tagLOGSETTINGS {
    WORD wCallerField; // left to the caller, never read or written by the dialog
    WORD wAppend;      // check box 101
    WORD wFormat;      // radio buttons 504 (0) and 505 (1)
    WORD wEnabled;     // check box 506: logging on
    WORD wTimeStamps;  // check box 503
    WORD wFlushLines;  // check box 507, unchecked whenever the dialog opens
    char szFileName[256];
} LOGSETTINGS, *LPLOGSETTINGS;

CMKVT32_API INT_PTR WINAPI GetLoggingDlg(HWND hOwner, LPLOGSETTINGS lpSettings);
CMKVT32_API INT_PTR CALLBACK LogDialog(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The rename dialog ("RENAMEBOX"): proposes a DOS name for the name in the buffer; 1 (OK) or 2
// (button 109) with the accepted name in the buffer, 0 (button 106), -1 (Cancel or failure).
CMKVT32_API INT_PTR WINAPI RenameFileNameDlgKVT(HWND hOwner, LPSTR lpName, int nSize);
CMKVT32_API INT_PTR CALLBACK RenameDialog(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Drive, directory and file operations. Drive indexes run from 0 (A) to 25 (Z); failures are the
// volume layer's negative FSERR_* codes, derived by ErrorHandler from the platform's last error.
CMKVT32_API int WINAPI ErrorHandler(void);
CMKVT32_API int WINAPI GetCurrentDriveKVT(void);
CMKVT32_API int WINAPI ChangeCurrentDriveKVT(int nDrive);
CMKVT32_API int WINAPI DriveExistsKVT(int nDrive);
CMKVT32_API LONG WINAPI GetDiskSizeKVT(int nDrive);
CMKVT32_API int WINAPI GetCurrentDirKVT(LPSTR lpOut, int nSize);
CMKVT32_API int WINAPI GetWorkingDirectoryKVT(LPSTR lpOut);
CMKVT32_API int WINAPI ChangeDirKVT(LPCSTR lpDirectory);
CMKVT32_API int WINAPI ChangePathKVT(LPCSTR lpPath);
CMKVT32_API int WINAPI DirectoryExistsKVT(LPCSTR lpPath);
CMKVT32_API int WINAPI MakeDirKVT(LPCSTR lpDirectory);
CMKVT32_API int WINAPI RemoveDirKVT(LPCSTR lpDirectory);
CMKVT32_API int WINAPI DeleteFileKVT(LPCSTR lpFileName);
CMKVT32_API int WINAPI RenameFileKVT(LPCSTR lpOldName, LPCSTR lpNewName);
CMKVT32_API int WINAPI SetAttributeKVT(LPCSTR lpFileName, DWORD dwAttributes);
CMKVT32_API int WINAPI GetAttributeKVT(LPCSTR lpFileName);

// List fillers: each line goes to the window with the caller's add message (LB_ADDSTRING or
// CB_ADDSTRING style: text in lParam).
CMKVT32_API void WINAPI DisplayDriveList(HWND hList, UINT uAddMessage, int bRemoteNames);
CMKVT32_API void WINAPI FindSubdirectoriesKVT(HWND hList, LPCSTR lpDirectory, UINT uAddMessage);

// Calls of the DOS file interface that have nothing to do here: each answers 0.
CMKVT32_API int WINAPI GetVolumeNameKVT(LPSTR lpBuffer, int nDrive);
CMKVT32_API int WINAPI GetDirectoryKVT(LPVOID lpReserved1, LPVOID lpReserved2);
CMKVT32_API int WINAPI GetDTAKVT(void);
CMKVT32_API int WINAPI SetDTAKVT(LPVOID lpReserved);
CMKVT32_API int WINAPI FindFirstKVT(LPVOID lpReserved1, LPVOID lpReserved2);
CMKVT32_API int WINAPI FindNextKVT(void);

} // extern "C"
