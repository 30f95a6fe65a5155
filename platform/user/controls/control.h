// What every standard control shares: the table that ties a control's state to its window,
// the window procedure that routes messages to that state, notifications to the parent,
// colours from WM_CTLCOLOR*, fonts and the sunken edge of fields.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kvt::user::controls {

// The live states of one kind of control, by window. Shared ownership lets a message that
// destroys its own window (a parent reacting to a notification) finish safely.
template <class State> class StateTable {
  public:
    std::shared_ptr<State> find(HWND hwnd) {
        std::lock_guard lock(mutex_);
        auto it = states_.find(hwnd);
        return it == states_.end() ? nullptr : it->second;
    }
    void insert(HWND hwnd, std::shared_ptr<State> state) {
        std::lock_guard lock(mutex_);
        states_[hwnd] = std::move(state);
    }
    void erase(HWND hwnd) {
        std::lock_guard lock(mutex_);
        states_.erase(hwnd);
    }
    static StateTable& instance() {
        static auto* table = new StateTable; // process lifetime
        return *table;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<HWND, std::shared_ptr<State>> states_;
};

// The procedure of a control class whose state type has a constructor taking (HWND, const
// CREATESTRUCTA&) and `LRESULT on_message(UINT, WPARAM, LPARAM)`.
template <class State>
LRESULT CALLBACK control_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& table = StateTable<State>::instance();
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        if (!cs) return FALSE;
        table.insert(hwnd, std::make_shared<State>(hwnd, *cs));
    }
    std::shared_ptr<State> state = table.find(hwnd);
    if (!state) return DefWindowProcA(hwnd, message, wparam, lparam);
    LRESULT result = state->on_message(message, wparam, lparam);
    if (message == WM_NCDESTROY) table.erase(hwnd);
    return result;
}

// WM_COMMAND with MAKEWPARAM(id, code) and the control as lParam, to its parent.
void notify_parent(HWND control, int code);
// The window that hears a control: its parent for a child, else its owner.
HWND parent_of(HWND control);
UINT control_id(HWND control);
DWORD style_of(HWND hwnd);
void set_style(HWND hwnd, DWORD style);

// Asks the parent for the background brush of a control with WM_CTLCOLOR*; the parent's
// colours are left selected in the DC. A parent that answers nothing gets the system's.
HBRUSH control_colors(HWND control, HDC dc, UINT ctlcolor_message);
HBRUSH system_brush(int color_index);

HFONT default_font();
struct FontMetrics {
    int height = 16;
    int average_width = 8;
};
FontMetrics font_metrics(HFONT font);
int text_width(HDC dc, std::string_view text);

// A field's sunken edge two pixels wide, in the system's 3-D colours.
void draw_sunken_edge(HDC dc, RECT rect);
void beep();

// Case-insensitive comparisons as the list searches make them.
int compare_no_case(std::string_view a, std::string_view b);
bool starts_with_no_case(std::string_view text, std::string_view prefix);

// A message's string argument, null read as empty.
inline std::string_view string_arg(LPARAM lparam) {
    auto* s = reinterpret_cast<const char*>(lparam);
    return s ? std::string_view(s) : std::string_view();
}

// Copies text with a terminating null into a buffer of `size` bytes; the count copied.
int copy_text(std::string_view text, char* buffer, size_t size);

// BeginPaint/EndPaint with the control's font selected.
class PaintScope {
  public:
    PaintScope(HWND hwnd, HFONT font);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return paint_.hdc; }
    const RECT& client() const { return client_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT paint_{};
    RECT client_{};
    HGDIOBJ old_font_ = nullptr;
};

// GetDC/ReleaseDC with a font selected, for measuring.
class MeasureScope {
  public:
    MeasureScope(HWND hwnd, HFONT font);
    ~MeasureScope();
    MeasureScope(const MeasureScope&) = delete;
    MeasureScope& operator=(const MeasureScope&) = delete;
    HDC dc() const { return dc_; }

  private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_font_ = nullptr;
};

// Registers a class every module can use. The thread's last error is kept: registering while
// the library loads must leave nothing for a program's first call to find, and a second
// registration (the class there already) is no error to report either.
void register_global_class(const char* name, WNDPROC proc, UINT style);

// Registers a class when the library loads, as a namespace-scope object.
struct ClassAtLoad {
    ClassAtLoad(const char* name, WNDPROC proc, UINT style) {
        register_global_class(name, proc, style);
    }
};

// The window procedures of the classes, for the registration.
LRESULT CALLBACK button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scroll_bar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK list_box_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK combo_box_proc(HWND, UINT, WPARAM, LPARAM);

} // namespace kvt::user::controls
