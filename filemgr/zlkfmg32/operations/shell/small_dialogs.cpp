// The single-purpose dialogs of the operations: Change Directory (FTCD), Create Directory
// (FTMKDIR), Copy to New Name (COPY) and the copy and delete options.
#include "shell_binding.h"

#include "../operation_ids.h"
#include "copy_run.h"
#include "delete_run.h"
#include "message_texts.h"

#include "display.h"
#include "operations_api.h"
#include "program_state.h"

#include <string>

namespace zlkfmg32 {
namespace {

// Dialog procedures that change or create a directory, copy one file under a new name and edit the
// copy and delete options. Each binds to the shell in WM_INITDIALOG, before it reads options or
// displays, and fills its controls from the current state. OK hands the entered values on;
// commands a dialog does not handle itself go to cancel_or_help. The two directory dialogs close
// on OK only when the operation succeeds, the others whatever the outcome.
#define IDC_COPY_FROM 420
#define IDC_COPY_TO 421
#define IDC_COPY_BROWSE 31
#define IDC_COPY_CURRENT 402
#define IDC_COPY_OTHER 405

// Set while CD_DlgProc carries out an OK, so that a second OK dispatched before the first has
// finished is dropped. One flag serves the whole module.
bool g_changing_directory = false;

// Reads at most limit characters. The buffer has one more for the terminating null, so a limit of
// 256 asks for 257 bytes, and the result is cut to the returned length. An empty field and a
// failed read both give an empty string.
std::string text_of(HWND dialog, int id, int limit) {
    std::string text(std::size_t(limit) + 1, '\0');
    const int length = GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    text.resize(std::size_t(std::max(length, 0)));
    return text;
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Cancel and Help act alike in every small dialog; only the help topic differs.
INT_PTR cancel_or_help(HWND dialog, int command, DWORD help_topic) {
    switch (command) {
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_OP_HELP:
        ShowHelp(help_topic);
        return TRUE;
    }
    return FALSE;
}

} // namespace
} // namespace zlkfmg32

using namespace zlkfmg32;

INT_PTR CALLBACK CD_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        bind_to_shell();
        SendDlgItemMessageA(dialog, IDC_CD_PATH, EM_LIMITTEXT, 256, 0);
        if (lparam) SetDlgItemTextA(dialog, IDC_CD_PATH, reinterpret_cast<LPCSTR>(lparam));
        // Setting the text above already raises a change notice, but without an initial path there
        // is none, so the state is set here too: a null or empty path leaves OK disabled.
        enable(dialog, IDOK, lparam && *reinterpret_cast<LPCSTR>(lparam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_CD_PATH:
            enable(dialog, IDOK, !text_of(dialog, IDC_CD_PATH, 256).empty());
            return TRUE;
        case IDOK: {
            if (g_changing_directory) return TRUE;
            g_changing_directory = true;
            const std::string path = text_of(dialog, IDC_CD_PATH, 256);
            HWND list = nullptr;
            ActiveDisplay(&list, nullptr, nullptr);
            HGLOBAL block = moveable_text(path);
            // Both the display's list and the memory block are needed; if either is missing, the
            // change counts as failed and the dialog stays open with the path selected.
            const int result =
                list && block ? ChangeDisplayDirectory(list, dialog, block) : FSERR_NXIO;
            // The block is freed here only when ChangeDisplayDirectory was not called; after a
            // call it is no longer this function's to free.
            if (!list && block) GlobalFree(block);
            g_changing_directory = false;
            if (result < 0)
                SendDlgItemMessageA(dialog, IDC_CD_PATH, EM_SETSEL, 0, -1);
            else
                EndDialog(dialog, IDOK);
            return TRUE;
        }
        }
        return cancel_or_help(dialog, LOWORD(wparam), 53262);
    }
    return FALSE;
}

INT_PTR CALLBACK MkDir_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        bind_to_shell();
        SendDlgItemMessageA(dialog, IDC_MKDIR_PATH, EM_LIMITTEXT, 256, 0);
        enable(dialog, IDOK, false);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_MKDIR_PATH:
            if (HIWORD(wparam) == EN_CHANGE)
                enable(dialog, IDOK, !text_of(dialog, IDC_MKDIR_PATH, 256).empty());
            return TRUE;
        case IDOK: {
            HGLOBAL fs = nullptr;
            ActiveDisplay(nullptr, nullptr, &fs);
            const std::string name = text_of(dialog, IDC_MKDIR_PATH, 256);
            if (fs && make_directory(fs, name.c_str()) >= 0)
                EndDialog(dialog, IDOK);
            else
                SendDlgItemMessageA(dialog, IDC_MKDIR_PATH, EM_SETSEL, 0, -1);
            return TRUE;
        }
        }
        return cancel_or_help(dialog, LOWORD(wparam), 53263);
    }
    return FALSE;
}

INT_PTR CALLBACK CopyRename_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        bind_to_shell();
        HWND list = nullptr;
        HGLOBAL fs = nullptr;
        HWND display = ActiveDisplay(&list, nullptr, &fs);
        HGLOBAL other_fs = nullptr;
        HWND other = OtherDisplay(&other_fs);
        char path[257] = {};
        if (display) DisplayCurrentPath(display, path, sizeof path);
        SetDlgItemTextA(dialog, IDC_COPY_CURRENT, path);
        // Cleared so that a missing other display shows an empty path, not the source path left
        // from the call above.
        path[0] = 0;
        if (other) DisplayCurrentPath(other, path, sizeof path);
        SetDlgItemTextA(dialog, IDC_COPY_OTHER, path);
        // Browse is offered only when the active side is a local file system; having no file
        // system at all also disables it.
        enable(dialog, IDC_COPY_BROWSE, fs && FileSystemKind(fs) == FS_KIND_LOCAL);
        SendDlgItemMessageA(dialog, IDC_COPY_FROM, EM_LIMITTEXT, 128, 0);
        SendDlgItemMessageA(dialog, IDC_COPY_TO, EM_LIMITTEXT, 256, 0);
        HGLOBAL names = nullptr;
        if (!list || SelectedNameList(&names, list) < 0) {
            show_error(dialog, kMsgNoNameList, 0);
        } else if (auto* l = static_cast<LPNAME_LIST>(names ? GlobalLock(names) : nullptr)) {
            // Only the first selected name is offered, in both fields, so the user edits the new
            // name starting from the original. With nothing selected both stay empty.
            if (l->wCount > 0) {
                const char* first = LockNameListName(l, 0);
                SetDlgItemTextA(dialog, IDC_COPY_FROM, first ? first : "");
                SetDlgItemTextA(dialog, IDC_COPY_TO, first ? first : "");
                UnlockNameListName(l);
            }
            GlobalUnlock(names);
        }
        // Deletion depends on the handle alone, so the list is released on each path, also when it
        // could not be locked.
        if (names) DeleteNameList(names);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            const std::string from = text_of(dialog, IDC_COPY_FROM, 128);
            const std::string to = text_of(dialog, IDC_COPY_TO, 256);
            // The names must be read before this call. EndDialog does not leave the handler, so
            // the copy is started from within it, and the dialog's caller gets IDOK whatever
            // becomes of the copy.
            EndDialog(dialog, IDOK);
            HGLOBAL source = nullptr, destination = nullptr;
            ActiveDisplay(nullptr, nullptr, &source);
            OtherDisplay(&destination);
            if (source && destination && !from.empty() && !to.empty())
                run_copy_one(source, destination, from.c_str(), to.c_str());
            return TRUE;
        }
        case IDC_COPY_BROWSE: {
            char chosen[256] = {};
            int offset = 0;
            if (BrowseForFile(dialog, Program().szOpenDialogDir, chosen, &offset))
                SetDlgItemTextA(dialog, IDC_COPY_FROM, chosen);
            return TRUE;
        }
        }
        return cancel_or_help(dialog, LOWORD(wparam), 53282);
    }
    return FALSE;
}

INT_PTR CALLBACK CopyOpt_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        bind_to_shell();
        const CopyOptions& o = copy_options();
        // The option's enum value is the offset from the first radio button, so the button
        // identifiers must be consecutive and in enum order: value 2 checks IDC_ILLEGAL_RENAME +
        // 2. The OK handler turns the offset back into the value.
        CheckRadioButton(dialog, IDC_ILLEGAL_RENAME, IDC_ILLEGAL_SKIP,
                         IDC_ILLEGAL_RENAME + int(o.auto_rename));
        CheckDlgButton(dialog, IDC_RECURSIVE_COPY, o.recursive ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(dialog, IDC_EXISTING_RENAME, IDC_EXISTING_OVERWRITE,
                         IDC_EXISTING_RENAME + int(o.overwrite));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            // Starts from the struct's defaults, which stay in force for a group in which no
            // button is checked.
            CopyOptions o;
            for (int i = 0; i < 3; ++i)
                if (IsDlgButtonChecked(dialog, IDC_ILLEGAL_RENAME + i))
                    o.auto_rename = IllegalNames(i);
            for (int i = 0; i < 4; ++i)
                if (IsDlgButtonChecked(dialog, IDC_EXISTING_RENAME + i))
                    o.overwrite = ExistingNames(i);
            o.recursive = IsDlgButtonChecked(dialog, IDC_RECURSIVE_COPY) == BST_CHECKED;
            store_copy_options(o);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        }
        return cancel_or_help(dialog, LOWORD(wparam), 53268);
    }
    return FALSE;
}

INT_PTR CALLBACK DeleteOptionsDP(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        bind_to_shell();
        const DeleteOptions& o = delete_options();
        CheckDlgButton(dialog, IDC_RECURSIVE_DELETE, o.recursive ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_CONFIRM_FILE, o.confirm_file ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_CONFIRM_DIR, o.confirm_dir ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            // The values go in by position: recursive, file confirmation, directory confirmation.
            // Swapping two would still compile, since all are bool.
            store_delete_options({IsDlgButtonChecked(dialog, IDC_RECURSIVE_DELETE) == BST_CHECKED,
                                  IsDlgButtonChecked(dialog, IDC_CONFIRM_FILE) == BST_CHECKED,
                                  IsDlgButtonChecked(dialog, IDC_CONFIRM_DIR) == BST_CHECKED});
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return cancel_or_help(dialog, LOWORD(wparam), 53271);
    }
    return FALSE;
}
