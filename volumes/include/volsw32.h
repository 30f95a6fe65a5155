// The volume layer's interface: the file-system switch's exports, the driver ordinal
// interface, the records the switch, the drivers and the application share, and every code
// family of the layer. The switch is imported by name; the drivers are bound by ordinal.
#pragma once

#include "win/types.h"

#define VOLSW32_API __attribute__((visibility("default")))

extern "C" {

// ---- Code families -------------------------------------------------------------------------

// Error codes: every operation returns 0 (or a count) on success, minus an error number on
// failure.
#define FSERR_NOENT (-2)
#define FSERR_IO (-5)
#define FSERR_NXIO (-6)
#define FSERR_BADF (-9)
#define FSERR_NOMEM (-12)
#define FSERR_ACCES (-13)
#define FSERR_EXIST (-17)
#define FSERR_NODEV (-19)
#define FSERR_ISDIR (-21)
#define FSERR_INVAL (-22)
#define FSERR_NOSPC (-28)
#define FSERR_WOULDBLOCK (-35)
#define FSERR_NOPROTO (-42)
#define FSERR_PROTONOSUPPORT (-43)
#define FSERR_OPNOTSUPP (-45)
#define FSERR_PFNOSUPPORT (-46)
#define FSERR_NOBUFS (-55)
#define FSERR_NOTCONN (-57)
#define FSERR_TIMEDOUT (-60)
#define FSERR_NAMETOOLONG (-63)
#define FSERR_NOEXPAND (-66)
#define FSERR_NOHOST (-67)
#define FSERR_NOTCREATED (-69)
#define FSERR_BADNAME (-72)
#define FSERR_DIALOG (-73)
#define FSERR_CONNCANCELLED (-86)
#define FSERR_PATHTOOLONG (-100)
#define FSERR_NOUSER (-150)
#define FSERR_BADPASSWORD (-151)
#define FSERR_CANCELLED (-152)
#define FSERR_SKIPPED (-153)
#define FSERR_BADLISTING (-154)
#define FSERR_NONAMES (-155)
#define FSERR_BADREPLY (-158)
#define FSERR_DISKFULL (-159)
#define FSERR_SRCOPEN (-160)
#define FSERR_DSTOPEN (-161)
#define FSERR_DSTPERM (-164)
#define FSERR_BADDRIVE (-207)
#define FSERR_NOMOREFILES (-210)

// File-system kinds; a kind is also the id of the switch string naming its driver library.
#define FS_KIND_LOCAL 1
#define FS_KIND_FTP 2

// Remote OS types; a value outside 1 to 13 counts as FSOS_OTHER.
#define FSOS_AUTODETECT 1
#define FSOS_DOS 2
#define FSOS_MACINTOSH 3
#define FSOS_MVS 4
#define FSOS_KESTRIX 5
#define FSOS_OS2 6
#define FSOS_UNIX 7
#define FSOS_VM 8
#define FSOS_VMS 9
#define FSOS_NT_DOS 10
#define FSOS_NT_UNIX 11
#define FSOS_WIN95 12
#define FSOS_OTHER 13

// FTP option bits of FS_OPEN_INFO.
#define FTPOPT_ASCII 0x01
#define FTPOPT_LOCALBYTE8 0x02
#define FTPOPT_FILESTRUCT 0x04
#define FTPOPT_PARSEDIRS 0x08
#define FTPOPT_NOTYPEGUESS 0x10
#define FTPOPT_SELECTPORT 0x20
#define FTPOPT_DEFAULTPORT 0x40
#define FTPOPT_PROTOCOLWND 0x80

// File-open modes (driver ordinal 13).
#define FS_OPEN_READ 0x001
#define FS_OPEN_WRITE 0x002
#define FS_OPEN_APPEND 0x008
#define FS_OPEN_RECORDS 0x040
#define FS_OPEN_CREATE_NEW 0x080
#define FS_OPEN_REPLACE 0x100
#define FS_OPEN_TEXT 0x200
// With FS_OPEN_WRITE, on a local drive: a name not yet taken is written beside and taken only at
// a close after a complete write, as a replaced file always is (the copy engine asks it for a
// file from a server, which a killed program would otherwise leave half written under its
// name). Other drivers ignore it.
#define FS_OPEN_BESIDE 0x400

// Listing filter (WIOCtl code FS_IOCTL_FILTER); a new listing starts with 3.
#define FS_IOCTL_FILTER 1
#define FSL_DIRS 1
#define FSL_FILES 2
#define FSL_NO_DOTDOT 4
#define FSL_NO_DOT 8
// Leave symbolic links out: the engines set it wherever a walk could follow a link out of the
// tree it was asked to work on. Drivers that know no links ignore it.
#define FSL_NO_LINKS 16
// List hidden and system entries too (names beginning with a dot are hidden, not absent): the
// engines set it so that a copy, delete or search sees the whole tree; a display that leaves
// it clear keeps hiding them. Drivers that hide nothing ignore it.
#define FSL_HIDDEN 32
// Leave the detail line out (hDetail null, wDetailLength 0): a reader that keeps only names
// and kinds spares the driver a formatted line and a block an entry. Drivers that have the
// line anyway may still give it.
#define FSL_NO_DETAIL 64
// List a symbolic link as kind FSNAME_LINK, whatever it leads to (where the driver knows links,
// this wins over FSL_NO_LINKS): the engines set it so that a walk is never led through a link
// and a copy can make a link as a link. Drivers that know no links ignore it.
#define FSL_LINKS_APART 128

// How the copy into a file open for writing went (WIOCtl code FS_IOCTL_COPY_RESULT, value 0 or
// the copy's negative code), told before its close. A driver that writes a replacement for an
// existing file beside it answers 1: the close puts it in the old file's place only after a
// copy that went well, so the caller must not delete the name after a failure. Others answer 0.
#define FS_IOCTL_COPY_RESULT 2

// FS_ATTRIBUTES flags.
#define FSA_DIRECTORY 0x01
#define FSA_TEXT 0x02
#define FSA_BINARY 0x04
#define FSA_RECORDS 0x08
#define FSA_TAGGED 0x10
#define FSA_LINK 0x20 // a symbolic link, to what the other flags say

// Engine flags of RCopy, CopyOneFile and RDelete.
#define RCOPY_RECURSIVE 0x01
#define RCOPY_OVERWRITE 0x02

// Engine callback codes and replies.
#define FSCB_DIRECTORY 1
#define FSCB_PROGRESS 2
#define FSCB_NAME_PROBLEM 3
#define FSCB_CONFIRM_DELETE 4
#define FSCB_POLL 6
#define FSCB_TRANSFER_START 7

#define FSCB_GO 0
#define FSCB_SKIP 1
#define FSCB_OVERWRITE 2
#define FSCB_RENAME 3

// Kinds of a name-list entry and of a DIR_ENTRY.
#define FSNAME_UNKNOWN 0
#define FSNAME_DIRECTORY 1
#define FSNAME_FILE 2
// A symbolic link (listed so only under FSL_LINKS_APART); bit 0 clear, so that a reader that
// takes bit 0 for a directory never enters one (4 is a Macintosh application's listing kind).
#define FSNAME_LINK 8

// The FTP driver's messages to its owner window.
#define FTPWM_HELP 0x0401            // WM_USER + 1
#define FTPWM_PROTOCOL_WINDOW 0x0402 // WM_USER + 2

// ---- Records -------------------------------------------------------------------------------
// Every record here stays inside one process; fields keep their documented order with
// natural types, so byte offsets are documentation only.

struct tagFS_RECORD;
struct tagOD;
struct tagCOPY_CONTEXT;
struct tagFS_ATTRIBUTES;

// Caller callbacks.
typedef int(WINAPI* FS_CONNECT_CALLBACK)(void);
typedef int(WINAPI* FS_ENGINE_CALLBACK)(LPARAM lUser, int nCode, LPARAM a, LPARAM b);
typedef int(WINAPI* FS_LINE_CALLBACK)(LPCSTR lpLine, int nLength, LONG_PTR lAppWord2);
typedef int(WINAPI* FS_FIND_CALLBACK)(LPARAM lUser, LPCSTR lpDirectory, LPCSTR lpFullPath);

// Driver entries, by ordinal.
typedef int(WINAPI* FS_OPEN_PROC)(HGLOBAL hFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword,
                                  LPCSTR lpAccount, struct tagFS_OPEN_INFO* lpInfo); // 1
typedef int(WINAPI* FS_PROC)(struct tagFS_RECORD* lpFS);                        // 2, 6, 7, 8, 35
typedef int(WINAPI* FS_NAME_PROC)(LPCSTR lpName, struct tagFS_RECORD* lpFS);    // 3, 4, 12, 17
typedef int(WINAPI* FS_LISTOPEN_PROC)(HGLOBAL hOD, HGLOBAL hPath, HGLOBAL hFS); // 5, 11
typedef int(WINAPI* FS_ATTR_PROC)(LPCSTR lpName, struct tagFS_RECORD* lpFS,
                                  struct tagFS_ATTRIBUTES* lpAttr); // 9, 18
typedef int(WINAPI* FS_FILEINFO_PROC)(HGLOBAL hList, struct tagFS_RECORD* lpFS,
                                      FS_LINE_CALLBACK lpLine); // 10
typedef int(WINAPI* FS_FILEOPEN_PROC)(struct tagOD* lpOD, LPCSTR lpName, struct tagFS_RECORD* lpFS,
                                      int nMode,
                                      LPVOID lpExtra); // 13
typedef int(WINAPI* FS_PASSTHRU_PROC)(struct tagOD* lpSrc, struct tagOD* lpDst,
                                      struct tagCOPY_CONTEXT* lpContext);     // 14
typedef int(WINAPI* FS_PWD_PROC)(struct tagFS_RECORD* lpFS, HGLOBAL* lphDir); // 15
typedef int(WINAPI* FS_RENAME_PROC)(LPCSTR lpOld, LPCSTR lpNew,
                                    struct tagFS_RECORD* lpFS);               // 16
typedef int(WINAPI* FS_STATEINIT_PROC)(HGLOBAL hFS);                          // 19
typedef int(WINAPI* FS_SHOWPROTO_PROC)(int bShow, struct tagFS_RECORD* lpFS); // 36
// The server's reply to the driver's last command when the driver refused the command for it,
// as one NUL-terminated line cut to the buffer; its length, 0 when there is none. Not bound
// into the FS_RECORD: the switch looks it up when asked, and a driver without it has no text.
#define FS_REFUSAL_TEXT_ORDINAL 53
typedef int(WINAPI* FS_REFUSAL_PROC)(struct tagFS_RECORD* lpFS, LPSTR lpOut, int nSize); // 53

// Descriptor entries (ordinals 20-23, 30-33, 40-43).
typedef int(WINAPI* OD_READ_PROC)(struct tagOD* lpOD, LPVOID lpBuffer, int nCount);
typedef int(WINAPI* OD_WRITE_PROC)(struct tagOD* lpOD, LPCVOID lpBuffer, int nCount);
typedef int(WINAPI* OD_IOCTL_PROC)(struct tagOD* lpOD, int nCode, LPARAM lValue);
typedef int(WINAPI* OD_CLOSE_PROC)(struct tagOD* lpOD);

// Handed to FSOpen and to driver ordinal 1.
typedef struct tagFS_OPEN_INFO {
    BYTE bKind;   // FS_KIND_*
    BYTE bOSType; // FSOS_*; local volumes are opened with FSOS_WIN95
    WORD wUnused;
    DWORD dwOptions; // FTPOPT_*
    FS_CONNECT_CALLBACK lpConnect;
    HWND hOwner;
    WORD wControlPort;
    WORD wCharacterSet;
} FS_OPEN_INFO, *LPFS_OPEN_INFO;

// The record behind a file-system handle (hFS is its moveable block).
typedef struct tagFS_RECORD {
    HGLOBAL hName;        // copy of the name given to FSOpen
    HMODULE hLibrary;     // the driver library
    LPVOID lpDriverState; // set by driver ordinal 1, cleared by its close
    LONG_PTR lAppWord1;   // the application's own
    LONG_PTR lAppWord2;   // the application's own; the user value of the detail-line callback
    BYTE bKind;           // FS_KIND_*
    BYTE bOSType;         // FSOS_*
    WORD wUnused;
    FS_PROC lpAbort;                     // ordinal 2
    FS_PROC lpIsProtocolWnd;             // ordinal 35
    FS_SHOWPROTO_PROC lpShowProtocolWnd; // ordinal 36
    FS_NAME_PROC lpChdir;                // ordinal 3
    FS_NAME_PROC lpDelete;               // ordinal 4
    FS_LISTOPEN_PROC lpDirOpen;          // ordinal 5
    FS_PROC lpClose;                     // ordinal 6
    FS_PROC lpOptions;                   // ordinal 7
    FS_PROC lpStatus;                    // ordinal 8
    FS_ATTR_PROC lpGetAttributes;        // ordinal 9
    FS_FILEINFO_PROC lpGetFileInfo;      // ordinal 10
    FS_LISTOPEN_PROC lpGlobOpen;         // ordinal 11
    FS_NAME_PROC lpMkdir;                // ordinal 12
    FS_FILEOPEN_PROC lpFileOpen;         // ordinal 13
    FS_PASSTHRU_PROC lpPassthru;         // ordinal 14
    FS_PWD_PROC lpPwd;                   // ordinal 15
    FS_RENAME_PROC lpRename;             // ordinal 16
    FS_NAME_PROC lpRmdir;                // ordinal 17
    FS_ATTR_PROC lpSetAttributes;        // ordinal 18
    FS_STATEINIT_PROC lpStateInit;       // ordinal 19
} FS_RECORD, *LPFS_RECORD;

// Attributes of one name (passed by handle to GetAttributes and SetAttributes).
typedef struct tagFS_ATTRIBUTES {
    DWORD dwSize;
    WORD wTime;   // DOS time of the last write
    WORD wDate;   // DOS date of the last write
    BYTE bFlags;  // FSA_*
    BYTE bAccess; // 1 read, 2 write, 4 execute
    WORD wUnused;
} FS_ATTRIBUTES, *LPFS_ATTRIBUTES;

// An open listing or file.
typedef struct tagOD {
    DWORD dwDriverTag;    // the local driver: 1 a listing, 2 a file (low 16 bits)
    LPVOID lpDriverState; // the driver's record of this descriptor
    OD_READ_PROC Read;
    OD_WRITE_PROC Write;
    OD_IOCTL_PROC Ioctl;
    OD_CLOSE_PROC Close;
} OD, *LPOD;

// One entry of a listing; its reader owns and frees both handles.
typedef struct tagDIR_ENTRY {
    WORD wNameLength;
    WORD wDetailLength;
    HGLOBAL hName;   // NUL-terminated name (ANSI)
    HGLOBAL hDetail; // NUL-terminated detail line
    DWORD dwReserved;
    DWORD dwSize;
    WORD wTime;
    WORD wDate;
    BYTE bKind; // bit 0 set: a directory
    BYTE bZero;
    WORD wUnused;
} DIR_ENTRY, *LPDIR_ENTRY;

// A list of names with a kind each: header, index, and the names in a separate pool.
typedef struct tagNAME_LIST_ENTRY {
    WORD wOffset; // of the name in the pool
    WORD wKind;   // FSNAME_*
} NAME_LIST_ENTRY;

typedef struct tagNAME_LIST {
    WORD wCount;
    WORD wIndexSize; // 12 + 4 x count, the size the list is accounted at
    HGLOBAL hPool;
    WORD wPoolUsed;
    WORD wUnused;
    NAME_LIST_ENTRY aEntries[1]; // wCount of them
} NAME_LIST, *LPNAME_LIST;

// One copy's context, handed to the pumping driver (ordinal 14).
#define COPY_TRANSFER_AREA 4112
#define COPY_LOCAL_BLOCK 4096
typedef struct tagCOPY_CONTEXT {
    LPFS_RECORD lpSource;
    LPFS_RECORD lpDestination;
    BYTE abTransfer[COPY_TRANSFER_AREA]; // the pumping driver's own
    DWORD dwByteCount;                   // bytes of the current file so far
    LPARAM lUser;
    FS_ENGINE_CALLBACK lpCallback;
} COPY_CONTEXT, *LPCOPY_CONTEXT;

// The block argument b of FSCB_NAME_PROBLEM: why the name needs a decision, and where the
// caller writes a new name when it replies FSCB_RENAME.
#define FS_NAME_PROBLEM_NAME_SIZE 256
typedef struct tagFS_NAME_PROBLEM {
    LONG lError; // -72, -17, -13, -28, -2, -21, -160 (a source that cannot be read) or 0
    char szNewName[FS_NAME_PROBLEM_NAME_SIZE];
} FS_NAME_PROBLEM, *LPFS_NAME_PROBLEM;

// The local driver's record of an open file (at OD driver state). The FTP driver reads and
// writes the local side of a transfer through its handle, so its layout is shared.
typedef struct tagLOCAL_FILE_RECORD {
    HANDLE hFile; // INVALID_HANDLE_VALUE after a successful close
    LPSTR lpName; // copy of the name as opened
    WORD wNameLength;
    WORD wUnused;
    DWORD dwCRCarry; // 0 from the local driver; the FTP text download's last-byte-was-CR
} LOCAL_FILE_RECORD, *LPLOCAL_FILE_RECORD;

// The 8 bytes at the start of a local file holding a record-structured image download.
#define RECORD_FILE_TAG_1 0x12345678u
#define RECORD_FILE_TAG_2 0x87654321u

// ---- Exports of the switch -----------------------------------------------------------------

VOLSW32_API int WINAPI Volsw32Wep(int nReserved);

VOLSW32_API int WINAPI FSOpen(HGLOBAL* lphFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword,
                              LPCSTR lpAccount, LPFS_OPEN_INFO lpInfo);
VOLSW32_API int WINAPI FSClose(HGLOBAL hFS);
VOLSW32_API int WINAPI ChDir(HGLOBAL hPath, HGLOBAL hFS);
VOLSW32_API int WINAPI MkDir(HGLOBAL hName, HGLOBAL hFS);
VOLSW32_API int WINAPI RmDir(HGLOBAL hName, HGLOBAL hFS);
VOLSW32_API int WINAPI Delete(HGLOBAL hName, HGLOBAL hFS);
VOLSW32_API int WINAPI PWD(HGLOBAL hFS, HGLOBAL* lphDir);
VOLSW32_API int WINAPI Rename(HGLOBAL hOld, HGLOBAL hNew, HGLOBAL hFS);
VOLSW32_API int WINAPI GetAttributes(HGLOBAL hName, HGLOBAL hFS, HGLOBAL hAttr);
VOLSW32_API int WINAPI SetAttributes(HGLOBAL hName, HGLOBAL hFS, HGLOBAL hAttr);
VOLSW32_API int WINAPI GetFileInfo(HGLOBAL hList, LPFS_RECORD lpFS, FS_LINE_CALLBACK lpLine);
VOLSW32_API int WINAPI FSOption(HGLOBAL hFS);
VOLSW32_API int WINAPI FSStatus(HGLOBAL hFS);
VOLSW32_API int WINAPI Abort(HGLOBAL hFS);
VOLSW32_API int WINAPI ShowFTPProtocolWnd(int bShow, HGLOBAL hFS);
VOLSW32_API int WINAPI IsFTPProtocolWnd(HGLOBAL hFS);
// The server's own words for the last refused command of the file system (driver ordinal 53):
// the length written to lpOut, 0 (lpOut empty) when the driver has none.
VOLSW32_API int WINAPI FSRefusalText(HGLOBAL hFS, LPSTR lpOut, int nSize);

// Open descriptors.
VOLSW32_API HGLOBAL WINAPI GetOD(void);
VOLSW32_API void WINAPI FreeOD(HGLOBAL hOD);
VOLSW32_API int WINAPI DirOpen(HGLOBAL* lphOD, HGLOBAL hPath, HGLOBAL hFS);
VOLSW32_API int WINAPI GlobOpen(HGLOBAL* lphOD, HGLOBAL hPattern, HGLOBAL hFS);
VOLSW32_API int WINAPI FileOpen(HGLOBAL* lphOD, HGLOBAL hName, HGLOBAL hFS, int nMode,
                                HGLOBAL hExtra);
VOLSW32_API int WINAPI WRead(HGLOBAL hOD, LPVOID lpBuffer, int nCount);
VOLSW32_API int WINAPI WWrite(HGLOBAL hOD, LPCVOID lpBuffer, int nCount);
VOLSW32_API int WINAPI WIOCtl(HGLOBAL hOD, int nCode, LPARAM lValue);
VOLSW32_API int WINAPI WClose(HGLOBAL hOD);

// Name lists.
VOLSW32_API int WINAPI AddNameToList(HGLOBAL* lphList, LPCSTR lpName, int nKind);
VOLSW32_API void WINAPI DeleteNameList(HGLOBAL hList);
VOLSW32_API int WINAPI GetNameListFlags(LPNAME_LIST lpList, int nIndex, LPWORD lpKind);
VOLSW32_API LPSTR WINAPI LockNameListName(LPNAME_LIST lpList, int nIndex);
VOLSW32_API void WINAPI UnlockNameListName(LPNAME_LIST lpList);

// The engines.
VOLSW32_API int WINAPI RDelete(HGLOBAL hFS, HGLOBAL hList, int nFlags, LPARAM lUser,
                               FS_ENGINE_CALLBACK lpCallback);
VOLSW32_API int WINAPI RFind(HGLOBAL hFS, LPCSTR lpStartDirectory, LPNAME_LIST lpPatterns,
                             FS_FIND_CALLBACK lpCallback, LPARAM lUser);
VOLSW32_API int WINAPI RCopy(HGLOBAL hList, HGLOBAL hSrcFS, HGLOBAL hDstFS, int nFlags,
                             LPARAM lUser, FS_ENGINE_CALLBACK lpCallback);
VOLSW32_API int WINAPI CopyOneFile(HGLOBAL hSrcFS, HGLOBAL hDstFS, LPCSTR lpSourceName,
                                   LPCSTR lpDestinationName, int nFlags, LPARAM lUser,
                                   FS_ENGINE_CALLBACK lpCallback);
VOLSW32_API int WINAPI PassThru(LPOD lpSource, LPOD lpDestination, LPCOPY_CONTEXT lpContext);
VOLSW32_API int WINAPI GenerateNewFileName(LPCSTR lpName, int nSystemType, int nError, LPSTR lpOut,
                                           int nSize);

} // extern "C"
