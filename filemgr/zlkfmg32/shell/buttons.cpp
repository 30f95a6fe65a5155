// The column of seven display buttons at the main window's right edge: its layout from the
// window's font, Tab and Enter among the buttons and the splitter, and their enabling by the
// active display's selection.
#include "display.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"
#include "shell.h"

#include "win/gdi.h"

#include <algorithm>
#include <array>

namespace {

// Lays out, creates and drives the button column, with one shared layout and one index scheme: 0
// to 6 are the buttons, 7 is the splitter. ComputeButtonLayout must run before CreateButtons and
// PlaceButtonsAndSplitter, which both read its rectangles. SubclassButtons comes after the windows
// exist and routes their messages through TabHandler, which handles Tab and Enter and passes on
// the rest. The update functions then enable buttons according to the selection and the number of
// open file systems.
struct ButtonLayout {
    std::array<RECT, 7> rects{}; // x, y, width, height in left, top, right, bottom
    int column_width = 0;
    int column_height = 0;
    int char_height = 0;
};

ButtonLayout layout;
std::array<WNDPROC, 8> previous_procs{};

// Returns -1 for a window that is neither a button nor the splitter; TabHandler then falls back to
// the default window procedure.
int control_index(HWND w) {
    FILEMGR_STATE& p = Program();
    for (int i = 0; i < 7; ++i)
        if (p.hButtons[i] == w) return i;
    return w == p.hSplitter ? 7 : -1;
}

HWND window_of_index(int i) {
    return i == 7 ? Program().hSplitter : Program().hButtons[i];
}

LRESULT CALLBACK TabHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    FILEMGR_STATE& p = Program();
    const int index = control_index(hWnd);
    WNDPROC previous = index >= 0 ? previous_procs[static_cast<size_t>(index)] : nullptr;
    switch (uMsg) {
    case WM_SETFOCUS:
        p.hFocusWindow = hWnd;
        if (index < 7) SendMessageA(hWnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        break;
    case WM_KILLFOCUS:
        if (index < 7) SendMessageA(hWnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            // Seven steps forward in a ring of eight is one step back: from 0, Shift+Tab goes to
            // (0 + 7) % 8 = 7, the splitter.
            const int step = GetKeyState(VK_SHIFT) < 0 ? 7 : 1;
            // Disabled windows are skipped. The eighth step comes back to the starting window, so
            // the loop ends even when nothing else can take the focus.
            for (int k = 1, i = (index + step) % 8; k <= 8; ++k, i = (i + step) % 8) {
                HWND next = window_of_index(i);
                if (next && IsWindowEnabled(next)) {
                    SetFocus(next);
                    break;
                }
            }
            return 0;
        }
        if (wParam == VK_RETURN && index < 7) {
            // The index is also the control identifier given in CreateButtons, so Enter sends the
            // main window the same command number as a click.
            SendMessageA(p.hMain, WM_COMMAND, static_cast<WPARAM>(index), 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return previous ? CallWindowProcA(previous, hWnd, uMsg, wParam, lParam)
                    : DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

} // namespace

void ComputeButtonLayout(void) {
    FILEMGR_STATE& p = Program();
    HDC dc = GetDC(p.hMain);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int w = 0;
    for (int i = 0; i < 7; ++i) {
        char label[32];
        LoadProgramString(static_cast<UINT>(IDS_BUTTON_FIRST + i), label, sizeof label);
        SIZE size{};
        GetTextExtentPoint32A(dc, label, lstrlenA(label), &size);
        w = std::max<int>(w, size.cx);
    }
    ReleaseDC(p.hMain, dc);
    const int char_height = tm.tmHeight + tm.tmExternalLeading;
    // With a character height of 16, h is 28 and gap is 3. The first five buttons start at 0, 31,
    // 62, 93 and 124, the fifth being 42 high; the last two start at 180 and 222, and the column
    // is 250 high.
    const int h = 2 * char_height - char_height / 4;
    const int gap = h / 8;
    layout.char_height = char_height;
    layout.column_width = w + w / 4;
    // Centres the buttons in the column: a width of 80 gives a column of 100 and a left margin of
    // 10.
    const int x = layout.column_width / 2 - w / 2;
    int y = 0;
    for (int i = 0; i < 5; ++i) {
        y = i * (h + gap);
        layout.rects[static_cast<size_t>(i)] = {x, y, w, i == 4 ? h + h / 2 : h};
    }
    const int y5 = layout.rects[4].top + layout.rects[4].bottom + h / 2;
    layout.rects[5] = {x, y5, w, h};
    const int y6 = y5 + h + h / 2;
    layout.rects[6] = {x, y6, w, h};
    layout.column_height = y6 + h;
}

bool CreateButtons(void) {
    FILEMGR_STATE& p = Program();
    for (int i = 0; i < 7; ++i) {
        char label[32];
        LoadProgramString(static_cast<UINT>(IDS_BUTTON_FIRST + i), label, sizeof label);
        const RECT& r = layout.rects[static_cast<size_t>(i)];
        // The rectangle's right and bottom are passed as width and height. The buttons start
        // disabled, until UpdateButtonStates finds something for them to act on.
        p.hButtons[i] =
            CreateWindowExA(0, "BUTTON", label, WS_CHILD | WS_DISABLED | BS_PUSHBUTTON, r.left,
                            r.top, r.right, r.bottom, p.hMain,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)), p.hInstance, nullptr);
        if (!p.hButtons[i]) return false;
    }
    return true;
}

void SubclassButtons(void) {
    for (int i = 0; i < 8; ++i) {
        HWND w = window_of_index(i);
        if (!w) continue;
        // Call this once per set of windows: a second pass would store TabHandler as its own
        // predecessor, and CallWindowProcA would then recurse without end.
        previous_procs[static_cast<size_t>(i)] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TabHandler)));
    }
}

void PlaceButtonsAndSplitter(int nWidth, int nHeight) {
    FILEMGR_STATE& p = Program();
    if (p.hSplitter)
        MoveWindow(p.hSplitter, 0, 0, std::max(0, nWidth - layout.column_width), nHeight, TRUE);
    // Half a character's margin above the column, unless the client area is too low for it: then
    // the margin gives way first, so the last button (Close) is not cut off at the bottom.
    int top = std::max(layout.char_height / 2, (nHeight - layout.column_height) / 2);
    // For a column of 250 and a margin of 8, a height of 254 gives 8 + 250 > 254, so top drops to
    // 4; at 240 it is 0.
    if (top + layout.column_height > nHeight) top = std::max(0, nHeight - layout.column_height);
    for (int i = 0; i < 7; ++i) {
        const RECT& r = layout.rects[static_cast<size_t>(i)];
        if (p.hButtons[i])
            MoveWindow(p.hButtons[i], nWidth - layout.column_width + r.left, top + r.top, r.right,
                       r.bottom, TRUE);
    }
}

// Without an active display the count stays 0, which disables the buttons that need a selection.
void UpdateButtonsForActiveDisplay() {
    int selected = 0;
    HWND active = ActiveDisplay(nullptr, nullptr, nullptr);
    if (LPDISPLAY_STATE state = active ? LockDisplayState(active) : nullptr) {
        selected = state->selected;
        UnlockDisplayState(active);
    }
    UpdateButtonStates(selected);
}

void UpdateButtonStates(int nSelected) {
    FILEMGR_STATE& p = Program();
    if (!p.hButtons[0]) return;
    auto enable = [&](int i, bool on) { EnableWindow(p.hButtons[i], on); };
    // With no file system open there is nothing to close either, so even Close is disabled.
    if (p.nOpenFileSystems == 0) {
        for (int i = 0; i < 7; ++i) enable(i, false);
        p.nInfoButtonState = 2;
        return;
    }
    const bool some = nSelected >= 1;
    enable(IDB_VIEW, some);
    enable(IDB_PRINT, some && !SelectionHasDirectory(nullptr));
    enable(IDB_RENAME, some);
    enable(IDB_DELETE, some);
    // Copying needs a target, so a second file system and another display must both be there.
    enable(IDB_COPY, some && p.nOpenFileSystems >= 2 && OtherDisplay(nullptr));
    enable(IDB_CLOSE, true);
    bool info = some;
#ifdef ZLKFMG32_HAVE_OPERATIONS
    HGLOBAL hFS = nullptr;
    ActiveDisplay(nullptr, nullptr, &hFS);
    if (hFS && HasInfoWindow(hFS)) info = false;
#endif
    // While Get Info runs only Info waits; the others follow the selection as ever.
    if (p.bGetInfoRunning) info = false;
    enable(IDB_INFO, info);
    // The state records what was just set: 1 for enabled, 2 for disabled.
    p.nInfoButtonState = info ? 1 : 2;
}
