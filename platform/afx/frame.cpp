// The frame window: creation from resources, layout of bars and view, command routing, the
// menu's and bars' command-update, and the status bar's prompts.
#include "afx/app.h"
#include "afx/command_ids.h"
#include "afx/frame.h"
#include "win/commctrl.h"
#include "win/resource.h"

#include <array>

namespace afx {
namespace {

// Runs the frame window: it loads the title, menu and accelerators, arranges the bars around the
// view, and routes commands. A command passes from the active target to the frame and then to the
// App, and the first to handle it ends the search. The same route serves to execute a command, to
// update its menu item, button or pane through a CmdUI, and to probe whether it has a handler.
// Prompts and tool tips come from the string resource with the command's id.
std::string load_string(UINT id) {
    char buffer[512] = {};
    int n = LoadStringA(resource_handle(), id, buffer, int(sizeof buffer));
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Addresses its item by position, so one object serves for a single pass over a menu whose order
// does not change meanwhile.
class MenuItemCmdUI : public CmdUI {
  public:
    MenuItemCmdUI(HMENU menu, UINT index, UINT id) : CmdUI(id), menu_(menu), index_(index) {}

  protected:
    void do_enable(bool on) override {
        EnableMenuItem(menu_, index_, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
    void do_check(int check) override {
        CheckMenuItem(menu_, index_, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void do_set_text(std::string_view text) override {
        std::string copy(text);
        ModifyMenuA(menu_, index_, MF_BYPOSITION | MF_STRING, id(), copy.c_str());
    }

  private:
    HMENU menu_;
    UINT index_;
};

// Whether a lock key is on, for the indicator panes.
bool toggled(int key) {
    // The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is
    // held down.
    return (GetKeyState(key) & 1) != 0;
}

// The frame's own commands: showing and hiding the bars, and the lock-key indicators.
struct FrameCommands {
    static void view_toolbar(FrameWindow& f) {
        if (!f.toolbar()) return;
        ShowWindow(f.toolbar()->hwnd(), f.toolbar()->visible() ? SW_HIDE : SW_SHOWNA);
        // A hidden bar takes no room, so the view must be laid out again after either change.
        f.recalc_layout();
    }
    static void view_status_bar(FrameWindow& f) {
        if (!f.status_bar()) return;
        ShowWindow(f.status_bar()->hwnd(), f.status_bar()->visible() ? SW_HIDE : SW_SHOWNA);
        f.recalc_layout();
    }
};

} // namespace

// One resource id names the title string, the menu and the accelerator table. The title ends at
// the first line feed: "Editor\nText" gives "Editor".
bool FrameWindow::load_frame(UINT resource_id, DWORD style, HWND parent) {
    HINSTANCE instance = resource_handle();
    std::string title = load_string(resource_id);
    title = title.substr(0, title.find('\n'));
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(resource_id));
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(resource_id));
    return create_frame(title, menu, accelerators, style, nullptr, parent);
}

bool FrameWindow::create_frame(std::string_view title, HMENU menu, HACCEL accelerators, DWORD style,
                               const RECT* rect, HWND parent) {
    accelerators_ = accelerators;
    register_class(frame_window_class, CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // A string_view need not end in a null, which the window call requires, so it is copied.
    std::string caption(title);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
    if (rect) {
        x = rect->left;
        y = rect->top;
        // The rectangle holds edges but the window wants sizes: left 10 and right 410 give a width
        // of 400.
        w = rect->right - rect->left;
        h = rect->bottom - rect->top;
    }
    return create(0, frame_window_class, caption.c_str(), style, x, y, w, h, parent, 0, menu);
}

// The active target is asked first, so a view or child can take over a command the frame or App
// would also handle.
bool FrameWindow::route_command(UINT id, Route route, CmdUI* ui) {
    if (CmdTarget* first = active_target(); first && first->route_command(id, route, ui))
        return true;
    if (own_command(id, route, ui)) return true;
    App* app = App::current();
    return app && app->route_command(id, route, ui);
}

bool FrameWindow::own_command(UINT id, Route route, CmdUI* ui) {
    if (Window::own_command(id, route, ui)) return true;
    switch (id) {
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
        bool has = id == ID_VIEW_TOOLBAR ? toolbar_ != nullptr : status_bar_ != nullptr;
        if (!has) return false;
        // A probe must answer without acting, and its ui may be null, so it returns before either
        // is touched.
        if (route == Route::probe) return true;
        if (route == Route::execute) {
            if (id == ID_VIEW_TOOLBAR)
                FrameCommands::view_toolbar(*this);
            else
                FrameCommands::view_status_bar(*this);
            return true;
        }
        bool shown = id == ID_VIEW_TOOLBAR ? toolbar_->visible() : status_bar_->visible();
        ui->set_check(shown ? 1 : 0);
        return true;
    }
    case ID_INDICATOR_CAPS:
    case ID_INDICATOR_NUM:
    case ID_INDICATOR_SCRL: {
        // Indicators are not commands: probing or executing one finds no handler here.
        if (route != Route::update) return false;
        int key = id == ID_INDICATOR_CAPS  ? VK_CAPITAL
                  : id == ID_INDICATOR_NUM ? VK_NUMLOCK
                                           : VK_SCROLL;
        // Enabled means the lock is on; the status pane shows its name then and is blank
        // otherwise.
        ui->enable(toggled(key));
        return true;
    }
    default:
        return false;
    }
}

// The bars are cut from the client area first and the rest goes to place_client. With a height of
// 600, a toolbar of 28 and a status bar of 20, the view gets 28 to 580. Call it after a bar is
// shown or hidden or the view changes.
void FrameWindow::recalc_layout() {
    if (!hwnd()) return;
    RECT area{};
    GetClientRect(hwnd(), &area);
    auto height_of = [](HWND bar) {
        RECT r{};
        GetWindowRect(bar, &r);
        return int(r.bottom - r.top);
    };
    if (toolbar_ && toolbar_->visible()) {
        int h = height_of(toolbar_->hwnd());
        MoveWindow(toolbar_->hwnd(), 0, area.top, area.right, h, TRUE);
        area.top += h;
    }
    if (status_bar_ && status_bar_->visible()) {
        int h = height_of(status_bar_->hwnd());
        MoveWindow(status_bar_->hwnd(), 0, area.bottom - h, area.right, h, TRUE);
        area.bottom -= h;
        status_bar_->layout_panes();
    }
    // In a very small window the bars can overlap, and the remaining height must not go negative.
    if (area.bottom < area.top) area.bottom = area.top;
    place_client(area);
}

// MdiFrame has its own version, which places the MDI client window instead of a view.
void FrameWindow::place_client(const RECT& area) {
    if (view_ && view_->hwnd())
        MoveWindow(view_->hwnd(), area.left, area.top, area.right - area.left,
                   area.bottom - area.top, TRUE);
}

void FrameWindow::attach_bar(StatusBar& bar) {
    status_bar_ = &bar;
    show_idle_message();
}

void FrameWindow::set_view(std::unique_ptr<Window> view) {
    view_ = std::move(view);
    recalc_layout();
}

void FrameWindow::idle_update() {
    if (toolbar_ && toolbar_->visible()) toolbar_->update_buttons(*this);
    if (status_bar_ && status_bar_->visible()) status_bar_->update_panes(*this);
}

// The update handler's answer counts if it gave one; otherwise the command is enabled when the
// probe finds a handler.
bool FrameWindow::command_enabled(UINT id) {
    CmdUI ui(id);
    route_command(id, Route::update, &ui);
    if (ui.handled()) return ui.enabled();
    return route_command(id, Route::probe, nullptr);
}

// A command's string holds the prompt and then the tip: "Open a file\nOpen" gives "Open a file"
// here and "Open" in command_tip. Without a line feed the whole string is the prompt and the tip
// is empty.
std::string FrameWindow::command_prompt(UINT id) {
    std::string text = load_string(id);
    return text.substr(0, text.find('\n'));
}

std::string FrameWindow::command_tip(UINT id) {
    std::string text = load_string(id);
    size_t feed = text.find('\n');
    return feed == std::string::npos ? std::string() : text.substr(feed + 1);
}

std::string FrameWindow::idle_message() const {
    if (!idle_text_.empty()) return idle_text_;
    std::string text = load_string(AFX_IDS_IDLEMESSAGE);
    return text.empty() ? "Ready" : text;
}

void FrameWindow::set_message_text(const std::string& text) {
    // Comparing first avoids repainting the pane when the text is unchanged.
    if (status_bar_ && status_bar_->pane_text(0) != text) status_bar_->set_pane_text(0, text);
}

void FrameWindow::show_prompt(UINT id) {
    set_message_text(command_prompt(id));
}

void FrameWindow::show_idle_message() {
    set_message_text(idle_message());
}

// True tells the caller that the message became a command and must not be dispatched again.
bool FrameWindow::pre_translate_message(MSG& msg) {
    return accelerators_ && TranslateAcceleratorA(hwnd(), accelerators_, &msg);
}

void FrameWindow::update_menu(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // GetMenuItemID gives -1 for an item that opens a sub-menu and 0 for a separator.
        UINT id = GetMenuItemID(menu, i);
        // Sub-menus, separators, the MDI window list and system commands are not ours.
        if (id == UINT(-1) || id == 0 || id >= AFX_IDM_FIRST_MDICHILD || id >= 0xF000) continue;
        MenuItemCmdUI ui(menu, UINT(i), id);
        route_command(id, Route::update, &ui);
        // An item whose command nobody handles is greyed.
        if (!ui.handled()) ui.enable(route_command(id, Route::probe, nullptr));
    }
}

LRESULT FrameWindow::on_notify(LPARAM lparam) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (!header) return 0;
    if (header->code == TBN_HOTITEMCHANGE) {
        auto* hot = reinterpret_cast<NMTBHOTITEM*>(lparam);
        if (hot->idNew)
            show_prompt(UINT(hot->idNew));
        else if (!in_menu_)
            show_idle_message();
        return 0;
    }
    if (header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        std::string tip = command_tip(UINT(header->idFrom));
        // One byte is kept for the ending null, so a long tip is cut to fit.
        size_t n = std::min(tip.size(), sizeof info->szText - 1);
        tip.copy(info->szText, n);
        info->szText[n] = 0;
        // The pointer must lead into the caller's structure, since the local string is gone once
        // this returns.
        info->lpszText = info->szText;
        return 0;
    }
    return 0;
}

LRESULT FrameWindow::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        recalc_layout();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wparam) <= 1) {
            UINT id = LOWORD(wparam);
            // An accelerator does not run a command its update handler disables.
            if (HIWORD(wparam) == 1 && !command_enabled(id)) return 0;
            if (route_command(id, Route::execute, nullptr)) return 0;
        }
        return default_proc(message, wparam, lparam);
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window's system menu, which is left to Windows.
        if (!HIWORD(lparam)) update_menu(reinterpret_cast<HMENU>(wparam));
        return default_proc(message, wparam, lparam);
    case WM_MENUSELECT: {
        UINT flags = HIWORD(wparam);
        // These two values together mean that the menu has closed.
        if (flags == 0xFFFF && lparam == 0) {
            in_menu_ = false;
            show_idle_message();
        } else {
            in_menu_ = true;
            // For a pop-up the low word is a position, not a command id, so it must not be looked
            // up as a prompt.
            if (flags & (MF_POPUP | MF_SEPARATOR))
                set_message_text({});
            else
                show_prompt(LOWORD(wparam));
        }
        return default_proc(message, wparam, lparam);
    }
    case WM_EXITMENULOOP:
        in_menu_ = false;
        show_idle_message();
        return default_proc(message, wparam, lparam);
    case WM_NOTIFY:
        return on_notify(lparam);
    case WM_SETFOCUS:
        if (view_ && view_->hwnd()) {
            SetFocus(view_->hwnd());
            return 0;
        }
        return default_proc(message, wparam, lparam);
    default:
        return default_proc(message, wparam, lparam);
    }
}

void FrameWindow::post_nc_destroy() {
    App* app = App::current();
    // Closing the main frame ends the message loop; other frames close without ending the program.
    if (app && app->main_frame() == this) PostQuitMessage(0);
}

} // namespace afx
