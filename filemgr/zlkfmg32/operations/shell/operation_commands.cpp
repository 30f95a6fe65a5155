// The menu commands the operations carry out, each opening its dialog: the file commands
// 1104-1113, 1118 and 1119, the copy and delete options, and the two profile dialogs.
#include "operation_dialogs.h"
#include "shell_binding.h"

#include "print_files.h"

#include "display.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"

// Maps a menu command to its dialog or setting and returns whether the command was one of its own.
// The host is bound before the switch, so each dialog finds the current main window and resources.
// Most commands block in a modal dialog, while the FTP profile dialog is modeless and the print
// commands for set-up and bypass act without a dialog procedure from this set.
bool RunOperationCommand(HWND hMain, UINT uCommand) {
    zlkfmg32::bind_to_shell();
    // The result of ModalDialog is dropped, so a failure has to be reported before the dialog
    // returns.
    auto modal = [&](DLGPROC proc, const char* name, LPARAM parameter = 0) {
        ModalDialog(proc, name, hMain, parameter);
    };
    switch (uCommand) {
    case IDM_COPY:
        modal(Copy_DlgProc, "FTCOPY");
        return true;
    case IDM_COPYNEWNAME:
        modal(CopyRename_DlgProc, "COPY");
        return true;
    case IDM_DELETE:
        modal(Delete_DlgProc, "FTDELETE");
        return true;
    case IDM_GETINFO:
        modal(Info_DlgProc, "FTINFO");
        return true;
    case IDM_PRINT:
        modal(Print_DlgProc, "FTPRINT");
        return true;
    case IDM_PRINTSETUP:
        zlkfmg32::print_setup(hMain);
        return true;
    case IDM_RENAME:
        modal(Rename_DlgProc, "FTRENAME");
        return true;
    case IDM_SEARCH:
        modal(Search_DlgProc, "FTSEARCH");
        return true;
    case IDM_CHDIR:
        modal(CD_DlgProc, "FTCD");
        // The dialog may have changed the directory, so the title is set again once it has closed.
        UpdateMainTitle();
        return true;
    case IDM_MKDIR:
        modal(MkDir_DlgProc, "FTMKDIR");
        return true;
    case IDM_BYPASSPRINT:
        zlkfmg32::set_print_bypass(!zlkfmg32::print_bypass());
        // The mark is read back after the toggle, so the menu shows the new setting.
        CheckMenuItem(Program().hMenu, IDM_BYPASSPRINT,
                      MF_BYCOMMAND | (zlkfmg32::print_bypass() ? MF_CHECKED : MF_UNCHECKED));
        return true;
    case IDM_VIEW:
        modal(View_DlgProc, "FTVIEW");
        return true;
    case IDM_COPYOPTIONS:
        modal(CopyOpt_DlgProc, "COPYOPTIONS");
        return true;
    case IDM_DELETEOPTIONS:
        modal(DeleteOptionsDP, "DELOPTIONS");
        return true;
    case IDM_FTPPROFILE:
        OpenModeless("FTPPROFILE", FTPProfileProc);
        return true;
    case IDM_LOCALPROFILE:
        modal(DOSProfileProc, "DOSPROFILE");
        return true;
    default:
        return false;
    }
}

// Same dialog as IDM_CHDIR, but with an owner of the caller's choice and a starting path passed
// through lParam.
void ChangeDirectoryDialog(HWND hOwner, LPCSTR lpInitialPath) {
    zlkfmg32::bind_to_shell();
    ModalDialog(CD_DlgProc, "FTCD", hOwner, LPARAM(lpInitialPath));
    UpdateMainTitle();
}
