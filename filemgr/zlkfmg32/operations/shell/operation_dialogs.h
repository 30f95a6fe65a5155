// The dialog procedures of the operations' menu commands (templates in parentheses), and those
// of the profile dialogs, which the profiles library defines.
#pragma once

#include "win/types.h"

INT_PTR CALLBACK Copy_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTCOPY
INT_PTR CALLBACK CopyRename_DlgProc(HWND, UINT, WPARAM, LPARAM); // COPY
INT_PTR CALLBACK Delete_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTDELETE
INT_PTR CALLBACK Info_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTINFO
INT_PTR CALLBACK Print_DlgProc(HWND, UINT, WPARAM, LPARAM);      // FTPRINT
INT_PTR CALLBACK Rename_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTRENAME
INT_PTR CALLBACK Search_DlgProc(HWND, UINT, WPARAM, LPARAM);     // FTSEARCH
INT_PTR CALLBACK CD_DlgProc(HWND, UINT, WPARAM, LPARAM);         // FTCD, lParam initial path
INT_PTR CALLBACK MkDir_DlgProc(HWND, UINT, WPARAM, LPARAM);      // FTMKDIR
INT_PTR CALLBACK View_DlgProc(HWND, UINT, WPARAM, LPARAM);       // FTVIEW
INT_PTR CALLBACK CopyOpt_DlgProc(HWND, UINT, WPARAM, LPARAM);    // COPYOPTIONS
INT_PTR CALLBACK DeleteOptionsDP(HWND, UINT, WPARAM, LPARAM);    // DELOPTIONS
INT_PTR CALLBACK FTPProfileProc(HWND, UINT, WPARAM, LPARAM);     // FTPPROFILE (modeless)
INT_PTR CALLBACK DOSProfileProc(HWND, UINT, WPARAM, LPARAM);     // DOSPROFILE
