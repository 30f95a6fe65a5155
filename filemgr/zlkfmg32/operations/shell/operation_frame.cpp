// The file-operation dialog frame: the selected names of the active display listed, names
// removed or added (typed names expanded as wildcards on the remote system, except for
// Search), and the command run on the list; FTVIEW, FTINFO, FTPRINT, FTRENAME, FTCOPY,
// FTDELETE and FTSEARCH.
#include "shell_binding.h"

#include "../operation_ids.h"
#include "copy_run.h"
#include "delete_run.h"
#include "message_texts.h"
#include "print_files.h"
#include "search_run.h"
#include "server_refusal.h"
#include "view_files.h"

#include "display.h"
#include "operations_api.h"
#include "path_texts.h"

#include "win/gdi.h"
#include "program_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zlkfmg32 {

namespace {

// Serves seven operations with one dialog procedure, each exported procedure adding only its
// Operation. On WM_INITDIALOG init_frame fills the list from the active display's selection, and
// the Add and Remove buttons then edit it. OK turns the list into a name list, hides the dialog,
// runs the operation on the active file system and ends the dialog with its result. The state
// lives in the single g_frame, reached through DWLP_USER, so two frames must not be open at once.
// Negative results pass out through EndDialog, and the others become IDOK.
#define IDC_FRAME_ADD 27
#define IDC_FRAME_REMOVE 26
#define IDC_FRAME_LIST 28
#define IDC_FRAME_EDIT 29
#define IDC_COPY_TARGET 200
#define IDC_COPY_DIRECTORY 201
#define IDC_SEARCH_START 280

enum class Operation { View, Info, Print, Rename, Copy, Delete, Search };

struct FrameKind {
    Operation operation;
    const char* caption;
    DWORD help;
};

constexpr FrameKind kFrames[] = {
    {Operation::View, "View Files", 65200},
    {Operation::Info, "Get File Information", 53257},
    {Operation::Print, "Print Files", 53258},
    {Operation::Rename, "Rename Files", 53259},
    {Operation::Copy, "Copy Files", 53255},
    {Operation::Delete, "Delete Files", 53256},
    {Operation::Search, "Search for Files", 53260},
};

// Counted without the closing null, for which the buffers add one byte.
constexpr std::size_t kNameLimit = 256;

// Looks the operation up by value, so the order of the table is free except that the first entry
// is the fallback.
const FrameKind& kind_of(Operation operation) {
    for (const auto& k : kFrames)
        if (k.operation == operation) return k;
    return kFrames[0];
}

struct FrameState {
    Operation operation;
    // Says only that the field's text was set or edited, not that it differs: typing a character
    // and deleting it leaves this true. copy_to_typed_directory therefore compares the text
    // itself.
    bool destination_changed = false;
};

FrameState g_frame{Operation::View};

// LB_GETTEXTLEN leaves out the closing null that LB_GETTEXT writes, so a name of 5 characters gets
// 6 bytes and is then cut back to 5. A bad index gives an empty string.
std::string item_text(HWND list, int i) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (length == LB_ERR) return {};
    std::string text(std::size_t(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    text.resize(std::size_t(length));
    return text;
}

// Text beyond 256 characters is cut off by GetDlgItemTextA, and an absent control gives an empty
// string.
std::string window_text(HWND dialog, int id) {
    char buffer[kNameLimit + 1] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

int count(HWND dialog) {
    return int(SendDlgItemMessageA(dialog, IDC_FRAME_LIST, LB_GETCOUNT, 0, 0));
}

// Adds a name unless the list holds it already (ignoring case); 0 or -156 / -157.
int add_name(HWND dialog, const std::string& name) {
    HWND list = GetDlgItem(dialog, IDC_FRAME_LIST);
    if (SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())) != LB_ERR)
        return 0;
    const LRESULT added = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    if (added == LB_ERRSPACE) return kErrListBoxFull;
    if (added == LB_ERR) return kErrListBox;
    return 0;
}

// Compares the whole text with the list, not its parts: "a.c b.c" leaves Add enabled even if both
// names are listed, and add_name then skips each of them.
void update_add(HWND dialog) {
    const std::string text = window_text(dialog, IDC_FRAME_EDIT);
    const bool listed = SendDlgItemMessageA(dialog, IDC_FRAME_LIST, LB_FINDSTRINGEXACT, WPARAM(-1),
                                            LPARAM(text.c_str())) != LB_ERR;
    enable(dialog, IDC_FRAME_ADD, !text.empty() && !listed);
}

// Blanks and tabs separate the words and runs of them count as one: " a.c  b.c " gives "a.c" and
// "b.c", and a text of blanks alone gives no words.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        const auto start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        auto end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// Expands one typed part on the active file system and adds each match; 0 or a list failure.
int expand_and_add(HWND dialog, const std::string& part) {
    HGLOBAL pattern = moveable_text(part);
    HGLOBAL array = nullptr;
    const int found = pattern ? BusyReadDirectory(pattern, &array, 1) : FSERR_NOMEM;
    if (pattern) GlobalFree(pattern);
    if (found < 0) {
        show_error(dialog, kMsgNoExpand, found);
        return 0;
    }
    int result = 0;
    int added = 0;
    if (auto* entries = static_cast<LPENTRY_ARRAY>(array ? GlobalLock(array) : nullptr)) {
        // The loop stops at the first name the list box refuses, since the following ones would
        // meet the same full list.
        for (int i = 0; i < int(entries->wCount) && result == 0; ++i) {
            const DIR_ENTRY& entry = entries->aEntries[i];
            const char* name = static_cast<const char*>(GlobalLock(entry.hName));
            if (name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                result = add_name(dialog, name);
                // Counts names that were already listed too, so the message about no match appears
                // only when nothing but "." and ".." was found.
                ++added;
            }
            if (name) GlobalUnlock(entry.hName);
        }
        GlobalUnlock(array);
    }
    if (array) FreeEntryArray(array);
    if (result < 0)
        show_error(dialog, kMsgNoExpand, result);
    else if (added == 0)
        show_information(dialog, kMsgNoMatch);
    return result;
}

void add_pressed(HWND dialog, const FrameState& state) {
    int result = 0;
    for (const std::string& part : split_words(window_text(dialog, IDC_FRAME_EDIT))) {
        if (state.operation == Operation::Search) {
            result = add_name(dialog, part);
            if (result < 0) show_error(dialog, kMsgNoExpand, result);
        } else if (part.find('\\') != std::string::npos) {
            const std::string text = format_message(message_string(kMsgNoAccess), part);
            MessageBoxA(dialog, text.c_str(), kProgramCaption, MB_OK);
        } else {
            result = expand_and_add(dialog, part);
        }
        if (result < 0) break;
    }
    // The typed text has just been handled, so Add goes off until the field changes. The list is
    // switched on again because remove_pressed disables it when it becomes empty.
    enable(dialog, IDC_FRAME_ADD, false);
    enable(dialog, IDC_FRAME_EDIT, true);
    enable(dialog, IDC_FRAME_LIST, true);
    enable(dialog, IDC_FRAME_REMOVE, count(dialog) > 0);
    enable(dialog, IDOK, count(dialog) > 0);
    // Selects the whole text, so that the next typing replaces it.
    SendDlgItemMessageA(dialog, IDC_FRAME_EDIT, EM_SETSEL, 0, -1);
    if (result < 0) EndDialog(dialog, result);
}

void remove_pressed(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_FRAME_LIST);
    // Goes from the end because a deletion moves the later items up: with items 1 and 2 of four
    // selected, deleting 1 first would turn 2 into 1 and the loop would pass it by.
    for (int i = count(dialog) - 1; i >= 0; --i)
        if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0)
            SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
    if (count(dialog) == 0) {
        // The focus moves first, since a disabled control that keeps it would leave the keyboard
        // without a target.
        SetFocus(GetDlgItem(dialog, IDC_FRAME_EDIT));
        enable(dialog, IDC_FRAME_LIST, false);
        enable(dialog, IDC_FRAME_REMOVE, false);
        enable(dialog, IDOK, false);
    }
}

// The copy into a directory typed in the dialog: the other file system moves there for the
// copy and back to its display's directory afterwards.
int copy_to_typed_directory(HWND dialog, HGLOBAL source, HGLOBAL names) {
    HGLOBAL destination = nullptr;
    HWND other = OtherDisplay(&destination);
    if (!other || !destination) return FSERR_NXIO;
    // Kept before any move, both to see whether the typed directory differs and to find the way
    // back.
    char shown[kNameLimit + 1] = {};
    DisplayCurrentPath(other, shown, sizeof shown);
    const std::string typed = window_text(dialog, IDC_COPY_DIRECTORY);
    if (typed.empty() || typed == shown) return run_copy(source, destination, names, true);
    int result = ChangeDirectoryByText(destination, typed.c_str());
    if (result < 0) {
        // A server's refusal of the typed directory is told in its own words.
        show_refusal(Program().hMain, kMsgNoCopy, result, server_refusal(destination));
        // The change failed, so there is no copy and no move back.
        return result;
    }
    result = run_copy(source, destination, names, false);
    // Runs whether or not the copy succeeded, or the display would show one directory while its
    // file system stood in another. A failure here is reported, but the caller still gets the
    // copy's result.
    const int back = ChangeDirectoryByText(destination, shown);
    if (back < 0) show_error(Program().hMain, kMsgNoCopy, back);
    return result;
}

void command_pressed(HWND dialog, const FrameState& state) {
    HGLOBAL names = nullptr;
    bool failed = false;
    HWND list = GetDlgItem(dialog, IDC_FRAME_LIST);
    for (int i = 0; i < count(dialog) && !failed; ++i) {
        const std::string name = item_text(list, i);
        // Longer names are left out without stopping the others.
        if (name.size() > kNameLimit) continue;
        // names starts as null and is passed by address, so the first call has to create the list.
        // One failed call gives up the whole command instead of running it on part of the names.
        failed = AddNameToList(&names, name.c_str(), FSNAME_UNKNOWN) < 0;
    }
    const std::string start = window_text(dialog, IDC_SEARCH_START);
    // Hidden but not destroyed: the operation runs while the dialog still exists, and the copy
    // still reads the typed directory from it.
    ShowWindow(dialog, SW_HIDE);
    if (failed || !names) {
        if (names) DeleteNameList(names);
        show_error(Program().hMain, kMsgNoNameList, 0);
        EndDialog(dialog, IDCANCEL);
        return;
    }
    HGLOBAL fs = nullptr;
    ActiveDisplay(nullptr, nullptr, &fs);
    int result = 0;
    switch (state.operation) {
    case Operation::View:
        result = ViewNames(names, fs);
        break;
    case Operation::Info:
        result = InfoNames(names, fs);
        break;
    case Operation::Print:
        result = PrintNames(names, fs);
        break;
    case Operation::Rename:
        result = RenameNames(names, fs);
        names = nullptr; // freed by the rename run
        break;
    case Operation::Copy:
        bind_to_shell();
        result = state.destination_changed ? copy_to_typed_directory(dialog, fs, names)
                                           : CopyNamesToOtherDisplay(names, fs);
        break;
    case Operation::Delete:
        // The dialog's road refreshes and reports here; the button's leaves it to the shell.
        bind_to_shell();
        result = delete_command(fs, names);
        break;
    case Operation::Search:
        bind_to_shell();
        result = run_search(fs, start.c_str(), names);
        break;
    }
    // Rename has set names to null, so the list is freed once whichever operation ran.
    if (names) DeleteNameList(names);
    EndDialog(dialog, result < 0 ? result : IDOK);
}

void init_frame(HWND dialog, FrameState& state) {
    bind_to_shell();
    const FrameKind& kind = kind_of(state.operation);
    HWND list = nullptr;
    HGLOBAL fs = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, &fs);
    char name[64] = {};
    char path[kNameLimit + 1] = {};
    if (fs) FileSystemName(fs, name, sizeof name);
    if (display) DisplayCurrentPath(display, path, sizeof path);
    // The path is shortened to what the caption has room for beside the rest of its text.
    const std::string head = std::string(kind.caption) + " - (Source: " + name;
    // Used as it stands if no device context or character width is available; the shortened path
    // is then limited by its buffer alone.
    int room_chars = int(sizeof path);
    if (HDC dc = GetDC(dialog)) {
        SIZE fixed{};
        const std::string without_path = head + ")";
        GetTextExtentPoint32A(dc, without_path.c_str(), int(without_path.size()), &fixed);
        ReleaseDC(dialog, dc);
        RECT r{};
        GetWindowRect(dialog, &r);
        const LIST_FONTS& fonts = Program().fonts;
        // In pixels: a dialog 500 wide, a list character width of 8 and fixed text of 212 leave
        // 500 - 88 - 212 = 200. With a widest character of 10 that is 20 characters. Dividing by
        // the widest one keeps any path of that length within the room, and a narrow dialog still
        // gets 4.
        const int room = (r.right - r.left) - 11 * fonts.nListCharWidth - fixed.cx;
        room_chars =
            fonts.nListMaxCharWidth > 0 ? std::max(room / fonts.nListMaxCharWidth, 4) : room_chars;
    }
    char shortened[kNameLimit + 1] = {};
    // The file system's type is passed along with the path; without a file system FSOS_OTHER
    // stands in.
    ShortenPath(fs ? FileSystemOSType(fs) : FSOS_OTHER, path, room_chars, shortened,
                sizeof shortened);
    const std::string caption = head + shortened + ")";
    SetWindowTextA(dialog, caption.c_str());
    SendDlgItemMessageA(dialog, IDC_FRAME_EDIT, EM_LIMITTEXT, kNameLimit, 0);
    SetFocus(GetDlgItem(dialog, IDC_FRAME_EDIT));

    HGLOBAL selected = nullptr;
    if (list) SelectedNameList(&selected, list);
    if (auto* names = static_cast<LPNAME_LIST>(selected ? GlobalLock(selected) : nullptr)) {
        for (int i = 0; i < int(names->wCount); ++i) {
            const char* text = LockNameListName(names, i);
            const int result = text ? add_name(dialog, text) : 0;
            UnlockNameListName(names);
            // A list box failure ends the dialog while it is still being set up, so the name list
            // has to be unlocked and freed on this way out too.
            if (result < 0) {
                GlobalUnlock(selected);
                DeleteNameList(selected);
                EndDialog(dialog, result);
                return;
            }
        }
        GlobalUnlock(selected);
    }
    if (selected) DeleteNameList(selected);
    // An empty selection still opens the dialog, with OK and Remove off until a name is added.
    enable(dialog, IDOK, count(dialog) > 0);
    enable(dialog, IDC_FRAME_REMOVE, count(dialog) > 0);
    enable(dialog, IDC_FRAME_ADD, false);

    if (state.operation == Operation::Copy) {
        HGLOBAL other_fs = nullptr;
        HWND other = OtherDisplay(&other_fs);
        char other_name[64] = {};
        char other_path[kNameLimit + 1] = {};
        if (other_fs) FileSystemName(other_fs, other_name, sizeof other_name);
        if (other) DisplayCurrentPath(other, other_path, sizeof other_path);
        // A copy needs a second display with a current path. Without one the dialog ends with -1
        // before it is shown.
        if (!other || !other_path[0]) {
            EndDialog(dialog, -1);
            return;
        }
        SetDlgItemTextA(dialog, IDC_COPY_TARGET, other_name);
        SetDlgItemTextA(dialog, IDC_COPY_DIRECTORY, other_path);
    }
    if (state.operation == Operation::Search) {
        // The names taken from the display are patterns to search for as they stand. Search
        // waits for a pattern to be added, Remove for an item to be chosen.
        SetDlgItemTextA(dialog, IDC_SEARCH_START, path);
        enable(dialog, IDC_FRAME_REMOVE, false);
        enable(dialog, IDOK, false);
    }
}

INT_PTR frame_proc(Operation operation, HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    auto* state = reinterpret_cast<FrameState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // The frames are modal and one runs at a time.
        g_frame = FrameState{operation};
        state = &g_frame;
        SetWindowLongPtrA(dialog, DWLP_USER, LONG_PTR(state));
        init_frame(dialog, *state);
        // FALSE keeps the focus init_frame has set; TRUE would let Windows move it to the dialog's
        // default control.
        return FALSE;
    case WM_DESTROY:
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    case WM_COMMAND:
        // Commands can arrive before WM_INITDIALOG has stored the state or after WM_DESTROY has
        // cleared it.
        if (!state) return FALSE;
        switch (LOWORD(wparam)) {
        case IDC_FRAME_EDIT:
            // Enter presses the default button, so it adds the typed name while the field has the
            // focus and runs the command otherwise.
            if (HIWORD(wparam) == EN_SETFOCUS)
                SendMessageA(dialog, DM_SETDEFID, IDC_FRAME_ADD, 0);
            else if (HIWORD(wparam) == EN_KILLFOCUS)
                SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
            update_add(dialog);
            return TRUE;
        case IDC_COPY_DIRECTORY:
            if (HIWORD(wparam) == EN_CHANGE) state->destination_changed = true;
            return TRUE;
        case IDC_FRAME_LIST:
            // Only Search ties Remove to the selection; the other frames keep it enabled while the
            // list has items.
            if (operation == Operation::Search && HIWORD(wparam) == LBN_SELCHANGE)
                enable(dialog, IDC_FRAME_REMOVE,
                       SendDlgItemMessageA(dialog, IDC_FRAME_LIST, LB_GETSELCOUNT, 0, 0) > 0);
            return TRUE;
        case IDC_FRAME_ADD:
            add_pressed(dialog, *state);
            return TRUE;
        case IDC_FRAME_REMOVE:
            remove_pressed(dialog);
            return TRUE;
        case IDOK:
            command_pressed(dialog, *state);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_OP_HELP:
            ShowHelp(kind_of(operation).help);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace
} // namespace zlkfmg32

using zlkfmg32::Operation;

// A dialog procedure's signature has no place for the operation, so each template gets its own
// function that adds it.
INT_PTR CALLBACK View_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::View, d, m, w, l);
}
INT_PTR CALLBACK Info_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Info, d, m, w, l);
}
INT_PTR CALLBACK Print_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Print, d, m, w, l);
}
INT_PTR CALLBACK Rename_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Rename, d, m, w, l);
}
INT_PTR CALLBACK Copy_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Copy, d, m, w, l);
}
INT_PTR CALLBACK Delete_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Delete, d, m, w, l);
}
INT_PTR CALLBACK Search_DlgProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    return zlkfmg32::frame_proc(Operation::Search, d, m, w, l);
}
