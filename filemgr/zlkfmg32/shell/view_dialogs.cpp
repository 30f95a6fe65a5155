// The Display Options and partial view dialogs.
#include "display.h"
#include "list_window.h"
#include "path_texts.h"
#include "program_state.h"
#include "resource_ids.h"
#include "shell.h"

#include "win/kernel.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs the two dialogs that change how the active display lists its files: one sets the name width
// and the file type bitmaps, the other a name pattern. Both read the display's state when they
// open and write it back on OK, holding it between LockDisplayState and UnlockDisplayState.
// Relayouts and refreshes come after the unlock. RelayoutList is the shared last step that resizes
// and repaints a list.
enum : int { id_width_label = 350, id_width = 351, id_show_types = 352, id_help = 25 };
enum : int { id_pattern = 275, id_directory = 103 };

bool is_first_display(HWND display) {
    return DisplayWindowOf(Program().slots[0].frame) == display;
}

// The unsigned number a text holds, or -1.
long unsigned_number(const char* text) {
    // Accepts digits alone: "20" gives 20, while "", "-5" and "1 2" give -1. A number too large
    // for long comes back from strtol as LONG_MAX, which the caller's clamp brings down to 255.
    if (!*text) return -1;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return -1;
    return std::strtol(text, nullptr, 10);
}

} // namespace

INT_PTR CALLBACK DisplayOpt_DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    FILEMGR_STATE& p = Program();
    switch (uMsg) {
    case WM_INITDIALOG: {
        HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
        bool widths = false;
        if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
            SetDlgItemInt(hDlg, id_width, s->name_width, FALSE);
            // The name width applies to the brief layout, so its label and field stay disabled for
            // a detailed display or when there is no active one.
            widths = !(s->flags & DSF_DETAILED);
            UnlockDisplayState(display);
        }
        EnableWindow(GetDlgItem(hDlg, id_width_label), widths);
        EnableWindow(GetDlgItem(hDlg, id_width), widths);
        CheckDlgButton(hDlg, id_show_types, p.settings.nShowFileTypes == 1 ? 1 : 0);
        // 2 is set by load_bitmaps when the bitmap that sizes the column is missing, so there is
        // nothing to switch on.
        if (p.settings.nShowFileTypes == 2) EnableWindow(GetDlgItem(hDlg, id_show_types), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            if (p.settings.nShowFileTypes != 2) {
                const int checked = IsDlgButtonChecked(hDlg, id_show_types) ? 1 : 0;
                // An unchanged box costs neither a write nor a relayout. A changed one affects
                // every display in use, not just the active one, because the setting is shared.
                if (checked != p.settings.nShowFileTypes) {
                    p.settings.nShowFileTypes = checked;
                    WriteSettingInt(IDS_SHOWFILETYPES, checked);
                    for (const DISPLAY_SLOT& slot : p.slots)
                        if (slot.in_use) RelayoutList(DisplayWindowOf(slot.frame));
                }
            }
            HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
            char text[32] = {};
            GetDlgItemTextA(hDlg, id_width, text, sizeof text);
            const long number = unsigned_number(text);
            // The enabled state of the field, set at WM_INITDIALOG, tells whether a width applies.
            // Text that isn't a number leaves the width as it was, and the dialog still closes.
            if (display && IsWindowEnabled(GetDlgItem(hDlg, id_width)) && number >= 0) {
                const int width =
                    static_cast<int>(number < 10 ? 10 : (number > 255 ? 255 : number));
                if (LPDISPLAY_STATE s = LockDisplayState(display)) {
                    s->name_width = static_cast<WORD>(width);
                    UnlockDisplayState(display);
                }
                // The width is kept per display: slot 0 uses IDS_NAMELENGTH1 and the other
                // IDS_NAMELENGTH2, matching the order in read_settings.
                const bool first = is_first_display(display);
                p.settings.nNameLength[first ? 0 : 1] = width;
                WriteSettingInt(first ? IDS_NAMELENGTH1 : IDS_NAMELENGTH2, width);
                if (ApplyBriefLayout(display, width, false) == 0) RelayoutList(display);
            }
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case id_help:
            ShowHelp(HELP_DISPLAYOPTIONS);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK Partial_DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
        if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
            // The pattern lives in a movable global block, so its text may be used only between
            // GlobalLock and GlobalUnlock. A null handle means no pattern, and the field stays
            // empty.
            if (s->pattern) {
                SetDlgItemTextA(hDlg, id_pattern, static_cast<LPCSTR>(GlobalLock(s->pattern)));
                GlobalUnlock(s->pattern);
            }
            UnlockDisplayState(display);
        }
        char path[260];
        DisplayCurrentPath(display, path, sizeof path);
        SetDlgItemTextA(hDlg, id_directory, path);
        // 255 characters and the terminator exactly fill the 256-byte buffer that IDOK reads into.
        SendDlgItemMessageA(hDlg, id_pattern, EM_LIMITTEXT, 255, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            char text[256] = {};
            GetDlgItemTextA(hDlg, id_pattern, text, sizeof text);
            HGLOBAL hFS = nullptr;
            HWND display = ActiveDisplay(nullptr, nullptr, &hFS);
            // What counts as a separator depends on the file system's type. A pattern that holds
            // one is refused before the state is touched, and the dialog stays open for a
            // correction.
            if (PatternHasSeparator(FileSystemOSType(hFS), text)) {
                InfoBox(hDlg, MAKEINTRESOURCEA(IDS_NODIRSPEC));
                return TRUE;
            }
            if (LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr) {
                // The display owns the block, so the old one is freed before the handle is
                // replaced. Empty text, or a failed allocation, leaves the handle null and so no
                // pattern.
                if (s->pattern) GlobalFree(s->pattern);
                s->pattern = nullptr;
                if (text[0]) {
                    s->pattern = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
                    if (s->pattern) {
                        std::strcpy(static_cast<char*>(GlobalLock(s->pattern)), text);
                        GlobalUnlock(s->pattern);
                    }
                }
                // The entries were listed under the old pattern, so they are dropped here while
                // the state is still locked; RefreshDisplay follows after the unlock.
                FreeDisplayEntries(s);
                UnlockDisplayState(display);
            }
            const int result = display ? RefreshDisplay(display, 0) : 0;
            // A failed refresh is reported, but the dialog still closes and the new pattern stays
            // in the state.
            if (result < 0) ErrorBox(hDlg, IDS_UPDATELISTFAILED, result);
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case id_help:
            ShowHelp(HELP_PARTIAL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

void RelayoutList(HWND hDisplay) {
    HWND list = DisplayListWindow(hDisplay);
    // A display without a list window has nothing to lay out, so callers needn't test for one.
    if (!list) return;
    ResizeList(list);
    InvalidateRect(list, nullptr, TRUE);
}
