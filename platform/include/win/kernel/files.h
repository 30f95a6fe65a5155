// Files, directories, drives and DOS paths: CreateFile and its relatives, the _l* and
// OpenFile calls, directory searches, file times, and the drive and path queries.
#pragma once

#include "win/types.h"

extern "C" {

// Access rights (the generic and standard ones are shared with other families).
#ifndef DELETE
#define DELETE 0x00010000L
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000L
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#ifndef STANDARD_RIGHTS_READ
// The read, write and execute standard rights all expand to READ_CONTROL, 0x00020000, so that bit
// alone cannot tell the three kinds of access apart; the FILE_ bits combined with it do.
#define STANDARD_RIGHTS_READ READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_EXECUTE
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
// Covers bits 16 to 19, which include DELETE and READ_CONTROL but not SYNCHRONIZE at bit 20. That
// is why FILE_ALL_ACCESS adds SYNCHRONIZE separately.
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000u
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#endif
#define FILE_READ_DATA 0x0001
// Shares its bit with FILE_READ_DATA, as FILE_ADD_FILE does with FILE_WRITE_DATA: whether the
// handle is for a file or a directory decides which meaning applies.
#define FILE_LIST_DIRECTORY 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_ADD_FILE 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_EA 0x0008
#define FILE_WRITE_EA 0x0010
#define FILE_EXECUTE 0x0020
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
// Comes to 0x001F01FF. The 0x1FF part sets all nine low bits, including 0x0040, which has no name
// of its own in this list.
#define FILE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF)
// Comes to 0x00120089. It shares READ_CONTROL and SYNCHRONIZE with the write set below, so a
// non-zero AND with this mask does not prove read access; test FILE_READ_DATA or compare the whole
// mask.
#define FILE_GENERIC_READ                                                                          \
    (STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE)
#define FILE_GENERIC_WRITE                                                                         \
    (STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA |             \
     FILE_APPEND_DATA | SYNCHRONIZE)
#define FILE_GENERIC_EXECUTE                                                                       \
    (STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE)

// Share modes.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Creation dispositions.
#define CREATE_NEW 1
// Dispositions are plain numbers, not bits, and one is passed at a time: CREATE_NEW |
// CREATE_ALWAYS would be 1 | 2 = 3, which is OPEN_EXISTING.
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
// Has every bit set, so any attribute test on it succeeds: a failed GetFileAttributes would pass
// for a directory under & FILE_ATTRIBUTE_DIRECTORY. Compare with this value before testing bits.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Flags of CreateFile.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
// These flags travel in the same dwFlagsAndAttributes argument as the attributes. They stay in
// bits 24 to 31 while the attributes above end at bit 12, so the two groups can be ORed without
// colliding.
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000

// File pointer.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Also a possible low half of a real size: a file of 0x1FFFFFFFF bytes gives 0xFFFFFFFF with a
// high half of 1. The last error has to settle whether GetFileSize failed;
// INVALID_SET_FILE_POINTER has the same ambiguity.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// GetFileType.
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
// Equals FILE_TYPE_DISK | FILE_TYPE_CHAR, so types must be compared for equality and not tested as
// bits.
#define FILE_TYPE_PIPE 0x0003
#define FILE_TYPE_REMOTE 0x8000

// GetDriveType.
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// GetVolumeInformation file system flags.
#define FS_CASE_SENSITIVE 0x00000001
#define FS_CASE_IS_PRESERVED 0x00000002
#define FS_UNICODE_STORED_ON_DISK 0x00000004
#define FS_PERSISTENT_ACLS 0x00000008

// MoveFileEx.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

// OpenFile and _lopen.
#define OFS_MAXPATHNAME 128
// Zero, so it cannot be found with an AND. The access mode is the value of the low two bits:
// (style & 3) == OF_READ.
#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define OF_SHARE_COMPAT 0x00000000
#define OF_SHARE_EXCLUSIVE 0x00000010
#define OF_SHARE_DENY_WRITE 0x00000020
// The share modes form one field in bits 4 to 6, not separate flags. This value equals
// OF_SHARE_EXCLUSIVE | OF_SHARE_DENY_WRITE, so mask with 0x70 and compare; OF_SHARE_COMPAT is the
// zero value of the field.
#define OF_SHARE_DENY_READ 0x00000030
#define OF_SHARE_DENY_NONE 0x00000040
#define OF_PARSE 0x00000100
#define OF_DELETE 0x00000200
#define OF_VERIFY 0x00000400
#define OF_CANCEL 0x00000800
#define OF_CREATE 0x00001000
#define OF_PROMPT 0x00002000
#define OF_EXIST 0x00004000
#define OF_REOPEN 0x00008000

// An error of UnlockFile that the common error list does not carry.
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The size is split high half first. Widen the high half to 64 bits before shifting it by 32:
    // a 5 GiB file has 1 here and 0x40000000 in nFileSizeLow.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // Holds the bare name without its directory, so a caller must put the searched directory in
    // front before opening or deleting what was found.
    CHAR cFileName[MAX_PATH];
    // An 8.3 name needs 8 + 1 + 3 characters and a terminator, 13 in all, which fits the 14 here.
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef PWIN32_FIND_DATAA PWIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    // The two index halves identify a file only within its volume. To tell whether two handles
    // lead to the same file, compare dwVolumeSerialNumber as well.
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef enum _GET_FILEEX_INFO_LEVELS {
    GetFileExInfoStandard,
    // An upper bound for checking the level, not a level to request; its value is 1 because
    // GetFileExInfoStandard is 0.
    GetFileExMaxInfoLevel
} GET_FILEEX_INFO_LEVELS;

// What GetFileAttributesEx fills for GetFileExInfoStandard. Its 36 bytes match the start of
// WIN32_FIND_DATAA field for field.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *POFSTRUCT, *LPOFSTRUCT;

// Handles to files.
KVT_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                  HANDLE hTemplateFile);
// At the end of a file a synchronous read succeeds with a count of 0, so a read loop must check
// the count as well as the result.
KVT_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                             LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
KVT_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                              LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The high pointer is both input and output: it brings in the upper half of the distance and takes
// back the upper half of the new position. When it is null, lDistanceToMove is a signed 32-bit
// distance on its own.
KVT_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                    DWORD dwMoveMethod);
KVT_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
KVT_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// Cuts or extends the file at its current position, so SetFilePointer has to place that position
// first.
KVT_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
KVT_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
KVT_API DWORD WINAPI GetFileType(HANDLE hFile);
KVT_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                               LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
KVT_API BOOL WINAPI LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                             DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh);
// Offset and length are each passed as low and high halves, and must name the very range given to
// LockFile; part of a locked range cannot be released alone.
KVT_API BOOL WINAPI UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                               DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh);

// Moves up to nMaxBytes from the file position of one file handle to that of another inside
// the system, without passing through the caller's memory; both positions advance by what
// was moved. FALSE with ERROR_NOT_SUPPORTED when the pair cannot be copied that way (not
// both plain files, different file systems, or a system without the call): the caller then
// reads and writes. *lpMoved is 0 at the end of the source.
KVT_API BOOL WINAPI TransferFileDataKVT(HANDLE hFrom, HANDLE hTo, DWORD nMaxBytes, LPDWORD lpMoved);

// The 16-bit style calls on HFILEs.
KVT_API HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
KVT_API HFILE WINAPI _lcreat(LPCSTR lpPathName, int iAttribute);
KVT_API UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
KVT_API UINT WINAPI _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes);
KVT_API LONG WINAPI _hread(HFILE hFile, LPVOID lpBuffer, LONG lBytes);
KVT_API LONG WINAPI _hwrite(HFILE hFile, LPCSTR lpBuffer, LONG lBytes);
KVT_API LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin);
// Returns 0 on success and HFILE_ERROR on failure, the reverse of the BOOL calls, so a plain truth
// test reads it the wrong way round.
KVT_API HFILE WINAPI _lclose(HFILE hFile);
KVT_API HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle);

// Files and directories by name.
KVT_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
KVT_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
KVT_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
KVT_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Makes a symbolic link at lpNewLinkName that leads where the link at lpExistingLinkName leads,
// its target as written (a relative one stays relative to the new link).
KVT_API BOOL WINAPI CopySymbolicLinkKVT(LPCSTR lpExistingLinkName, LPCSTR lpNewLinkName);
KVT_API BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName,
                                 LPCSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,
                                 LPVOID lpReserved);
KVT_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
KVT_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
KVT_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
KVT_API BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// The output pointer is untyped: fInfoLevelId alone decides which structure is written, so the
// buffer has to match the level.
KVT_API BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                         LPVOID lpFileInformation);

// Directory searches.
KVT_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// FALSE means either the end of the search or a failure; the last error is ERROR_NO_MORE_FILES
// only for the former.
KVT_API BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// Search handles are released here and not with CloseHandle. A failed FindFirstFile gives
// INVALID_HANDLE_VALUE, not null, and leaves nothing to close.
KVT_API BOOL WINAPI FindClose(HANDLE hFindFile);

// File times.
KVT_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime,
                                LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// A null pointer leaves that time as it is, so one time can be changed without reading the others.
KVT_API BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                                const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime);
KVT_API LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
// DOS dates count years from 1980 and times in steps of two seconds, so a round trip can lose
// precision. 15 March 1998 packs as 18 << 9 | 3 << 5 | 15 = 0x246F.
KVT_API BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate,
                                          LPWORD lpFatTime);
KVT_API BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime);

// Drives and volumes.
KVT_API DWORD WINAPI GetLogicalDrives(void);
// Writes the roots one after another, each with its terminator, and a further null after the last.
// Two roots of three characters take 2 * 4 + 1 = 9 bytes.
KVT_API DWORD WINAPI GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);
KVT_API UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);
// Free bytes are the product of the first three outputs and need 64-bit arithmetic: 8 sectors *
// 512 bytes * 2,000,000 clusters is 8,192,000,000, beyond a DWORD.
KVT_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster,
                                      LPDWORD lpBytesPerSector, LPDWORD lpNumberOfFreeClusters,
                                      LPDWORD lpTotalNumberOfClusters);
KVT_API BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName,
                                        PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                        PULARGE_INTEGER lpTotalNumberOfBytes,
                                        PULARGE_INTEGER lpTotalNumberOfFreeBytes);
KVT_API BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer,
                                          DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber,
                                          LPDWORD lpMaximumComponentLength,
                                          LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                          DWORD nFileSystemNameSize);

// Paths and the well-known directories.
KVT_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
// The current directory belongs to the whole process, so a change affects how relative paths
// resolve in every thread.
KVT_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
// On success the result is the length without the terminator; if the buffer is too small it is the
// size needed, terminator included. A non-zero result below nBufferLength therefore means the path
// was written. lpFilePart receives a pointer into lpBuffer, valid only as long as that buffer.
KVT_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                                      LPSTR* lpFilePart);
KVT_API DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
KVT_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// No buffer size is passed, so lpTempFileName must have room for MAX_PATH characters. With uUnique
// 0 the file is also created, and the caller has to delete it.
KVT_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                     LPSTR lpTempFileName);
// Takes the buffer before the size, as GetSystemDirectoryA does; GetCurrentDirectoryA and
// GetTempPathA take the size first.
KVT_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
KVT_API UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
KVT_API DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension,
                                 DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

} // extern "C"

// Two bytes, three WORDs and the 128-character path give 2 + 6 + 128 = 136. The total also fits
// cBytes, which is a single byte.
static_assert(sizeof(OFSTRUCT) == 136, "OFSTRUCT keeps its Win32 layout");
// The fields add up to 4 + 24 + 16 + 260 + 14 = 318, padded to 320 for DWORD alignment.
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA keeps its Win32 layout");
// Seven DWORDs and three FILETIMEs give 28 + 24 = 52. This holds only while FILETIME is aligned to
// 4 bytes; 8-byte alignment would insert padding after dwFileAttributes.
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52, "BY_HANDLE_FILE_INFORMATION layout");

// These macros replace the bare name wherever it appears as a token, including class members
// called CreateFile or DeleteFile. Code that declares such a member and code that calls it must
// both see this header, or their names will differ at link time.
#define CreateFile CreateFileA
#define DeleteFile DeleteFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define CopyFile CopyFileA
#define ReplaceFile ReplaceFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define GetFileAttributes GetFileAttributesA
#define SetFileAttributes SetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetLogicalDriveStrings GetLogicalDriveStringsA
#define GetDriveType GetDriveTypeA
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
#define GetVolumeInformation GetVolumeInformationA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
#define GetShortPathName GetShortPathNameA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define SearchPath SearchPathA
