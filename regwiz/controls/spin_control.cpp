// The spinner's window procedure. Its three words of window data are the range, the value
// and the pressed half. The auto-repeat runs on a timer while the mouse is captured, so
// the rest of the wizard keeps answering while a button is held.
#include "controls/spin_control.h"

#include "controls/box_3d.h"

#include <cstdint>

namespace regwiz {

namespace {

// Every kind of input here ends in a message the control sends to itself. Mouse, keyboard and
// timer send SPM_STEP, step works out the next value, and SPM_SETVALUE stores it and tells the
// parent. All state sits in the window's own extra words, so several spinners do not disturb each
// other. A press sets the pressed half, the capture and a timer together, and release undoes all
// three, whether the button went up or the capture was lost. RegisterSpinCtrlClass has to run
// before a spinner can be created.
constexpr UINT wizard_class_style = 0x400B;
// Byte offsets of three 4-byte LONGs, which is why the class reserves 12 extra bytes; a fourth
// word would need cbWndExtra raised too.
constexpr int range_word = 0, value_word = 4, pressed_word = 8;
enum Half : LONG { none = 0, upper = 1, lower = 2 };

// The 16-bit cast brings back the sign: a range of 0x0064FFF6 gives a minimum of -10 here and a
// maximum of 100 below.
int minimum(LONG range) {
    return static_cast<std::int16_t>(range & 0xFFFF);
}
int maximum(LONG range) {
    return static_cast<std::int16_t>((range >> 16) & 0xFFFF);
}

LONG word(HWND w, int offset) {
    return GetWindowLongA(w, offset);
}
void set_word(HWND w, int offset, LONG v) {
    SetWindowLongA(w, offset, v);
}

// Sent rather than posted, so the parent has dealt with the change before the caller goes on.
void notify(HWND w, WORD code) {
    SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code),
                 reinterpret_cast<LPARAM>(w));
}

SIZE client_size(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Looks at the height only; step tests beforehand that the pointer is inside. In a window 21 high
// the middle is 10, so y 9 is upper and y 10 lower.
Half half_at(HWND w, POINT p) {
    return p.y < client_size(w).cy / 2 ? upper : lower;
}

// Pen and brush share the colour so that outline and filling match. The old objects go back into
// the DC before the new ones are deleted, since a selected object must not be deleted.
void arrow(HDC dc, const POINT (&points)[3], COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, brush);
    Polygon(dc, points, 3);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// The frame lies one pixel outside the spinner, so it is drawn on the parent's DC in the parent's
// coordinates.
void focus_frame(HWND w) {
    HWND parent = GetParent(w);
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 1, 1);
    HDC dc = GetDC(parent);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &r, black);
    DeleteObject(black);
    ReleaseDC(parent, dc);
}

void paint(HWND w, HDC dc) {
    SIZE s = client_size(w);
    LONG pressed = word(w, pressed_word);
    int mid = s.cy / 2;
    draw_3d_box(dc, pressed != upper, 0, 0, s.cx, mid, true);
    // The lower box takes the height that is left, so an odd height leaves no gap: 21 splits into
    // 10 and 11.
    draw_3d_box(dc, pressed != lower, 0, mid, s.cx, s.cy - mid, true);
    COLORREF ink = IsWindowEnabled(w) ? RGB(0, 0, 0) : shadow_colour;
    arrow(dc, {{s.cx / 2, 1}, {2, mid - 3}, {s.cx - 2, mid - 3}}, ink);
    arrow(dc, {{2, mid + 2}, {s.cx - 2, mid + 2}, {s.cx / 2, s.cy - 2}}, ink);
    if (GetFocus() == w) focus_frame(w);
}

// Grows the area by 2, one more than focus_frame does, so that the parent erases the whole old
// frame. The spinner is repainted as well, and its paint draws the frame again if it has the
// focus.
void redraw_parent_around(HWND w) {
    HWND parent = GetParent(w);
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 2, 2);
    InvalidateRect(parent, &r, TRUE);
    InvalidateRect(w, nullptr, FALSE);
}

void set_pressed(HWND w, Half half) {
    // step calls this on every repeat, so an unchanged half must not cause a repaint.
    if (word(w, pressed_word) == half) return;
    set_word(w, pressed_word, half);
    InvalidateRect(w, nullptr, FALSE);
}

void step(HWND w, int by) {
    POINT p{};
    // The pointer is read afresh because a timer step carries no position. Dragging to the other
    // half therefore turns the direction, and leaving the control pauses the stepping while the
    // timer runs on.
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    RECT r{};
    GetClientRect(w, &r);
    if (!PtInRect(&r, p)) return;
    Half half = half_at(w, p);
    LONG range = word(w, range_word);
    int value = static_cast<int>(word(w, value_word));
    // Only single steps wrap. With a range of 0 to 10, a step of 1 up from 10 gives 0 with the
    // wrap style and stays at 10 without it; a step of 5 from 8 stops at 10.
    bool wrap = (GetWindowLongA(w, GWL_STYLE) & spin_style_wrap) && by == 1;
    int next = value;
    if (half == upper) {
        next = value + by;
        if (next > maximum(range)) next = wrap ? minimum(range) : maximum(range);
    } else {
        next = value - by;
        if (next < minimum(range)) next = wrap ? maximum(range) : minimum(range);
    }
    set_pressed(w, half);
    // At an end without wrapping the value does not change, and the parent is not notified.
    if (next != value) SendMessageA(w, SPM_SETVALUE, static_cast<WPARAM>(next), 0);
}

// A press: pressed half marked, one step at once, then one every 150 ms until release.
// The timer's id is the step.
void press(HWND w, POINT at, int by) {
    SetFocus(w);
    set_pressed(w, half_at(w, at));
    SetCapture(w);
    SendMessageA(w, SPM_STEP, static_cast<WPARAM>(by), 0);
    SetTimer(w, static_cast<UINT_PTR>(by), spin_repeat_ms, nullptr);
}

void release(HWND w) {
    // Either button may have started the repeat, so both timer ids are stopped.
    KillTimer(w, 1);
    KillTimer(w, 5);
    // ReleaseCapture sends WM_CAPTURECHANGED straight back while a half is still marked, so
    // release runs once more inside this call. By then the capture is gone, and the nested call
    // just clears the half.
    if (GetCapture() == w) ReleaseCapture();
    set_pressed(w, none);
}

// The keyboard's press: the pointer is put just above or below the middle line first.
void key_press(HWND w, bool up, int by) {
    SIZE s = client_size(w);
    POINT p{s.cx / 2, s.cy / 2 + (up ? -1 : 1)};
    POINT screen = p;
    ClientToScreen(w, &screen);
    // step goes by the real pointer position, so without this move a key could step the wrong way
    // or not at all.
    SetCursorPos(screen.x, screen.y);
    set_pressed(w, half_at(w, p));
    SendMessageA(w, SPM_STEP, static_cast<WPARAM>(by), 0);
    set_pressed(w, none);
}

POINT point_of(LPARAM lParam) {
    return {static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
}

LRESULT CALLBACK spin_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        set_word(w, range_word, 0);
        set_word(w, value_word, 0);
        set_word(w, pressed_word, none);
        return 0;
    case SPM_SETRANGE:
        set_word(w, range_word, static_cast<LONG>(lParam));
        return 0;
    case SPM_GETRANGE:
        return static_cast<DWORD>(word(w, range_word));
    case SPM_SETVALUE:
        set_word(w, value_word, static_cast<LONG>(wParam));
        notify(w, spin_value_set);
        return 0;
    case SPM_GETVALUE:
        return word(w, value_word);
    case SPM_STEP:
        step(w, static_cast<int>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paint(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetWindowLongA(w, GWL_STYLE) & spin_style_jump) {
            LONG range = word(w, range_word);
            bool up = half_at(w, point_of(lParam)) == upper;
            // The jump sets an end value directly, with no capture and no timer to undo later.
            SendMessageA(w, SPM_SETVALUE, static_cast<WPARAM>(up ? maximum(range) : minimum(range)),
                         0);
            return 0;
        }
        // The class asks for double clicks, so the second of two quick presses arrives here and
        // must count as an ordinary press.
        press(w, point_of(lParam), 1);
        return 0;
    case WM_LBUTTONDOWN:
        press(w, point_of(lParam), 1);
        return 0;
    case WM_RBUTTONDOWN:
        press(w, point_of(lParam), 5);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_CAPTURECHANGED:
        // A capture change with no half marked needs no further work; with one marked, the capture
        // was taken away and the repeat has to end.
        if (msg != WM_CAPTURECHANGED || word(w, pressed_word) != none) release(w);
        return 0;
    case WM_TIMER:
        if (wParam == 1 || wParam == 5) SendMessageA(w, SPM_STEP, wParam, 0);
        return 0;
    case WM_GETDLGCODE:
        // Without this the dialog manager would use the arrow keys to move the focus.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        LONG range = word(w, range_word);
        switch (wParam) {
        case VK_UP:
            key_press(w, true, 1);
            break;
        case VK_DOWN:
            key_press(w, false, 1);
            break;
        case VK_PRIOR:
            key_press(w, true, 5);
            break;
        case VK_NEXT:
            key_press(w, false, 5);
            break;
        case VK_HOME:
            SendMessageA(w, SPM_SETVALUE, static_cast<WPARAM>(minimum(range)), 0);
            break;
        case VK_END:
            SendMessageA(w, SPM_SETVALUE, static_cast<WPARAM>(maximum(range)), 0);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_SETFOCUS:
        redraw_parent_around(w);
        notify(w, spin_focus_gained);
        return 0;
    case WM_KILLFOCUS:
        redraw_parent_around(w);
        notify(w, spin_focus_lost);
        return 0;
    case WM_ENABLE:
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

} // namespace

BOOL RegisterSpinCtrlClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, "SpinCtrl", &wc)) return TRUE;
    wc.style = wizard_class_style;
    wc.lpfnWndProc = spin_proc;
    wc.cbWndExtra = 12;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "SpinCtrl";
    return RegisterClassA(&wc) != 0;
}

} // namespace regwiz
