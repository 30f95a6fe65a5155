// The interface of CMKVT32, the common-routines library: print-job helpers (and, by family,
// the routines the programs share). Every export is imported by ordinal (see cmkvt32.def).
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

} // extern "C"
