// The splitter: a border that shows the keyboard focus, a control holding the track, the bar,
// the thumb and the two panes, and the tracking of the bar with the mouse or the keyboard.
#include "splitter.h"

#include "display.h"
#include "program_state.h"

#include "win/gdi.h"

#include <algorithm>

namespace {

// Stacks two panes in one window and lets the user move the bar between them. The border window
// takes the focus and passes keys to the control, which tracks the bar or hands the keys to the
// active frame; the bar passes its mouse messages to the control in the control's coordinates.
// While tracking, only an inverted shape moves, and the child windows are laid out once at the
// end. All procedures share one state, so there is one splitter at a time, and CreateSplitter must
// run before CreateSplitterPane.
enum class Tracking { none, keyboard, mouse };

// Positions are in the control's client coordinates and refer to the thumb's top, not the bar's.
// While tracking, start is where the thumb really stands and position is where the shape has been
// moved to.
struct SplitterState {
    HWND border = nullptr, control = nullptr, track = nullptr, bar = nullptr, thumb = nullptr;
    HWND top = nullptr, bottom = nullptr;
    int base_id = 0;
    // Set while CreateSplitter makes the children, so a WM_SIZE that arrives then can't lay out
    // windows that don't exist yet.
    bool layout_held = false;
    Tracking tracking = Tracking::none;
    int position = 0, start = 0, limit = 0, last_y = 0;
    // An odd count starts keyboard tracking and an even one ends it. end_tracking resets it, so
    // after tracking ends some other way the next F2 starts again.
    int f2_presses = 0;
    int shape_offset = 0; // the drawn shape's vertical offset from the start
    bool shape_drawn = false;
};

SplitterState& splitter() {
    static SplitterState s;
    return s;
}

int track_width() {
    return GetSystemMetrics(SM_CXVSCROLL);
}
int thumb_height() {
    return std::max(8, GetSystemMetrics(SM_CYVTHUMB));
}
int bar_height() {
    return thumb_height() / 2;
}

// Places everything from the thumb's top y, with the bar centred on the thumb. With a thumb of 16
// and a bar of 8, y = 100 puts the bar at 104; the top pane is then 104 high and the bottom one
// starts at 112 and takes the rest. Panes not yet created are passed over.
void layout(int y, int w, int h) {
    SplitterState& s = splitter();
    if (s.layout_held) return;
    const int t = track_width();
    const int bh = bar_height();
    MoveWindow(s.thumb, 0, y, t, thumb_height(), TRUE);
    const int b = y + (thumb_height() - bh) / 2;
    MoveWindow(s.bar, GetSystemMetrics(SM_CXBORDER), b, w, bh, TRUE);
    if (s.top) MoveWindow(s.top, t, 0, w - t, b, TRUE);
    if (s.bottom) MoveWindow(s.bottom, t, b + bh, w - t, h - b - bh, TRUE);
    InvalidateRect(s.control, nullptr, TRUE);
}

// The tracking shape: the thumb and the bar joined, drawn inverted so that a second fill
// restores the screen.
void fill_shape(int offset) {
    SplitterState& s = splitter();
    RECT thumb, bar;
    GetWindowRect(s.thumb, &thumb);
    GetWindowRect(s.bar, &bar);
    POINT origin{0, 0};
    ClientToScreen(s.control, &origin);
    // The rectangles come in screen coordinates and are moved into the control's. The offset is
    // added to where the real windows stand, so these must not move while a shape is drawn.
    OffsetRect(&thumb, -origin.x, -origin.y + offset);
    OffsetRect(&bar, -origin.x, -origin.y + offset);
    const int t = track_width();
    const int border = GetSystemMetrics(SM_CXBORDER);
    // Walks clockwise round the thumb with the bar sticking out to its right. The bar starts one
    // border in, so bar.left + t - border falls on the thumb's right edge and the two parts join
    // without a gap.
    POINT points[8] = {{thumb.left, thumb.top},          {thumb.right, thumb.top},
                       {bar.left + t - border, bar.top}, {bar.right, bar.top},
                       {bar.right, bar.bottom},          {bar.left + t - border, bar.bottom},
                       {thumb.right, thumb.bottom},      {thumb.left, thumb.bottom}};
    HRGN shape = CreatePolygonRgn(points, 8, ALTERNATE);
    HDC dc = GetDC(s.control);
    const int old_mode = SetROP2(dc, R2_NOTXORPEN);
    FillRgn(dc, shape, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SetROP2(dc, old_mode);
    ReleaseDC(s.control, dc);
    DeleteObject(shape);
}

void move_shape(int to) {
    SplitterState& s = splitter();
    to = std::clamp(to, 0, s.limit);
    // The old shape must be filled again at the offset it was drawn with, before that offset
    // changes; otherwise its inverted image would stay on the screen.
    if (s.shape_drawn) fill_shape(s.shape_offset);
    s.position = to;
    s.shape_offset = to - s.start;
    fill_shape(s.shape_offset);
    s.shape_drawn = true;
}

void start_tracking(Tracking how) {
    SplitterState& s = splitter();
    RECT thumb;
    GetWindowRect(s.thumb, &thumb);
    POINT origin{0, 0};
    ClientToScreen(s.control, &origin);
    RECT client;
    GetClientRect(s.control, &client);
    s.tracking = how;
    // Equal values mean not moved yet; end_tracking compares them to decide whether a layout is
    // needed.
    s.start = s.position = thumb.top - origin.y;
    // The lowest place for the thumb's top that keeps the thumb in view: a control 300 high with a
    // thumb of 16 gives 284.
    s.limit = client.bottom - thumb_height();
    s.shape_offset = 0;
    // With the mouse the bar takes the capture, and DividerBarWP converts the coordinates for the
    // control. With the keyboard the control takes it itself.
    SetCapture(how == Tracking::mouse ? s.bar : s.control);
    fill_shape(0);
    s.shape_drawn = true;
}

// Ends either kind of tracking and keeps the place reached; there is no way back to the start. It
// does nothing when no tracking is on, so the size and focus handlers can call it freely.
void end_tracking() {
    SplitterState& s = splitter();
    if (s.tracking == Tracking::none) return;
    if (GetCapture()) ReleaseCapture();
    if (s.tracking == Tracking::mouse) ClipCursor(nullptr);
    s.tracking = Tracking::none;
    s.f2_presses = 0;
    // Erases the shape before layout moves the thumb and the bar, because fill_shape measures from
    // those windows and would miss the old image afterwards.
    if (s.shape_drawn) fill_shape(s.shape_offset);
    s.shape_drawn = false;
    if (s.position != s.start) {
        RECT client;
        GetClientRect(s.control, &client);
        layout(s.position, client.right, client.bottom);
    }
}

HWND active_frame() {
    return Program().hActiveFrame;
}

LRESULT CALLBACK DividerBorderWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SplitterState& s = splitter();
    switch (uMsg) {
    case WM_SIZE: {
        // The start and limit were measured for the old size, so tracking ends before the control
        // is resized.
        end_tracking();
        const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
        // The control starts one border in and is three borders smaller: 200 wide with a border of
        // 1 gives 197, leaving 1 pixel on the left and 2 on the right. That uncovered strip is
        // where the focus colour shows.
        if (s.control)
            MoveWindow(s.control, bx, by, LOWORD(lParam) - 3 * bx, HIWORD(lParam) - 3 * by, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        end_tracking();
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hWnd, &r);
        // The colour depends on the focus at the moment of erasing, which is why both focus
        // messages invalidate the window.
        HBRUSH brush =
            CreateSolidBrush(GetSysColor(GetFocus() == hWnd ? COLOR_WINDOWFRAME : COLOR_WINDOW));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
        // The focus stays on the border, while the control knows the tracking state and the active
        // frame, so keys are handled there.
        return SendMessageA(s.control, uMsg, wParam, lParam);
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

LRESULT CALLBACK DividerControlWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SplitterState& s = splitter();
    switch (uMsg) {
    case WM_SIZE: {
        const int w = LOWORD(lParam), h = HIWORD(lParam);
        MoveWindow(s.track, 0, 0, track_width(), h, TRUE);
        // Each resize puts the thumb's top at half the new height, whatever its place before: a
        // height of 300 gives 150.
        layout(h / 2, w, h);
        return 0;
    }
    case WM_KEYDOWN: {
        if (s.tracking == Tracking::keyboard) {
            switch (wParam) {
            case VK_END:
                move_shape(s.limit);
                return 0;
            case VK_HOME:
                move_shape(0);
                return 0;
            case VK_UP:
                // A step is one bar height, cut short at the end: with a bar of 8, position 5 goes
                // to 0. Down does the same against the limit.
                move_shape(s.position - std::min(bar_height(), s.position));
                return 0;
            case VK_DOWN:
                move_shape(s.position + std::min(bar_height(), s.limit - s.position));
                return 0;
            default:
                break;
            }
        }
        // F2 is left out during a mouse drag, so it can't end the drag or upset the count; the
        // test further down swallows it.
        if (wParam == VK_F2 && s.tracking != Tracking::mouse) {
            if (++s.f2_presses % 2 == 1)
                start_tracking(Tracking::keyboard);
            else
                end_tracking();
            return 0;
        }
        // Ctrl+F6 switches panes by sending the inactive one the message a mouse click would
        // bring. GetKeyState is negative while the key is down.
        if (wParam == VK_F6 && GetKeyState(VK_CONTROL) < 0 && s.tracking == Tracking::none) {
            HWND other = s.top == active_frame() ? s.bottom : s.top;
            if (other)
                SendMessageA(other, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Program().hMain),
                             MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
            return 0;
        }
        // Other keys are swallowed while tracking, so the list in the active frame doesn't react
        // as the bar is being moved.
        if (s.tracking != Tracking::none) return 0;
        if (HWND frame = active_frame()) return SendMessageA(frame, uMsg, wParam, lParam);
        return 0;
    }
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
        if (HWND frame = active_frame()) return SendMessageA(frame, uMsg, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking == Tracking::mouse) {
            // The cast keeps the sign, as the pointer can be above the control: 0xFFF6 is -10, not
            // 65526.
            const int y = static_cast<short>(HIWORD(lParam));
            move_shape(s.position + (y - s.last_y));
            s.last_y = y;
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking == Tracking::mouse) end_tracking();
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

LRESULT CALLBACK DividerBarWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SplitterState& s = splitter();
    switch (uMsg) {
    case WM_LBUTTONDOWN:
        if (s.tracking == Tracking::none) {
            RECT bar;
            GetWindowRect(hWnd, &bar);
            POINT origin{0, 0};
            ClientToScreen(s.control, &origin);
            // The first move is measured from the bar's middle rather than from the click, so the
            // bar centres on the pointer: with the bar at 104 and 8 high this is 108, and a
            // pointer at 106 moves it up by 2.
            s.last_y = bar.top - origin.y + bar_height() / 2;
            start_tracking(Tracking::mouse);
            RECT confine;
            GetWindowRect(s.control, &confine);
            // Keeps the pointer inside the control for the drag; end_tracking lifts this for mouse
            // tracking.
            ClipCursor(&confine);
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        // The bar holds the capture while tracking: pass the pointer on in control coordinates.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(hWnd, s.control, &pt, 1);
        return SendMessageA(s.control, uMsg, wParam, MAKELPARAM(pt.x, pt.y));
    }
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

LRESULT CALLBACK DividerThumbWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK DividerTrackWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_PAINT) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hWnd, &ps);
    // While tracking nothing is drawn, but BeginPaint and EndPaint still run, because without them
    // the area would stay invalid and WM_PAINT would keep coming.
    if (splitter().tracking == Tracking::none) {
        RECT client;
        GetClientRect(hWnd, &client);
        const int t = track_width(), h = thumb_height();
        const int x = client.right / 2;
        const int half = std::max(1, t / 4);
        // The line and its two end squares mark the range of the thumb's centre, half a thumb from
        // each end. With a track 16 wide, x is 8 and half is 4, so the line runs from 6 to 10 and
        // the squares from 4 to 12.
        RECT line{x - half / 2, h / 2, x - half / 2 + half, client.bottom - h / 2};
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &line, black);
        RECT top{x - half, h / 2 - half, x + half, h / 2 + half};
        RECT bottom{x - half, client.bottom - h / 2 - half, x + half, client.bottom - h / 2 + half};
        FillRect(dc, &top, black);
        FillRect(dc, &bottom, black);
    }
    EndPaint(hWnd, &ps);
    return 0;
}

} // namespace

bool RegisterSplitterClasses(HINSTANCE hInstance) {
    struct Class {
        LPCSTR name;
        WNDPROC proc;
        UINT style;
        LPCSTR cursor;
        int background;
        int extra;
    };
    const Class classes[] = {
        {"DIVIDER_BORDER", DividerBorderWP, 0, IDC_ARROW, COLOR_WINDOW, 0},
        {"DIVIDER_CONTROL", DividerControlWP, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, COLOR_WINDOW,
         2 * static_cast<int>(sizeof(LONG_PTR))},
        {"DIVIDER_BAR", DividerBarWP, 0, IDC_SIZENS, COLOR_BTNFACE, 0},
        {"DIVIDER_THUMB", DividerThumbWP, 0, IDC_ARROW, COLOR_BTNFACE, 0},
        {"DIVIDER_TRACK", DividerTrackWP, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, COLOR_SCROLLBAR, 0},
    };
    for (const Class& c : classes) {
        WNDCLASSA wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        // Only the control asks for extra bytes: room for two handles, which CreateSplitterPane
        // fills with the panes.
        wc.cbWndExtra = c.extra;
        wc.hInstance = hInstance;
        wc.hCursor = LoadCursorA(nullptr, c.cursor);
        // A class brush given as a system colour must be the colour's index plus 1, so that index
        // 0 isn't taken for no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(c.background + 1));
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc)) return false;
    }
    return true;
}

HWND CreateSplitter(HWND hParent, int nBaseId) {
    SplitterState& s = splitter();
    s = SplitterState{};
    s.layout_held = true;
    s.base_id = nBaseId;
    HINSTANCE instance = Program().hInstance;
    // Child ids count up from the base: control 1, bar 2, thumb 3, track 4, and the panes 5 and 6.
    auto id = [&](int offset) {
        return reinterpret_cast<HMENU>(static_cast<INT_PTR>(nBaseId + offset));
    };
    // The border is made without WS_VISIBLE, so the whole splitter stays hidden until
    // FileManagerStart shows it.
    s.border = CreateWindowExA(0, "DIVIDER_BORDER", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10,
                               hParent, id(0), instance, nullptr);
    if (!s.border) return nullptr;
    s.control = CreateWindowExA(0, "DIVIDER_CONTROL", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, 10, 10, s.border, id(1), instance, nullptr);
    if (s.control) {
        s.track = CreateWindowExA(0, "DIVIDER_TRACK", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                  s.control, id(4), instance, nullptr);
        s.thumb = CreateWindowExA(0, "DIVIDER_THUMB", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                  s.control, id(3), instance, nullptr);
        s.bar = CreateWindowExA(0, "DIVIDER_BAR", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                s.control, id(2), instance, nullptr);
    }
    if (!s.control || !s.track || !s.thumb || !s.bar) {
        // Destroying the border also destroys the children already made, and the reset drops their
        // handles.
        DestroyWindow(s.border);
        s = SplitterState{};
        return nullptr;
    }
    // The bar spans the control's width and crosses the thumb and the track, so it has to lie
    // above them.
    SetWindowPos(s.bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    s.layout_held = false;
    return s.border;
}

HWND CreateSplitterPane(HWND hSplitter, LPCSTR lpClass, bool bTop) {
    SplitterState& s = splitter();
    // Refuses a window that isn't the current splitter, since the pane would be attached to the
    // shared state regardless of the handle given.
    if (hSplitter != s.border || !s.control) return nullptr;
    // The pane starts at 10 by 10 and gets its real place from the next layout, so panes should be
    // made before the splitter is sized.
    HWND pane = CreateWindowExA(
        0, lpClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, s.control,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.base_id + (bTop ? 5 : 6))),
        Program().hInstance, nullptr);
    (bTop ? s.top : s.bottom) = pane;
    // The top pane's handle goes at offset 0 and the bottom one's a pointer size further, which is
    // 8 in a 64-bit build.
    SetWindowLongPtrA(s.control, (bTop ? 0 : 1) * static_cast<int>(sizeof(LONG_PTR)),
                      reinterpret_cast<LONG_PTR>(pane));
    return pane;
}

// Measures the real thumb window, so during tracking it still gives the place where the move
// began. The handle is ignored, as there is one shared splitter.
int SplitterBarPosition(HWND) {
    SplitterState& s = splitter();
    RECT thumb;
    GetWindowRect(s.thumb, &thumb);
    POINT origin{0, 0};
    ClientToScreen(s.control, &origin);
    return thumb.top - origin.y;
}
