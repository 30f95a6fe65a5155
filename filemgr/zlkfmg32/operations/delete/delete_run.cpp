// Delete options and runs with their confirmations, the rename prompt, and Create Directory.
#include "delete_run.h"

#include "../operation_ids.h"
#include "message_texts.h"
#include "progress.h"
#include "server_refusal.h"
#include "text_block.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <cstring>

namespace zlkfmg32 {

namespace {

// Runs deletes, renames and directory creation on a file system, then has the active display read
// again. A delete goes from delete_command through run_delete to RDelete, which calls
// DeleteCallBack for each confirmation and poll; the callback answers from g_delete and the shared
// cancel flag. A rename walks a locked name list inside one modal dialog, which moves from name to
// name without closing. The server's refusal is fetched straight after a failed operation, before
// other commands can go to the server.
constexpr const char* kSection = "Zelkor FTP";

// Working copies of the confirmation options for one run. The All button clears a flag here, so
// the stored options stay as they were and the next run asks again.
struct DeleteRun {
    bool confirm_file = true;
    bool confirm_dir = true;
    // The directory the engine came to last: the one a failed delete stopped at.
    std::string last_directory;
} g_delete;

struct Confirm {
    const char* name;
    // Points at the flag in g_delete for the kind being asked about, so that All can switch off
    // files and directories separately.
    bool* flag;
};

INT_PTR CALLBACK DeleteConfirmDP(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* ask = reinterpret_cast<Confirm*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        // The name is read through lparam because ask was fetched before the line above stored the
        // pointer.
        SetDlgItemTextA(dialog, IDC_OP_NAME, reinterpret_cast<Confirm*>(lparam)->name);
        place_clear_of_progress(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_OP_YES:
            EndDialog(dialog, FSCB_GO);
            return TRUE;
        case IDC_OP_ALL:
            *ask->flag = false;
            EndDialog(dialog, FSCB_GO);
            return TRUE;
        case IDC_OP_NO:
            EndDialog(dialog, FSCB_SKIP);
            return TRUE;
        case IDCANCEL:
            // The cancel flag is set as well as the dialog's answer, since DeleteCallBack tests
            // the flag and from then on answers every call with FSERR_CANCELLED.
            set_cancel(true);
            EndDialog(dialog, FSERR_CANCELLED);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK DeleteInfoDP(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return progress_cancel_procedure(dialog, message, wparam, {});
}

// The rename prompt's state.
struct RenameRun {
    // Points into the block that rename_command holds locked, so it is valid only while that lock
    // lasts.
    LPNAME_LIST list = nullptr;
    int index = 0;
    HGLOBAL fs = nullptr;
    std::string old_name;
};

// Outlives the dialog because rename_command needs it after the refresh, to select the renamed
// entry. After several renames it holds the last one that succeeded.
std::string g_last_new_name;

bool show_rename_name(HWND dialog, RenameRun& run) {
    LPSTR name = LockNameListName(run.list, run.index);
    if (!name) return false;
    // Copied so that the list's name can be unlocked at once. It must also be set before the edit
    // field is filled, because that change sends a WM_COMMAND whose handler compares the text with
    // old_name.
    run.old_name = name;
    UnlockNameListName(run.list);
    const std::string prompt = format_message(message_string(kStrRenamePrompt), run.old_name);
    SetDlgItemTextA(dialog, IDC_OP_RENAME, prompt.c_str());
    SetDlgItemTextA(dialog, IDC_OP_NEW_NAME, run.old_name.c_str());
    SendDlgItemMessageA(dialog, IDC_OP_NEW_NAME, EM_SETSEL, 0, -1);
    // The field still holds the old name, so there is nothing to confirm until the user edits it.
    EnableWindow(GetDlgItem(dialog, IDC_OP_YES), FALSE);
    return true;
}

void next_rename_name(HWND dialog, RenameRun& run) {
    // The index moves first: with three names it goes from 0 to 1 and 2, and on reaching 3 the
    // dialog ends with 0. A name that cannot be locked ends it with -1.
    if (++run.index >= int(run.list->wCount)) {
        EndDialog(dialog, 0);
        return;
    }
    if (!show_rename_name(dialog, run)) EndDialog(dialog, -1);
}

INT_PTR CALLBACK RenamePromptDP(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* run = reinterpret_cast<RenameRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the first name is shown, since filling the edit field calls this procedure
        // again and that call takes its run from here.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        run = reinterpret_cast<RenameRun*>(lparam);
        SendDlgItemMessageA(dialog, IDC_OP_ICON, STM_SETICON,
                            WPARAM(LoadIconA(nullptr, IDI_QUESTION)), 0);
        if (run->list->wCount == 0 || !show_rename_name(dialog, *run)) EndDialog(dialog, -1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_OP_NEW_NAME: {
            char text[FS_NAME_PROBLEM_NAME_SIZE] = {};
            GetDlgItemTextA(dialog, IDC_OP_NEW_NAME, text, sizeof text);
            // The comparison is case-sensitive, so changing readme to README counts as a new name
            // and enables the button.
            EnableWindow(GetDlgItem(dialog, IDC_OP_YES), text[0] != 0 && run->old_name != text);
            return TRUE;
        }
        case IDC_OP_YES: {
            char text[FS_NAME_PROBLEM_NAME_SIZE] = {};
            GetDlgItemTextA(dialog, IDC_OP_NEW_NAME, text, sizeof text);
            // Empty or unchanged text is turned away here as well, and the dialog stays on the
            // same name.
            if (!text[0] || run->old_name == text) return TRUE;
            HGLOBAL old_block = text_block(run->old_name.c_str());
            HGLOBAL new_block = text_block(text);
            const int result = Rename(old_block, new_block, run->fs);
            GlobalFree(old_block);
            GlobalFree(new_block);
            if (result < 0) {
                show_refusal(dialog, kMsgNoRename, result, server_refusal(run->fs));
                // The first failure ends the whole prompt with its error; names already renamed
                // keep their new names and the rest are not offered.
                EndDialog(dialog, result);
                return TRUE;
            }
            g_last_new_name = text;
            next_rename_name(dialog, *run);
            return TRUE;
        }
        case IDC_OP_NO:
            next_rename_name(dialog, *run);
            return TRUE;
        case IDCANCEL:
            // Cancel ends with 0, the same as reaching the end of the list, because renames
            // already made are not undone.
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Whether the directory holds anything but "." and "..": one read of its listing tells.
bool holds_entries(HGLOBAL fs, const std::string& directory) {
    HGLOBAL path = text_block(directory.c_str());
    // Every failure in this function answers false, so the caller says that a folder is not empty
    // only when an entry was really read.
    if (!path) return false;
    HGLOBAL listing = nullptr;
    const int opened = DirOpen(&listing, path, fs);
    GlobalFree(path);
    if (opened < 0) {
        FreeOD(listing);
        return false;
    }
    // The filter leaves out both dot entries and takes in hidden ones, so a single entry read is
    // proof enough.
    WIOCtl(listing, FS_IOCTL_FILTER,
           FSL_DIRS | FSL_FILES | FSL_NO_DOTDOT | FSL_NO_DOT | FSL_HIDDEN | FSL_NO_DETAIL);
    DIR_ENTRY entries[8] = {};
    const int read = WRead(listing, entries, 8);
    for (int i = 0; i < read; ++i) {
        // Each entry read brings handles of its own, which are freed here; a negative count from
        // WRead skips the loop.
        if (entries[i].hName) GlobalFree(entries[i].hName);
        if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
    }
    WClose(listing);
    return read > 0;
}

// A server's refusal to remove a directory names no reason; one that holds files is the
// common one, and the option that removes what it holds is the way out.
std::string with_reason(HGLOBAL fs, std::string refusal) {
    const std::string& directory = g_delete.last_directory;
    // The cheap tests come first, so the server is asked for a listing only when the advice could
    // apply: there is a refusal, the last item was a directory and recursive delete is off.
    if (refusal.empty() || directory.empty() || delete_options().recursive ||
        !holds_entries(fs, directory))
        return refusal;
    // Closes the server's sentence before the advice is added: "Failed" becomes "Failed. The
    // folder pub is not empty" and so on.
    if (refusal.back() != '.') refusal += '.';
    return refusal + " The folder " + directory +
           " is not empty: with Enable Recursive Delete on (Options > Delete Options...) a "
           "delete removes what it holds.";
}

int refresh_active(RefreshMode mode) {
    auto& host = operation_host();
    // Without a refresh hook the answer is 0, which callers take as success.
    return host.refresh_display ? host.refresh_display(DisplaySide::Active, mode) : 0;
}

} // namespace

DeleteOptions& delete_options() {
    static DeleteOptions options;
    return options;
}

void store_delete_options(const DeleteOptions& options) {
    // Memory is updated first, then all three values are written, whether they changed or not.
    delete_options() = options;
    WriteIniIntKVT(kSection, "RecursiveDelete", options.recursive ? 1 : 0);
    WriteIniIntKVT(kSection, "ConfirmFileDelete", options.confirm_file ? 1 : 0);
    WriteIniIntKVT(kSection, "ConfirmDirDelete", options.confirm_dir ? 1 : 0);
}

int WINAPI DeleteCallBack(LPARAM user, int code, LPARAM a, LPARAM b) {
    HWND dialog = reinterpret_cast<HWND>(user);
    if (cancel_requested()) return FSERR_CANCELLED;
    int reply = 0;
    switch (code) {
    case FSCB_DIRECTORY:
        SetDlgItemTextA(dialog, IDC_OP_DIRECTORY, reinterpret_cast<const char*>(a));
        SetDlgItemTextA(dialog, IDC_OP_NAME, "");
        break;
    case FSCB_CONFIRM_DELETE: {
        const char* name = reinterpret_cast<const char*>(a);
        SetDlgItemTextA(dialog, IDC_OP_NAME, name);
        const bool directory = b == FSNAME_DIRECTORY;
        // A file clears the directory, so that a refusal to delete a file is not explained by a
        // folder handled earlier.
        g_delete.last_directory = directory ? name : "";
        // A reference, not a copy: its address goes to the dialog, and All must change the flag
        // that the next call reads. With the flag already off the reply stays 0 and no dialog
        // appears.
        bool& flag = directory ? g_delete.confirm_dir : g_delete.confirm_file;
        if (flag) {
            Confirm ask{name, &flag};
            reply = int(ask_modal(directory ? "DELETEDIR_CONFIRM" : "DELETEFILE_CONFIRM",
                                  DeleteConfirmDP, LPARAM(&ask)));
        }
        break;
    }
    case FSCB_POLL:
        drain_queue();
        break;
    default:
        break;
    }
    // Tested again because the confirmation dialog or the drained queue may have set the flag
    // during this call.
    return cancel_requested() ? FSERR_CANCELLED : reply;
}

int run_delete(HGLOBAL fs, HGLOBAL names) {
    g_delete.confirm_file = delete_options().confirm_file;
    g_delete.confirm_dir = delete_options().confirm_dir;
    g_delete.last_directory.clear();
    // Must live until RDelete returns, as its dialog is the user value that each callback writes
    // to.
    ProgressRun run(create_progress_dialog("DELETEINFO", DeleteInfoDP));
    return RDelete(fs, names, delete_options().recursive ? 1 : 0, LPARAM(run.dialog()),
                   DeleteCallBack);
}

int delete_command(HGLOBAL fs, HGLOBAL names) {
    BusyRun busy;
    const int result = run_delete(fs, names);
    // The refresh sends commands of its own, so the refusal is read before it.
    const std::string refusal = result < 0 ? with_reason(fs, server_refusal(fs)) : std::string();
    // The display is read again even after a failure or a cancel, since part of the list may
    // already be gone.
    const int refreshed = refresh_active(RefreshMode::Delete);
    HWND owner = operation_host().main_window;
    // One message at most: a refresh failure is shown in place of the delete's own, while the
    // return value is still that of the delete.
    if (refreshed < 0)
        show_error(owner, kMsgNoRefresh, refreshed);
    else if (result < 0)
        show_refusal(owner, kMsgNoDelete, result, refusal);
    return result;
}

int rename_command(HGLOBAL fs, HGLOBAL names) {
    RenameRun run;
    run.fs = fs;
    // The lock is held for the whole dialog, because the prompt reads names from the list as it
    // goes; it is released before the refresh.
    run.list = static_cast<LPNAME_LIST>(GlobalLock(names));
    if (!run.list) return -1;
    const int result = int(ask_modal("RENAMEPROMPT", RenamePromptDP, LPARAM(&run)));
    GlobalUnlock(names);
    auto& host = operation_host();
    const int refreshed = refresh_active(RefreshMode::Rename);
    if (refreshed < 0) show_error(host.main_window, kMsgNoRefresh, refreshed);
    HGLOBAL directory = nullptr;
    // The file system is asked where it stands and the display is moved there; only if that works
    // is the renamed entry selected. PWD hands over a block that is freed here.
    if (PWD(fs, &directory) >= 0 && directory) {
        const char* path = static_cast<const char*>(GlobalLock(directory));
        const int moved = host.change_display_directory ? host.change_display_directory(path) : 0;
        GlobalUnlock(directory);
        GlobalFree(directory);
        if (moved >= 0 && host.select_entry && !g_last_new_name.empty())
            host.select_entry(g_last_new_name.c_str());
    }
    return result;
}

const std::string& last_new_name() {
    return g_last_new_name;
}

int make_directory(HGLOBAL fs, const char* name) {
    HGLOBAL block = text_block(name);
    int result = block ? MkDir(block, fs) : FSERR_NOMEM;
    if (block) GlobalFree(block);
    HWND owner = operation_host().main_window;
    if (result < 0) {
        show_refusal(owner, kMsgNoMkDir, result, server_refusal(fs));
        return result;
    }
    // Once MkDir has succeeded, the value returned is that of the refresh, not of MkDir.
    result = refresh_active(RefreshMode::NewDirectory);
    if (result < 0) show_error(owner, kMsgNoMkDir, result);
    return result;
}

} // namespace zlkfmg32
