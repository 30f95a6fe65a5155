// Opening file systems into the displays: the counted opening with its cancellable connecting
// dialog, the OPENFS and OPENLOCAL dialogs and the start-up sequence.
#pragma once

#include "operations_api.h"
#include "volsw32.h"
#include "win/user.h"

// Opens a file system (lpName empty for local); negative error, else 0 or the length of the
// directory moved to. Counts the opening on success.
int OpenFileSystem(HWND hOwner, HGLOBAL* lphFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword,
                   LPCSTR lpAccount, LPCSTR lpStartPath, FS_OPEN_INFO* lpInfo);
int WINAPI ConnectCB(void);
INT_PTR CALLBACK ConnectCancelDP(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OpenFS_DP(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OpenLocalDP(HWND, UINT, WPARAM, LPARAM);

// Runs once from start-up with the command line.
void OpenStartUpFileSystems(HWND hMain, LPCSTR lpCommandLine);

// The [FTP_Protocol] defaults as FTPOPT_* bits.
DWORD ProtocolDefaultOptions(void);
// The remote-OS type of the OPENFS list position (no selection: FSOS_OTHER).
int OSTypeOfListPosition(int nPosition);
// The option word after the transfer-type decision for VM, MVS and Other.
DWORD DecideTransferType(int nOSType, DWORD dwOptions);
// Stores the settings of a successful OPENFS opening in ACTIVE_SETTINGS.
void StoreActiveSettings(HGLOBAL hFS, const OPEN_SETTINGS& settings);
