// Printing: the spooler calls (printers, documents, jobs) and the GDI's printer device
// contexts (documents, pages, the abort procedure, printer escapes and the DEVMODE record).
#pragma once

#include "win/gdi.h"
#include "win/types.h"

// Errors of the spooler.
#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63L
#endif
#ifndef ERROR_INVALID_LEVEL
// Each code has its own guard, so a header included earlier may define some of them without
// causing a redefinition.
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_INVALID_DATATYPE
#define ERROR_INVALID_DATATYPE 1804L
#endif
#ifndef ERROR_INVALID_PRINTER_STATE
#define ERROR_INVALID_PRINTER_STATE 1906L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif

// DEVMODE: the fields a printer reads.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// These bits go in dmFields and say which members of the record hold a value. Orientation and
// copies together are 0x00000001 | 0x00000100 = 0x00000101; a member whose bit is clear is to be
// ignored.
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_PRINTQUALITY 0x00000400L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A4 9

#define DM_SPECVERSION 0x0400

// The layout has no padding and comes to 124 bytes: 40 up to dmDriverExtra, 4 for dmFields, 26 for
// the thirteen shorts, 32 for the form name, 2 for dmLogPixels and 20 for the last five DWORDs.
// Inserting or resizing a member shifts the rest for programs that store or exchange the record.
typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // By Win32 convention this is the size of the public part, 124 here, without the dmDriverExtra
    // bytes of driver data that follow it. A full copy therefore takes dmSize + dmDriverExtra
    // bytes, not sizeof(DEVMODEA).
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength; // tenths of a millimetre
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef DEVMODEA DEVMODE;
typedef LPDEVMODEA LPDEVMODE;

// Documents on a printer DC.
typedef BOOL(CALLBACK* ABORTPROC)(HDC hdc, int error);

// Used with StartDocA on a device context. It is not interchangeable with DOC_INFO_1A, which the
// spooler's StartDocPrinterA takes: this one begins with its own size and has an extra fwType.
typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;

#define SP_NOTREPORTED 0x4000
// The error codes are negative, so a print call's result is tested for being greater than 0 rather
// than for being nonzero. SP_NOTREPORTED is a positive bit, not one of these codes.
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// Printer escapes.
#define NEWFRAME 1
#define ABORTDOC 2
// By Win32 convention its input is the number of another escape, and a nonzero result means that
// the escape is supported. Programs ask this before relying on an optional one such as
// PASSTHROUGH.
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define SETCOPYCOUNT 17
// In Win32 the input starts with a WORD that holds the count of the raw bytes after it, so one
// call carries at most 65535 bytes of data.
#define PASSTHROUGH 19
#define EPSPRINTING 33
#define POSTSCRIPT_PASSTHROUGH 4115

// The spooler's records.
typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

// The digit in a record's name is the Level passed with it: EnumPrintersA or GetPrinterA at level
// 1 deals in this record, at level 2 in PRINTER_INFO_2A. By Win32 convention the strings lie in
// the caller's buffer behind the records, so the buffer must be larger than the records alone and
// the pointers die with it.
typedef struct _PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
} PRINTER_INFO_1A, *LPPRINTER_INFO_1A;

typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    LPVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    // In Win32 StartTime and UntilTime are minutes after midnight UTC, so 1020 is 17:00.
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *LPPRINTER_INFO_2A;

// The printer name comes first here and the server name second, the reverse of PRINTER_INFO_2A, so
// a pointer to one record cannot be read as the other.
typedef struct _PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4A, *LPPRINTER_INFO_4A;

typedef struct _PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *LPPRINTER_INFO_5A;

typedef struct _DOC_INFO_1A {
    LPSTR pDocName;
    LPSTR pOutputFile;
    LPSTR pDatatype;
} DOC_INFO_1A, *LPDOC_INFO_1A;

// Carries the state twice: pStatus is text and Status a set of JOB_STATUS_ bits. By Win32
// convention the text, when present, takes precedence over the bits.
typedef struct _JOB_INFO_1A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pDatatype;
    LPSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
} JOB_INFO_1A, *LPJOB_INFO_1A;

// Matches JOB_INFO_1A only up to pDocument. The next slot is pNotifyName here but pDatatype there,
// so level 2 data must not be read through a level 1 pointer.
typedef struct _JOB_INFO_2A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pNotifyName;
    LPSTR pDatatype;
    LPSTR pPrintProcessor;
    LPSTR pParameters;
    LPSTR pDriverName;
    LPDEVMODEA pDevMode;
    LPSTR pStatus;
    LPVOID pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2A, *LPJOB_INFO_2A;

// Flags that can be combined: local printers and connections together are 0x00000002 | 0x00000004
// = 0x00000006.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_ICON8 0x00800000

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

// Commands are numbers, one for each SetJobA call. Pause and resume combined would be 1 | 2 = 3,
// which is cancel.
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5

// Unlike the commands, these are bits and several may be set: a job that prints while still
// spooling has 0x00000008 | 0x00000010 = 0x00000018. Test with a mask, not with equality.
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100

#define PRINTER_ACCESS_USE 0x00000008

// The print-provider interface: a provider library exports InitializePrintProvidor, which fills
// the spooler's table of its entry points; the spooler routes calls for the printers and ports
// the provider opens through that table.
typedef struct _PROVIDOR_INFO_1A {
    LPSTR pName;        // the provider's name, the key it is kept under
    LPSTR pEnvironment; // none: every environment
    LPSTR pDLLName;     // the library, as LoadLibrary takes it
} PROVIDOR_INFO_1A, *LPPROVIDOR_INFO_1A;

// The entry points in the spooler's order, 50 slots. The slots the spooler routes carry their
// signatures; a provider fills the others with stubs the spooler never calls.
typedef struct _PRINTPROVIDOR {
    // The position of a slot is the contract between spooler and provider. Reordering, inserting
    // or removing one makes a provider built against the earlier layout receive calls meant for
    // another function.
    BOOL(WINAPI* fpOpenPrinter)
    (LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
    BOOL(WINAPI* fpSetJob)(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
    BOOL(WINAPI* fpGetJob)
    (HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
    BOOL(WINAPI* fpEnumJobs)
    (HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
     LPDWORD pcbNeeded, LPDWORD pcReturned);
    // A FARPROC slot fixes only the position; its type says nothing of the real parameters.
    // Routing such a slot means giving it a full signature here, which leaves its size and the
    // slots after it unchanged.
    FARPROC fpAddPrinter;
    FARPROC fpDeletePrinter;
    FARPROC fpSetPrinter;
    BOOL(WINAPI* fpGetPrinter)
    (HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
    BOOL(WINAPI* fpEnumPrinters)
    (DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
     LPDWORD pcReturned);
    FARPROC fpAddPrinterDriver;
    FARPROC fpEnumPrinterDrivers;
    FARPROC fpGetPrinterDriver;
    FARPROC fpGetPrinterDriverDirectory;
    FARPROC fpDeletePrinterDriver;
    FARPROC fpAddPrintProcessor;
    FARPROC fpEnumPrintProcessors;
    FARPROC fpGetPrintProcessorDirectory;
    FARPROC fpDeletePrintProcessor;
    FARPROC fpEnumPrintProcessorDatatypes;
    // Returns a DWORD where the neighbouring slots return BOOL: by Win32 convention it is the
    // job's id, with 0 for failure.
    DWORD(WINAPI* fpStartDocPrinter)(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
    BOOL(WINAPI* fpStartPagePrinter)(HANDLE hPrinter);
    BOOL(WINAPI* fpWritePrinter)(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
    BOOL(WINAPI* fpEndPagePrinter)(HANDLE hPrinter);
    BOOL(WINAPI* fpAbortPrinter)(HANDLE hPrinter);
    BOOL(WINAPI* fpReadPrinter)(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead);
    BOOL(WINAPI* fpEndDocPrinter)(HANDLE hPrinter);
    FARPROC fpAddJob;
    FARPROC fpScheduleJob;
    FARPROC fpGetPrinterData;
    FARPROC fpSetPrinterData;
    FARPROC fpWaitForPrinterChange;
    BOOL(WINAPI* fpClosePrinter)(HANDLE hPrinter);
    FARPROC fpAddForm;
    FARPROC fpDeleteForm;
    FARPROC fpGetForm;
    FARPROC fpSetForm;
    FARPROC fpEnumForms;
    FARPROC fpEnumMonitors;
    FARPROC fpEnumPorts;
    FARPROC fpAddPort;
    FARPROC fpConfigurePort;
    FARPROC fpDeletePort;
    FARPROC fpCreatePrinterIC;
    FARPROC fpPlayGdiScriptOnPrinterIC;
    FARPROC fpDeletePrinterIC;
    FARPROC fpAddPrinterConnection;
    FARPROC fpDeletePrinterConnection;
    FARPROC fpPrinterMessageBox;
    FARPROC fpAddMonitor;
    // The last slot sets sizeof(PRINTPROVIDOR), which is passed as cbPrintProvidor: 50 pointers,
    // or 400 bytes with 8-byte pointers.
    FARPROC fpDeleteMonitor;
} PRINTPROVIDOR, *LPPRINTPROVIDOR;

// What a provider library exports (by this name); cbPrintProvidor is sizeof(PRINTPROVIDOR).
typedef BOOL(WINAPI* PFN_INITIALIZEPRINTPROVIDOR)(LPPRINTPROVIDOR pPrintProvidor,
                                                  DWORD cbPrintProvidor, LPSTR pFullRegistryPath);

#ifdef __cplusplus
extern "C" {
#endif

// The spooler.
KVT_API BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter,
                                 LPPRINTER_DEFAULTSA pDefault);
KVT_API BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// The usual order on one printer handle is StartDocPrinterA, then StartPagePrinter, WritePrinter
// and EndPagePrinter for each page, then EndDocPrinter and at last ClosePrinter. AbortPrinter
// drops the document instead of finishing it.
KVT_API DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
KVT_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
KVT_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
KVT_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
KVT_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
KVT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter);
// Callers normally call twice: first with cbBuf 0 to learn the size through pcbNeeded, then with a
// buffer of that size. The printers can change in between, so the second call may again find the
// buffer too small.
KVT_API BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum,
                                  DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
KVT_API BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded);
// FirstJob is a zero-based position in the queue, not a job id, and NoJobs caps how many are
// returned.
KVT_API BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level,
                              LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
KVT_API BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded);
// By Win32 convention Level 0 with a null pJob changes no job data and only carries out Command.
KVT_API BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// The default printer's name (WIN.INI [windows] device=, up to its first comma).
KVT_API BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);

// Installs a print provider: the library is loaded and initialised once to prove it, then kept
// under the provider's name so that every process's spooler routes through it.
KVT_API BOOL WINAPI AddPrintProvidorA(LPSTR pName, DWORD Level, LPBYTE pProvidorInfo);
KVT_API BOOL WINAPI ReadPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead);

// These plain macros replace the bare word wherever it appears after the include, so a class
// method named GetJob becomes GetJobA in every file that sees this header.
#define AddPrintProvidor AddPrintProvidorA
#define OpenPrinter OpenPrinterA
#define StartDocPrinter StartDocPrinterA
#define EnumPrinters EnumPrintersA
#define GetPrinter GetPrinterA
#define EnumJobs EnumJobsA
#define GetJob GetJobA
#define SetJob SetJobA
#define GetDefaultPrinter GetDefaultPrinterA

// Printer device contexts (made by CreateDC/CreateIC with a printer's name as the device).
KVT_API int WINAPI StartDocA(HDC hdc, const DOCINFOA* lpdi);
KVT_API int WINAPI EndDoc(HDC hdc);
// Pages nest inside a document: StartDocA, then StartPage and EndPage around each page's drawing,
// then EndDoc. AbortDoc ends the document early.
KVT_API int WINAPI StartPage(HDC hdc);
KVT_API int WINAPI EndPage(HDC hdc);
KVT_API int WINAPI AbortDoc(HDC hdc);
KVT_API int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc);
// Has no size for lpvOutData, so the caller must know how much the escape writes. ExtEscape takes
// cbOutput for that.
KVT_API int WINAPI Escape(HDC hdc, int nEscape, int cbInput, LPCSTR lpvInData, LPVOID lpvOutData);
KVT_API int WINAPI ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput,
                             LPSTR lpszOutData);
// Meant for use between pages, for example to turn one page to landscape, not between StartPage
// and EndPage.
KVT_API HDC WINAPI ResetDCA(HDC hdc, const DEVMODEA* lpdm);

#define StartDoc StartDocA
#define ResetDC ResetDCA

#ifdef __cplusplus
}
#endif
