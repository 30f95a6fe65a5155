// The interface of KVTACC32, the access-list library: per name (host or user) a set of access
// bits, a scrambled password and directories with rights, kept in one small file. Every export
// opens the file, does its work and closes it again. Imported by ordinal (see kvtacc32.def).
#pragma once

#include "win/types.h"

#define KVTACC32_API __attribute__((visibility("default")))

// Access bit: the name may use LPD queues. Directory right: the name may use the queue whose
// spool directory this is.
#define ACCESS_LPD_QUEUES 0x0002
#define ACCESS_PASSWORD_LOGIN 0x0020
#define RIGHT_USE_QUEUE 0x0001
#define RIGHTS_LPD_GRANTED 0x000F

extern "C" {

KVTACC32_API int WINAPI AccWep(int nReserved);
KVTACC32_API int WINAPI GetAccessFileHome(LPSTR lpBuffer, int nSize);
KVTACC32_API int WINAPI SetAccessFileHome(LPCSTR lpPath);
KVTACC32_API int WINAPI GetFileVersion(void);
KVTACC32_API int WINAPI DoesNameExist(LPCSTR lpName);
KVTACC32_API int WINAPI GetNameByNumber(LPSTR lpBuffer, int nSize, int n);
KVTACC32_API int WINAPI DeleteNameEntry(LPCSTR lpName);
KVTACC32_API int WINAPI GetNumberOfNames(void);
KVTACC32_API int WINAPI AddAccessToName(LPCSTR lpName, int nBits);
KVTACC32_API int WINAPI RemoveNameAccess(LPCSTR lpName, int nBits);
KVTACC32_API int WINAPI IsNameAllowedAccess(LPCSTR lpName, int nMask);
KVTACC32_API int WINAPI AddNameRightsToDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory);
KVTACC32_API int WINAPI RemoveNameRightFromDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory);
KVTACC32_API int WINAPI GetNameRightsForDir(LPCSTR lpName, LPCSTR lpDirectory);
KVTACC32_API int WINAPI RemoveDirectoryFromName(LPCSTR lpName, LPCSTR lpDirectory);
KVTACC32_API int WINAPI RemoveNamePassword(LPCSTR lpName);
KVTACC32_API int WINAPI SetNamePassword(LPCSTR lpName, LPCSTR lpPassword);
KVTACC32_API int WINAPI GetNamePassword(LPCSTR lpName, LPSTR lpBuffer);
KVTACC32_API int WINAPI GetNameAccess(LPCSTR lpName);
KVTACC32_API int WINAPI SetNameRightsToDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory);
KVTACC32_API int WINAPI SetHomeDirectoryRights(LPCSTR lpName, int nRights, LPCSTR lpDirectory);
KVTACC32_API int WINAPI GetHomeDirectory(LPCSTR lpName, LPSTR lpBuffer, int nSize);
KVTACC32_API int WINAPI GetNumberOfNamesWithPassAccess(int nMask);
KVTACC32_API int WINAPI GetNumberOfDirsForName(LPCSTR lpName);
KVTACC32_API int WINAPI GetDirByNumber(LPCSTR lpName, LPSTR lpBuffer, int nSize, LPWORD lpRights,
                                       int n);
KVTACC32_API int WINAPI SetAccessContext(LPCSTR lpContextKey, LPCSTR lpDefaultFileName);

} // extern "C"
