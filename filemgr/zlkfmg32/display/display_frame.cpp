// The display frame and display window, binding a file system to a display and emptying it,
// the active and the other display, the main window title, and the links through which the
// file list and the path bar reach the frame and the shell.
#include "display.h"
#include "display_links.h"
#include "list_fonts.h"
#include "list_window.h"
#include "moveable_text.h"
#include "path_bar.h"
#include "program_state.h"
#include "resource_ids.h"
#include "splitter.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/shellapi.h"
#include "win/user.h"

#include <cstring>
#include <string>

namespace {

// The window's extra bytes serve as an array of LONG_PTR values, and Windows wants a byte offset:
// with 8-byte values, index 2 lies at offset 16. RegisterDisplayClasses reserves the room for
// them.
LONG_PTR display_value(HWND display, int value) {
    return GetWindowLongPtrA(display, value * static_cast<int>(sizeof(LONG_PTR)));
}

void set_display_value(HWND display, int value, LONG_PTR v) {
    SetWindowLongPtrA(display, value * static_cast<int>(sizeof(LONG_PTR)), v);
}

int slot_of_frame(HWND frame) {
    FILEMGR_STATE& p = Program();
    for (int i = 0; i < 2; ++i)
        if (p.slots[i].frame == frame) return i;
    return -1;
}

int selected_of(HWND display) {
    int selected = 0;
    if (LPDISPLAY_STATE state = display ? LockDisplayState(display) : nullptr) {
        selected = state->selected;
        UnlockDisplayState(display);
    }
    return selected;
}

// Counted close: the program never closes more file systems than it opened.
void counted_close(HGLOBAL hFS) {
    FILEMGR_STATE& p = Program();
    if (p.nOpenFileSystems > 0) {
        FSClose(hFS);
        --p.nOpenFileSystems;
    }
}

// Applies the positions PlaceDisplayTitle left in the state. With a client area of 400 by 300,
// path_x 60, an italic character width of 8 and list_y 30, the path bar gets a width of 332 and
// the list 400 by 270.
void size_display_children(HWND display) {
    FILEMGR_STATE& p = Program();
    if (!p.bSizingEnabled) return;
    LPDISPLAY_STATE state = LockDisplayState(display);
    if (!state) return;
    RECT client;
    GetClientRect(display, &client);
    MoveWindow(DisplayPathWindow(display), state->path_x, state->path_y,
               client.right - state->path_x - p.fonts.nItalicCharWidth, p.fonts.nPathBarHeight,
               TRUE);
    MoveWindow(DisplayListWindow(display), state->list_x, state->list_y, client.right,
               client.bottom - state->list_y, TRUE);
    UnlockDisplayState(display);
}

LRESULT CALLBACK DisplayWindowWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hWnd, &ps);
        if (LPDISPLAY_STATE state = LockDisplayState(hWnd)) {
            const std::string title = text_of_block(state->title);
            if (!title.empty()) {
                HGDIOBJ old = SelectObject(dc, Program().fonts.hList);
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                TextOutA(dc, state->title_x, state->title_y, title.c_str(),
                         static_cast<int>(title.size()));
                SelectObject(dc, old);
            }
            UnlockDisplayState(hWnd);
        }
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
        // Keys go on to the focus child, which is the list once the display has been built;
        // without one they are dropped.
        if (HWND child = reinterpret_cast<HWND>(display_value(hWnd, DWV_FOCUSCHILD)))
            return SendMessageA(child, uMsg, wParam, lParam);
        return 0;
    case WM_SIZE:
        size_display_children(hWnd);
        return 0;
    case WM_DESTROY: {
        HGLOBAL hState = reinterpret_cast<HGLOBAL>(display_value(hWnd, DWV_STATE));
        // Set only while a file system is still bound. CloseDisplay zeroes this value, so a
        // display closed before its window is destroyed does not close its file system twice.
        if (HGLOBAL hFS = reinterpret_cast<HGLOBAL>(display_value(hWnd, DWV_HFS))) {
            if (LPDISPLAY_STATE state = LockDisplayState(hWnd)) {
                FreeDisplayEntries(state);
                UnlockDisplayState(hWnd);
            }
            // WM_DESTROY reaches a parent before its children, so the path bar window still exists
            // here.
            ClearPathBar(DisplayPathWindow(hWnd));
            counted_close(hFS);
            set_display_value(hWnd, DWV_HFS, 0);
        }
        if (LPDISPLAY_STATE state = LockDisplayState(hWnd)) {
            if (state->title) GlobalFree(state->title);
            if (state->pattern) GlobalFree(state->pattern);
            UnlockDisplayState(hWnd);
        }
        set_display_value(hWnd, DWV_STATE, 0);
        if (hState) GlobalFree(hState);
        return 0;
    }
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

bool create_frame_children(HWND frame) {
    FILEMGR_STATE& p = Program();
    HGLOBAL hState = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DISPLAY_STATE));
    if (!hState) return false;
    // The child ids derive from the frame's: a frame with id 100 gets display 101, list 115 and
    // path bar 116.
    const int frame_id = GetDlgCtrlID(frame);
    HWND display = CreateWindowExA(
        0, "FX_DISPLAYWINDOW", "", WS_CHILD | WS_BORDER, 0, 0, 10, 10, frame,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(frame_id + 1)), p.hInstance, nullptr);
    if (!display) {
        GlobalFree(hState);
        return false;
    }
    SetWindowLongPtrA(frame, 0, reinterpret_cast<LONG_PTR>(display));
    // From here the display window owns the state block and frees it in WM_DESTROY, so the later
    // failure return does not free it.
    set_display_value(display, DWV_STATE, reinterpret_cast<LONG_PTR>(hState));
    set_display_value(display, DWV_HFS, 0);
    // CreateDisplayFrames stores a frame only after its creation returns, so during WM_CREATE the
    // second frame is known by another frame already standing in slot 0. This picks which of the
    // two saved name lengths applies.
    const bool second = p.slots[0].frame && p.slots[0].frame != frame;
    if (LPDISPLAY_STATE state = LockDisplayState(display)) {
        state->name_width = static_cast<WORD>(p.settings.nNameLength[second ? 1 : 0]);
        UnlockDisplayState(display);
    }
    ApplyBriefLayout(display, p.settings.nNameLength[second ? 1 : 0], true);
    HWND list = CreateWindowExA(
        0, "FX_DWFILELIST", "", WS_CHILD | WS_HSCROLL | WS_VSCROLL, 0, 0, 10, 10, display,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(frame_id + 1 + 14)), p.hInstance, nullptr);
    HWND path = CreateWindowExA(
        0, "FX_DWPATH", "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10, display,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(frame_id + 1 + 15)), p.hInstance, nullptr);
    if (!list || !path) return false;
    set_display_value(display, DWV_LIST, reinterpret_cast<LONG_PTR>(list));
    set_display_value(display, DWV_PATH, reinterpret_cast<LONG_PTR>(path));
    set_display_value(display, DWV_FOCUSCHILD, reinterpret_cast<LONG_PTR>(list));
    CreatePathArrows(path);
    return true;
}

// Moves the focus to the splitter and makes the frame active if it is not so already and its slot
// is in use. The buttons are refreshed in either case, so a call for the active frame still
// updates them.
void activate_frame(HWND frame) {
    FILEMGR_STATE& p = Program();
    if (p.hSplitter) SetFocus(p.hSplitter);
    const int slot = slot_of_frame(frame);
    if (p.hActiveFrame != frame && slot >= 0 && p.slots[slot].in_use) {
        HWND previous = p.hActiveFrame;
        // Set before the repaints, since the border colour chosen in WM_ERASEBKGND depends on it.
        p.hActiveFrame = frame;
        for (HWND f : {previous, frame}) {
            if (!f) continue;
            InvalidateRect(f, nullptr, TRUE);
            HWND display = DisplayWindowOf(f);
            if (display && IsWindowVisible(display)) {
                InvalidateRect(DisplayPathWindow(display), nullptr, TRUE);
                RepaintListSelection(DisplayListWindow(display));
            }
        }
    }
    UpdateButtonStates(
        p.nOpenFileSystems > 0 ? selected_of(ActiveDisplay(nullptr, nullptr, nullptr)) : 0);
}

// The frame shows as a coloured border around the display window, which covers all but a narrow
// margin. Keys travel from the frame to the display and on to its focus child.
LRESULT CALLBACK DisplayFrameWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    FILEMGR_STATE& p = Program();
    switch (uMsg) {
    case WM_CREATE:
        if (!create_frame_children(hWnd)) {
            ErrorBox(p.hMain, IDS_DISPLAYFAILED, 0);
            // Posted, not sent, so that the window is destroyed only after its creation has
            // returned.
            PostMessageA(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_SIZE:
        if (p.bSizingEnabled) {
            // The margin is three border widths on each side: with a border of 1, a client width
            // of 400 puts the display at x 3 with a width of 394.
            const int bx = GetSystemMetrics(SM_CXBORDER) * 3;
            const int by = GetSystemMetrics(SM_CYBORDER) * 3;
            MoveWindow(DisplayWindowOf(hWnd), bx, by, LOWORD(lParam) - 2 * bx,
                       HIWORD(lParam) - 2 * by, TRUE);
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hWnd, &r);
        HBRUSH brush = CreateSolidBrush(
            GetSysColor(p.hActiveFrame == hWnd ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_MOUSEACTIVATE:
        // DefWindowProcA passes this message from a child up to its parent, so a click inside the
        // display can activate its frame. MA_ACTIVATE lets the click itself through.
        activate_frame(hWnd);
        return MA_ACTIVATE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
        return SendMessageA(DisplayWindowOf(hWnd), uMsg, wParam, lParam);
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

void go_to_parent(HWND list) {
    PathBarGoToParent(DisplayPathWindow(list));
}

// The display's own entries; the operations lend the rest.
void link_pieces() {
    DISPLAY_LINKS& links = DisplayLinks();
    links.selection_changed = UpdateButtonStates;
    links.change_directory = ChangeDisplayDirectory;
    links.go_to_parent = go_to_parent;
    links.title_changed = UpdateMainTitle;
}

} // namespace

// Must run before CreateDisplayFrames, which needs the classes. One WNDCLASSA is filled in turn
// for four classes, so a field that is not set again carries over to the next; the path bar's
// double-click style, for instance, also serves the file list.
bool RegisterDisplayClasses(HINSTANCE instance) {
    link_pieces();
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpfnWndProc = DisplayFrameWP;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "FX_DISPLAYFRAME";
    if (!RegisterClassA(&wc)) return false;
    wc.lpfnWndProc = DisplayWindowWP;
    // One LONG_PTR each for the state, file system, list, path and focus child; a further DWV_
    // value needs this enlarged.
    wc.cbWndExtra = 5 * sizeof(LONG_PTR);
    wc.lpszClassName = "FX_DISPLAYWINDOW";
    if (!RegisterClassA(&wc)) return false;
    wc.cbWndExtra = 0;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = PathWP;
    wc.hCursor =
        Program().hPathArrowCursor ? Program().hPathArrowCursor : LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "FX_DWPATH";
    if (!RegisterClassA(&wc)) return false;
    wc.lpfnWndProc = FileListWP;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "FX_DWFILELIST";
    return RegisterClassA(&wc) != 0;
}

bool CreateDisplayFrames(void) {
    FILEMGR_STATE& p = Program();
    for (int i = 0; i < 2; ++i) {
        p.slots[i].frame = CreateSplitterPane(p.hSplitter, "FX_DISPLAYFRAME", i == 0);
        // A failed WM_CREATE does not stop the frame from being created, so the display window is
        // checked as well.
        if (!p.slots[i].frame || !DisplayWindowOf(p.slots[i].frame)) return false;
    }
    return true;
}

// With no active frame, the first slot in use is the answer.
HWND OtherDisplay(HGLOBAL* lphFS) {
    FILEMGR_STATE& p = Program();
    if (lphFS) *lphFS = nullptr;
    for (const DISPLAY_SLOT& slot : p.slots) {
        if (!slot.in_use || slot.frame == p.hActiveFrame) continue;
        HWND display = DisplayWindowOf(slot.frame);
        if (lphFS) *lphFS = DisplayFileSystem(display);
        return display;
    }
    return nullptr;
}

void UpdateMainTitle(void) {
    FILEMGR_STATE& p = Program();
    char title[300];
    LoadProgramString(IDS_MAINTITLE, title, sizeof title);
    std::string text = title;
    for (int i = 0; i < 2; ++i) {
        text += i == 0 ? "(" : ")(";
        std::string part = "-";
        if (p.slots[i].in_use) {
            HWND display = DisplayWindowOf(p.slots[i].frame);
            if (LPDISPLAY_STATE state = LockDisplayState(display)) {
                part = text_of_block(state->title);
                if (part.empty()) {
                    const std::string path = text_of_block(state->path.current_path);
                    // A file system without a title shows the start of its path up to the colon:
                    // C:\many gives C:, and a path without a colon gives a dash. With the second
                    // slot free, the window title then ends in (C:)(-).
                    const size_t colon = path.find(':');
                    part = colon == std::string::npos ? "-" : path.substr(0, colon + 1);
                }
                UnlockDisplayState(display);
            }
        }
        text += part;
    }
    text += ")";
    SetWindowTextA(p.hMain, text.c_str());
}

// Only computes and stores positions; the display's WM_SIZE handling moves the windows. With a
// name 50 wide, a colon of 4 and an italic character width of 8, the title starts at 8 and the
// path bar at 62. Without a name both start at 0.
void PlaceDisplayTitle(HWND hDisplay) {
    FILEMGR_STATE& p = Program();
    HGLOBAL hFS = DisplayFileSystem(hDisplay);
    char name[256];
    FileSystemName(hFS, name, sizeof name);
    LPDISPLAY_STATE state = LockDisplayState(hDisplay);
    if (!state) return;
    HDC dc = GetDC(hDisplay);
    HGDIOBJ old = SelectObject(dc, p.fonts.hList);
    SIZE name_size{}, colon{};
    if (name[0]) {
        GetTextExtentPoint32A(dc, name, lstrlenA(name), &name_size);
        GetTextExtentPoint32A(dc, ":", 1, &colon);
    }
    SelectObject(dc, old);
    ReleaseDC(hDisplay, dc);
    state->title_x = name[0] ? p.fonts.nItalicCharWidth : 0;
    state->title_y = name[0] ? p.fonts.nPathTextY + p.fonts.nItalicCharHeight / 2 : 0;
    state->path_x = state->title_x + name_size.cx + colon.cx;
    state->path_y = p.fonts.nItalicCharHeight / 2;
    state->list_x = 0;
    state->list_y = state->path_y + p.fonts.nPathBarHeight;
    UnlockDisplayState(hDisplay);
}

int OpenDisplay(HGLOBAL hFS, int bListNow) {
    FILEMGR_STATE& p = Program();
    int slot = -1;
    for (int i = 0; i < 2 && slot < 0; ++i)
        if (!p.slots[i].in_use) slot = i;
    if (slot < 0) return -1;
    HWND frame = p.slots[slot].frame;
    HWND display = DisplayWindowOf(frame);
    HWND list = DisplayListWindow(display);
    HWND path = DisplayPathWindow(display);
    p.slots[slot].in_use = 1;
    set_display_value(display, DWV_HFS, reinterpret_cast<LONG_PTR>(hFS));
    DragAcceptFiles(list, TRUE);
    if (DisplayLinks().register_drop_target) DisplayLinks().register_drop_target(list);
    set_display_value(display, DWV_FOCUSCHILD, reinterpret_cast<LONG_PTR>(list));

    char name[256];
    FileSystemName(hFS, name, sizeof name);
    if (LPDISPLAY_STATE state = LockDisplayState(display)) {
        if (state->title) GlobalFree(state->title);
        state->title = name[0] ? block_of_text(std::string(name) + ":") : nullptr;
        UnlockDisplayState(display);
    }
    PlaceDisplayTitle(display);

    int result = 0;
    if (bListNow) {
        HGLOBAL hDir = nullptr;
        result = PWD(hFS, &hDir);
        // The file system cannot tell its current directory, so the listing goes on with an empty
        // path. Marking it FSOS_OTHER also keeps the message from appearing again for the same
        // file system.
        if (result == FSERR_OPNOTSUPP) {
            if (FileSystemOSType(hFS) != FSOS_OTHER) {
                char first[256], second[256];
                LoadProgramString(IDS_NOPWD1, first, sizeof first);
                LoadProgramString(IDS_NOPWD2, second, sizeof second);
                InfoBox(p.hMain, (std::string(first) + second).c_str());
            }
            if (hDir) GlobalFree(hDir);
            hDir = block_of_text("");
            result = hDir ? 0 : FSERR_NOMEM;
            SetFileSystemOSType(hFS, FSOS_OTHER);
        }
        // SetPathBarPath and then RefreshDisplay run only while no step has failed, so the first
        // error is the one returned.
        if (result >= 0 && hDir) result = SetPathBarPath(display, hDir);
        if (result >= 0) result = RefreshDisplay(display, REFRESH_REPAINT_NONE);
        if (result < 0) {
            CloseDisplay(frame);
            return result;
        }
    }
    // The flag makes the list font be read with the first display to get this far, not with each
    // one.
    if (!p.fonts.bFontRead) {
        p.fonts.bFontRead = true;
        ChooseListFont(1, false);
    }
    LayoutDisplay(display, 0);
    RECT client;
    GetClientRect(display, &client);
    // Sent by hand because new positions in the state do not change the window's size, so Windows
    // would send no WM_SIZE for them. The display measures its own client area and ignores the
    // values passed.
    SendMessageA(display, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    UpdateMainTitle();
    if (bListNow) {
        SetupListScrollRanges(list);
        ShowWindow(list, SW_SHOWNA);
        ShowWindow(path, SW_SHOWNA);
    } else {
        ShowWindow(list, SW_HIDE);
        ShowWindow(path, SW_HIDE);
    }
    ShowWindow(display, SW_SHOWNA);
    GetClientRect(frame, &client);
    SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    // Comes after ShowWindow because activate_frame repaints the path bar and the list selection
    // only of visible displays.
    activate_frame(frame);
    return result;
}

void CloseDisplay(HWND hFrame) {
    FILEMGR_STATE& p = Program();
    HWND display = DisplayWindowOf(hFrame);
    const int slot = slot_of_frame(hFrame);
    if (!display || slot < 0) return;
    HGLOBAL hFS = DisplayFileSystem(display);
    // The info window goes first, while the file system it is named by is still open.
    if (hFS && DisplayLinks().close_info_window) DisplayLinks().close_info_window(hFS);
    HWND list = DisplayListWindow(display);
    ClearPathBar(DisplayPathWindow(display));
    if (LPDISPLAY_STATE state = LockDisplayState(display)) {
        FreeDisplayEntries(state);
        UnlockDisplayState(display);
    }
    DragAcceptFiles(list, FALSE);
    if (DisplayLinks().unregister_drop_target) DisplayLinks().unregister_drop_target(list);
    if (hFS) counted_close(hFS);
    set_display_value(display, DWV_HFS, 0);
    p.slots[slot].in_use = 0;
    const int other = 1 - slot;
    // Cleared so that activate_frame finds no previous frame and switches to the other one. If the
    // closed display was not the active one, the other stays active and only the focus and the
    // buttons are renewed.
    if (p.hActiveFrame == hFrame) p.hActiveFrame = nullptr;
    if (p.slots[other].in_use) {
        activate_frame(p.slots[other].frame);
    } else {
        p.hActiveFrame = nullptr;
        InvalidateRect(hFrame, nullptr, TRUE);
        if (p.hSplitter) SetFocus(p.hSplitter);
    }
    // activate_frame does not repaint the closed frame, which no longer counts as the previous
    // one, so its border is redrawn in the inactive colour from here.
    InvalidateRect(hFrame, nullptr, TRUE);
    ShowWindow(display, SW_HIDE);
    UpdateMainTitle();
}
