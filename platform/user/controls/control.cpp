// The standard control classes' registration when the window library loads, and the helpers
// every control shares.
#include "control.h"
#include "nonclient.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

// The beep comes with the message-box functions; a build without them stays silent.

namespace kvt::user {
namespace {

// Registers the standard control classes from one table while static objects are built, then
// supplies the plumbing their window procedures share. The static register_at_load calls
// register_control_classes, which passes each table row to register_global_class. Notifications
// and colour requests both find their listener through parent_of and go out with SendMessageA, so
// the parent's code runs before the helper returns. PaintScope and MeasureScope hold a device
// context with a font selected and put the old font back before giving it up. The state shared
// across windows is the brush cache in system_brush, which a mutex guards.
struct ClassEntry {
    WORD ordinal; // 0 for a class that templates cannot name by ordinal
    const char* name;
    WNDPROC proc;
    UINT style;
};

// The dialog templates' predefined ordinals are Win32's.
const std::array<ClassEntry, 7>& class_entries() {
    // Being local to the function, the table is ready on the first call, whichever static
    // initializer makes it.
    static const std::array<ClassEntry, 7> entries{{
        {0x0080, "Button", controls::button_proc, CS_DBLCLKS | CS_PARENTDC},
        {0x0081, "Edit", controls::edit_proc, CS_DBLCLKS | CS_PARENTDC},
        {0x0082, "Static", controls::static_proc, CS_DBLCLKS | CS_PARENTDC},
        {0x0083, "ListBox", controls::list_box_proc, CS_DBLCLKS | CS_PARENTDC},
        {0x0084, "ScrollBar", controls::scroll_bar_proc, CS_DBLCLKS | CS_PARENTDC},
        {0x0085, "ComboBox", controls::combo_box_proc, CS_DBLCLKS | CS_PARENTDC},
        {0, "ComboLBox", controls::list_box_proc, CS_DBLCLKS | CS_SAVEBITS},
    }};
    return entries;
}

struct RegisterAtLoad {
    RegisterAtLoad() { register_control_classes(); }
} register_at_load;

} // namespace

void register_control_classes() {
    for (const ClassEntry& e : class_entries())
        controls::register_global_class(e.name, e.proc, e.style);
}

} // namespace kvt::user

namespace kvt::user::controls {

void register_global_class(const char* name, WNDPROC proc, UINT style) {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets modules other than the registering one create windows of the class.
    // Fields left zero give it no background brush, no cursor and no extra window bytes; control
    // state lives in StateTable instead.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    DWORD saved = GetLastError();
    RegisterClassA(&wc);
    SetLastError(saved);
}

// GetParent reports an owner just for WS_POPUP windows, so a window without WS_CHILD is asked for
// its owner directly. The result is null when there is none.
HWND parent_of(HWND control) {
    if (style_of(control) & WS_CHILD) return GetParent(control);
    return GetWindow(control, GW_OWNER);
}

UINT control_id(HWND control) {
    return UINT(GetWindowLongPtrA(control, GWLP_ID));
}

DWORD style_of(HWND hwnd) {
    return DWORD(GetWindowLongA(hwnd, GWL_STYLE));
}

void set_style(HWND hwnd, DWORD style) {
    SetWindowLongA(hwnd, GWL_STYLE, LONG(style));
}

// The parent handles the message before this returns and may destroy the control meanwhile, so a
// caller that goes on using the window must test IsWindow first.
void notify_parent(HWND control, int code) {
    HWND parent = parent_of(control);
    if (!parent) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(control_id(control), WORD(code)),
                 reinterpret_cast<LPARAM>(control));
}

// The cache owns the brush, so callers must not delete it. A changed system colour replaces the
// entry on the next request, and a failed creation leaves null there, which makes the next call
// try again. Indexes outside 0 to 31 give null.
HBRUSH system_brush(int color_index) {
    struct Cached {
        COLORREF color = CLR_INVALID;
        HBRUSH brush = nullptr;
    };
    static std::array<Cached, 32> cache; // process lifetime, like the system's own brushes
    static std::mutex mutex;
    if (color_index < 0 || color_index >= int(cache.size())) return nullptr;
    std::lock_guard lock(mutex);
    COLORREF now = GetSysColor(color_index);
    Cached& c = cache[size_t(color_index)];
    if (!c.brush || c.color != now) {
        if (c.brush) DeleteObject(c.brush);
        c.brush = CreateSolidBrush(now);
        c.color = now;
    }
    return c.brush;
}

HBRUSH control_colors(HWND control, HDC dc, UINT ctlcolor_message) {
    bool window_colors =
        ctlcolor_message == WM_CTLCOLOREDIT || ctlcolor_message == WM_CTLCOLORLISTBOX;
    // The system colours go in before the parent is asked, so a parent that sets one of them, or
    // none, still leaves the DC with usable values for the rest.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window_colors ? COLOR_WINDOW : COLOR_BTNFACE));
    HBRUSH fallback = system_brush(window_colors                              ? COLOR_WINDOW
                                   : ctlcolor_message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR
                                                                              : COLOR_BTNFACE);
    HWND parent = parent_of(control);
    if (!parent && ctlcolor_message == WM_CTLCOLORSCROLLBAR)
        return nonclient::scroll_track_brush(dc);
    if (!parent) return fallback;
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        parent, ctlcolor_message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush ? brush : fallback;
}

HFONT default_font() {
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Without a DC or text metrics the struct's defaults of 16 by 8 stand. Measured values are raised
// to at least 1, because callers divide by the height.
FontMetrics font_metrics(HFONT font) {
    FontMetrics m;
    HDC dc = GetDC(nullptr);
    if (!dc) return m;
    HGDIOBJ old = SelectObject(dc, font ? font : default_font());
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        m.height = std::max<int>(1, tm.tmHeight);
        m.average_width = std::max<int>(1, tm.tmAveCharWidth);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return m;
}

int text_width(HDC dc, std::string_view text) {
    if (text.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    return size.cx;
}

void draw_sunken_edge(HDC dc, RECT rect) {
    DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
}

void beep() {
    MessageBeep(0);
}

int compare_no_case(std::string_view a, std::string_view b) {
    // lstrcmpi needs null-terminated text.
    std::string x(a), y(b);
    return lstrcmpiA(x.c_str(), y.c_str());
}

// An empty prefix matches any text, since two empty strings compare equal.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    return compare_no_case(text.substr(0, prefix.size()), prefix) == 0;
}

// One byte is kept for the null: "hello" into a buffer of 5 stores "hell" and returns 4. With a
// null buffer or size 0 nothing is written.
int copy_text(std::string_view text, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return int(n);
}

PaintScope::PaintScope(HWND hwnd, HFONT font) : hwnd_(hwnd) {
    BeginPaint(hwnd, &paint_);
    GetClientRect(hwnd, &client_);
    if (paint_.hdc) old_font_ = SelectObject(paint_.hdc, font ? font : default_font());
}

// EndPaint runs even when BeginPaint gave no DC, to keep the two calls paired.
PaintScope::~PaintScope() {
    if (paint_.hdc && old_font_) SelectObject(paint_.hdc, old_font_);
    EndPaint(hwnd_, &paint_);
}

// dc() is null when GetDC fails; a caller that can't work without one has to test it.
MeasureScope::MeasureScope(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    if (dc_) old_font_ = SelectObject(dc_, font ? font : default_font());
}

MeasureScope::~MeasureScope() {
    if (!dc_) return;
    if (old_font_) SelectObject(dc_, old_font_);
    ReleaseDC(hwnd_, dc_);
}

} // namespace kvt::user::controls
