// The Trace and Status children: creation with their edit and font, the keys that scroll
// them, the subclass that keeps their text read-only, appending, and their arrangement.
#include "log_windows.h"

#include "cuevan_ids.h"
#include "processor_state.h"

#include "win/gdi.h"

#include <algorithm>
#include <string>

namespace cuevan {
namespace {

// Creates, fills, arranges and destroys two MDI children, each wrapping one multiline edit. The
// child handles, open flags and fonts live in the shared processor() state, while a child's edit
// handle sits in that child's own window extra bytes. Opening sends WM_MDICREATE, whose WM_CREATE
// builds and subclasses the edit. Appended text reaches that edit through LogEdit, which yields
// null for a closed window. RegisterChildClass has to succeed and the MDI client has to exist
// before a window can open.
constexpr std::size_t trim_chunk = 2048;
// The edit class's own procedure, saved at the first subclassing and shared by both edits.
// EditSubclassProc forwards to it whatever it lets through.
WNDPROC g_edit_proc = nullptr;

struct ScrollKey {
    UINT key;
    UINT message;
    WPARAM code;
};

// Home and End page sideways here; they do not jump to the ends of the text.
constexpr ScrollKey scroll_keys[] = {
    {VK_HOME, WM_HSCROLL, SB_PAGELEFT}, {VK_END, WM_HSCROLL, SB_PAGERIGHT},
    {VK_PRIOR, WM_VSCROLL, SB_PAGEUP},  {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
    {VK_UP, WM_VSCROLL, SB_LINEUP},     {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
    {VK_LEFT, WM_HSCROLL, SB_LINELEFT}, {VK_RIGHT, WM_HSCROLL, SB_LINERIGHT},
};

// The keys the read-only edit still takes: scrolling, selecting and Ctrl+Insert to copy.
constexpr UINT passed_keys[] = {VK_CONTROL, VK_PRIOR, VK_NEXT,  VK_END,  VK_HOME,
                                VK_LEFT,    VK_UP,    VK_RIGHT, VK_DOWN, VK_INSERT};

// Returns a reference into the shared state, so callers can assign the slot as well as read it.
HWND& child_of(ScriptWindow which) {
    return which == ScriptWindow::trace ? processor().trace : processor().status;
}
bool& open_flag(ScriptWindow which) {
    return which == ScriptWindow::trace ? processor().trace_open : processor().status_open;
}
HFONT& font_of(ScriptWindow which) {
    return which == ScriptWindow::trace ? processor().trace_font : processor().status_font;
}
ScriptWindow other(ScriptWindow which) {
    return which == ScriptWindow::trace ? ScriptWindow::status : ScriptWindow::trace;
}

// The caller owns the returned font and has to delete it. Height 0 leaves the height to the font
// mapper's default.
HFONT make_log_font() {
    return CreateFontA(0, 8, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, "Fixedsys");
}

// Null until create_child_edit has stored the handle, because Windows zeroes a new window's extra
// bytes.
HWND edit_of_child(HWND child) {
    return child == nullptr ? nullptr : reinterpret_cast<HWND>(GetWindowLongPtrA(child, 0));
}

// Runs inside the child's WM_CREATE. The edit starts with zero size and gets its real one from the
// child's WM_SIZE.
void create_child_edit(HWND child, ScriptWindow which) {
    HWND edit = CreateWindowA("Edit", "",
                              WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                              0, 0, 0, 0, child, nullptr, processor().instance, nullptr);
    if (edit == nullptr) return;
    SetWindowLongPtrA(child, 0, reinterpret_cast<LONG_PTR>(edit));
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
    if (g_edit_proc == nullptr) g_edit_proc = previous;
    HFONT& font = font_of(which);
    // A font can remain from an earlier opening, since closing the window does not delete it; the
    // edit that used it went with the old child.
    if (font != nullptr) DeleteObject(font);
    font = make_log_font();
    // WM_SETFONT does not hand over ownership, so the slot keeps the handle for later deletion.
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(edit, SW_SHOW);
    UpdateWindow(edit);
}

// The lines a log window shows at least while both are open, one above the other.
constexpr int lines_each = 6;

// The height of a line of the edit in the font (the screen's font when there is none).
int line_height_of(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The font has to leave the DC before the caller can delete it.
    if (previous != nullptr) SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // At least 1, because whole_lines_height divides by this value.
    return std::max(1, int(metrics.tmHeight));
}

// The edit's height that shows whole lines only, in a child `available` pixels high: the
// horizontal scroll bar at its foot, the rest a whole number of lines. What is left below
// shows the child's own background, not half a line.
int whole_lines_height(HWND edit, int available) {
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
    const int bar = GetSystemMetrics(SM_CYHSCROLL);
    const int line = line_height_of(font);
    // With 200 pixels available, a 17-pixel bar and 15-pixel lines, 183 / 15 gives 12 lines and a
    // height of 17 + 180 = 197. With 20 available the count is raised to 1, and the 32 pixels that
    // needs are cut back to 20.
    const int lines = std::max(1, (available - bar) / line);
    return std::min(available, bar + lines * line);
}

// The frame keeps its place and width; its height gives both log windows, tiled one above the
// other, lines_each whole lines of the log font each (one window alone, maximised, gets
// twice as many).
void grow_frame_for_child() {
    ScriptProcessorState& p = processor();
    RECT rect{};
    GetWindowRect(p.frame, &rect);
    const int frame_edges = 2 * GetSystemMetrics(SM_CYFRAME) + 2 + GetSystemMetrics(SM_CYCAPTION);
    const int child_edges = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    // Measured in the font the window's edit is about to get.
    HFONT font = make_log_font();
    // With 4-pixel frames, a 19-pixel caption, a 17-pixel scroll bar and 15-pixel lines, a child
    // needs 27 + 17 + 90 = 134. A 60-pixel panel then makes the frame 29 + 60 + 1 + 268 = 358
    // high.
    const int child =
        child_edges + GetSystemMetrics(SM_CYHSCROLL) + lines_each * line_height_of(font);
    DeleteObject(font);
    MoveWindow(p.frame, int(rect.left), int(rect.top), int(rect.right - rect.left),
               frame_edges + p.panel_height + 1 + 2 * child, TRUE);
}

} // namespace

bool RegisterChildClass(HINSTANCE instance, HICON icon) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MDIChildProc;
    wc.cbWndExtra = sizeof(LONG_PTR); // the child's edit control
    wc.hInstance = instance;
    wc.hIcon = icon;
    // A system colour index plus one is accepted as a class brush and needs no deletion.
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = child_class_name;
    return RegisterClassA(&wc) != 0;
}

// Cases that break still go on to DefMDIChildProcA, which needs messages such as WM_SIZE for its
// own MDI bookkeeping.
LRESULT CALLBACK MDIChildProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        const std::string title = create->lpszName ? create->lpszName : "";
        // The title tells which log this is, because the handle slot is only filled after
        // WM_MDICREATE returns. Any title other than the trace one counts as status.
        create_child_edit(child, title == LoadText(IDS_TRACE_TITLE) ? ScriptWindow::trace
                                                                    : ScriptWindow::status);
        break;
    }
    case WM_SIZE:
        if (HWND edit = edit_of_child(child); edit != nullptr && wparam != SIZE_MINIMIZED)
            MoveWindow(edit, 0, 0, LOWORD(lparam), whole_lines_height(edit, HIWORD(lparam)), TRUE);
        break;
    case WM_KEYDOWN:
        for (const ScrollKey& key : scroll_keys) {
            if (key.key == wparam) {
                SendMessageA(edit_of_child(child), key.message, key.code, 0);
                return 0;
            }
        }
        break;
    case WM_DESTROY:
        // Closed by the user through the child's own menu: the script sees it closed.
        for (ScriptWindow which : {ScriptWindow::trace, ScriptWindow::status}) {
            // Programmatic closing arrives here too; clearing the slot and flag again does no
            // harm.
            if (child_of(which) == child) {
                child_of(which) = nullptr;
                open_flag(which) = false;
            }
        }
        break;
    case WM_SETFOCUS:
        // Keys then go to the edit and its filter, so the scroll table above serves only while the
        // child itself holds the focus.
        if (HWND edit = edit_of_child(child); edit != nullptr) SetFocus(edit);
        return 0;
    default:
        break;
    }
    return DefMDIChildProcA(child, message, wparam, lparam);
}

// Blocks the user's edits by swallowing their messages, while EM_REPLACESEL and WM_SETTEXT pass,
// so the program can still append and clear.
LRESULT CALLBACK EditSubclassProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        for (UINT key : passed_keys)
            if (key == wparam) return CallWindowProcA(g_edit_proc, edit, message, wparam, lparam);
        return 0;
    case WM_CHAR:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        return 0;
    default:
        return CallWindowProcA(g_edit_proc, edit, message, wparam, lparam);
    }
}

void OpenLogWindow(ScriptWindow which) {
    ScriptProcessorState& p = processor();
    if (open_flag(which) || p.mdi_client == nullptr) return;
    // Set before creation, so a failed creation has to reset it below. Until the handle is stored,
    // LogEdit still returns null.
    open_flag(which) = true;
    // Only the first window to open grows the frame; the second shares the space already made.
    if (!open_flag(other(which))) grow_frame_for_child();
    const std::string title =
        LoadText(which == ScriptWindow::trace ? IDS_TRACE_TITLE : IDS_STATUS_TITLE);
    MDICREATESTRUCTA create{};
    create.szClass = child_class_name;
    create.szTitle = title.c_str();
    create.hOwner = p.instance;
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    create.style = WS_MAXIMIZE;
    HWND child = reinterpret_cast<HWND>(
        SendMessageA(p.mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    child_of(which) = child;
    if (child == nullptr) {
        open_flag(which) = false;
        return;
    }
    // MDITILE_HORIZONTAL places the two windows one above the other.
    if (open_flag(other(which))) SendMessageA(p.mdi_client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    SetFocus(child);
}

void CloseLogWindow(ScriptWindow which) {
    ScriptProcessorState& p = processor();
    if (!open_flag(which)) return;
    // Cleared before the destruction, so LogEdit yields null meanwhile and FitFrameToPanel can see
    // the window as closed.
    open_flag(which) = false;
    if (HWND child = child_of(which); child != nullptr && p.mdi_client != nullptr)
        SendMessageA(p.mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    // WM_DESTROY has normally cleared this already; it matters when there was no MDI client to
    // send to.
    child_of(which) = nullptr;
    FitFrameToPanel();
}

void LogWindowAction(ScriptWindow which, WindowAction action) {
    switch (action) {
    case WindowAction::open:
        OpenLogWindow(which);
        return;
    case WindowAction::close:
        CloseLogWindow(which);
        return;
    case WindowAction::clear:
        if (HWND edit = LogEdit(which); edit != nullptr) SetWindowTextA(edit, "");
        return;
    default:
        break;
    }
    // The remaining actions need an existing child and do nothing on a closed window.
    HWND child = open_flag(which) ? child_of(which) : nullptr;
    if (child == nullptr) return;
    if (action == WindowAction::minimize) ShowWindow(child, SW_MINIMIZE);
    if (action == WindowAction::maximize)
        SendMessageA(processor().mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    if (action == WindowAction::restore)
        SendMessageA(processor().mdi_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
}

HWND LogEdit(ScriptWindow which) {
    return open_flag(which) ? edit_of_child(child_of(which)) : nullptr;
}

void AppendToLogWindow(ScriptWindow which, std::string_view text) {
    if (HWND edit = LogEdit(which); edit != nullptr) AppendToLog(edit, text);
}

void AppendToLog(HWND edit, std::string_view text) {
    const std::size_t limit = std::size_t(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
    // A text longer than the whole edit keeps only its end.
    if (text.size() > limit) text.remove_prefix(text.size() - limit);
    std::size_t length = std::size_t(GetWindowTextLengthA(edit));
    // With a limit of 30000, a length of 29500 and 1000 new characters, one cut of 2048 leaves
    // 27452, and 28452 fits. The loop ends at length 0 at the latest, where the shortened text
    // fits. Cuts count characters, so the first remaining line may be partial.
    while (length > 0 && length + text.size() > limit) {
        const std::size_t cut = std::min(trim_chunk, length);
        SendMessageA(edit, EM_SETSEL, 0, LPARAM(cut));
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        length -= cut;
    }
    // A string_view need not end in a null, which EM_REPLACESEL requires.
    const std::string piece(text);
    // An empty selection at the end makes the next call insert there; otherwise it would overwrite
    // whatever the user had selected.
    SendMessageA(edit, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
}

void SplitChildren() {
    ScriptProcessorState& p = processor();
    if (!p.trace_open || !p.status_open || p.mdi_client == nullptr) return;
    RECT area{};
    GetClientRect(p.mdi_client, &area);
    const int width = int(area.right), half = int(area.bottom) / 2;
    // Maximised or minimised children return to their normal state first, so that the moves below
    // set their normal position.
    for (HWND child : {p.trace, p.status})
        if (IsZoomed(child) || IsIconic(child))
            SendMessageA(p.mdi_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
    MoveWindow(p.trace, 0, 0, width, half, TRUE);
    MoveWindow(p.status, 0, half, width, half, TRUE);
}

void FitFrameToPanel() {
    ScriptProcessorState& p = processor();
    if (p.trace_open || p.status_open || p.frame == nullptr) return;
    RECT rect{};
    GetWindowRect(p.frame, &rect);
    // The panel and the frame's edges only: with a 60-pixel panel, 4-pixel frames and a 19-pixel
    // caption, 60 + 8 + 2 + 19 = 89.
    const int height =
        p.panel_height + 2 * GetSystemMetrics(SM_CYFRAME) + 2 + GetSystemMetrics(SM_CYCAPTION);
    MoveWindow(p.frame, int(rect.left), int(rect.top), int(rect.right - rect.left), height, TRUE);
}

void DestroyLogWindows() {
    for (ScriptWindow which : {ScriptWindow::trace, ScriptWindow::status}) {
        // IsWindow skips a handle whose window is already gone. The fonts are deleted after the
        // windows that use them, and the emptied slots make a repeated call harmless.
        if (HWND child = child_of(which); child != nullptr && IsWindow(child)) DestroyWindow(child);
        child_of(which) = nullptr;
        open_flag(which) = false;
        if (HFONT& font = font_of(which); font != nullptr) {
            DeleteObject(font);
            font = nullptr;
        }
    }
}

} // namespace cuevan
