// The modal menu loop: a window's bar opened from Alt, F10, a mnemonic or a click, the system
// menu, and TrackPopupMenu. It runs its own message loop (WM_ENTERIDLE with MSGF_MENU when the
// queue is empty), reads keys and mouse messages itself, shows popups as top-level windows of a
// private class, and posts WM_COMMAND or WM_SYSCOMMAND for the item chosen once it has ended.
#include "menus/menu.h"
#include "win/gdi.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kvt::user::menus {
namespace {

// Windows gives its own menu windows this class name too, so code that looks for an open menu by
// class also finds these popups.
constexpr char popup_class[] = "#32768";
// Goes in the high word of the WM_MENUSELECT that finish sends; together with a null menu handle
// it tells the owner that the menu has closed.
constexpr UINT close_notice = 0xFFFF;

// Maps each open menu to its popup window: show_popup adds the entry, close_to removes it and
// shown_popup_of reads it. The map is allocated once and not destroyed at exit, so it does not
// depend on the order of static destructors.
std::map<HMENU, HWND>& shown_popups() {
    static auto* popups = new std::map<HMENU, HWND>; // touched by the loop's thread only
    return *popups;
}

// Popups only paint themselves and turn activation away. Mouse and key input does not come through
// here, because MenuLoop::run takes it off the queue before it would be dispatched.
LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            draw_popup(hwnd, dc, reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Reports the background as erased, so nothing is cleared before WM_PAINT draws the popup.
    case WM_ERASEBKGND:
        return 1;
    // Keeps the owner the active window when a popup is clicked.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// The lambda runs on the first call only and its result is kept, so a failed registration is not
// tried again and show_popup then fails each time.
bool register_popup_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = popup_proc;
        wc.lpszClassName = popup_class;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

// One open menu in the chain from the root to the deepest popup. A selected value of -1 means no
// item is highlighted, otherwise it is a position in the menu.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr; // null for the bar
    int selected = -1;
};

// The level is an index into levels_. An item of -1 means the point is inside that menu but on no
// selectable item, such as a separator; a point outside all the menus gives no Hit at all.
struct Hit {
    size_t level = 0;
    int item = -1;
};

class MenuLoop;
MenuLoop* running_loop = nullptr; // one menu loop at a time, on the thread that runs it

// levels_ is a stack: index 0 is the bar or the root popup, and each further entry is the submenu
// opened from the selected item of the entry before it. Keys and characters act on the last entry,
// while the mouse can reach any entry and first closes those above it. Handlers end the loop by
// setting done_ and leave the result in chosen_. A caller puts the first level in place with
// start_on_bar or start_popup, then calls run and finally finish.
class MenuLoop {
  public:
    MenuLoop(HWND owner, bool bar_mode, bool system, UINT track_flags)
        : owner_(owner), bar_mode_(bar_mode), system_(system), flags_(track_flags) {}

    bool notify() const { return !(flags_ & TPM_NONOTIFY); }

    void start_on_bar(HMENU bar) { levels_.push_back({bar, nullptr, -1}); }

    // The root popup of TrackPopupMenu and of the system menu.
    bool start_popup(HMENU menu, POINT at) {
        if (notify())
            SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(0, system_ ? 1 : 0));
        return show_popup(menu, at, flags_) != nullptr;
    }

    size_t depth() const { return levels_.size(); }

    // Moves the highlight within one level and tells the owner. An item of -1 clears the highlight
    // without sending WM_MENUSELECT.
    void select(size_t level, int item, bool by_mouse = false) {
        if (level >= levels_.size()) return;
        Level& l = levels_[level];
        // Mouse moves within one item end here, so the owner gets one WM_MENUSELECT per change
        // rather than one per move.
        if (l.selected == item) return;
        set_hilite(l, l.selected, false);
        l.selected = item;
        set_hilite(l, item, true);
        redraw(l);
        if (item < 0 || !notify()) return;
        UINT flags = 0, id = 0;
        {
            // The flags and id are copied out under the lock, which is released before the message
            // is sent, so the owner's handler runs without it held.
            std::lock_guard lock(menu_lock());
            auto found = locate_item(l.menu, UINT(item), MF_BYPOSITION);
            if (!found) return;
            flags = item_flags(found->item());
            // WM_MENUSELECT identifies an item that opens a popup by its position and any other
            // item by its command id.
            id = found->item().submenu ? UINT(item) : found->item().id;
        }
        flags |= MF_HILITE | (system_ ? MF_SYSMENU : 0) | (by_mouse ? MF_MOUSESELECT : 0);
        SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(id, flags),
                     reinterpret_cast<LPARAM>(l.menu));
    }

    // Opens the submenu of the selected item of a level, below a bar item or beside a popup's.
    bool open_submenu(size_t level, bool select_first) {
        // Only one branch is open at a time, so whatever was open below this level goes first.
        close_to(level + 1);
        Level& l = levels_[level];
        HMENU sub = nullptr;
        RECT item_rect{};
        {
            std::lock_guard lock(menu_lock());
            auto found = locate_item(l.menu, UINT(l.selected), MF_BYPOSITION);
            if (!found || !found->item().submenu || !item_enabled(found->item())) return false;
            sub = found->item().submenu;
            item_rect = found->item().rect;
        }
        // Sent before the popup is measured, with the item's position in the low word, so that an
        // owner can fill the submenu on demand.
        if (notify())
            SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                         MAKELPARAM(l.selected, system_ ? 1 : 0));
        POINT at;
        if (!l.window) {
            RECT bar = menu_bar_rect(owner_);
            RECT window;
            GetWindowRect(owner_, &window);
            // Item rectangles are relative to the bar and the bar's is relative to the window, so
            // all three are added. With the window at x 100, the bar at 4 and the item at 30, the
            // popup opens at x 134, its top at the item's lower edge.
            at = {window.left + bar.left + item_rect.left, window.top + bar.top + item_rect.bottom};
        } else {
            POINT corner{item_rect.right, item_rect.top};
            ClientToScreen(l.window, &corner);
            at = corner;
        }
        if (!show_popup(sub, at, 0)) return false;
        if (select_first) move_selection(levels_.size() - 1, +1);
        return true;
    }

    // Pops levels from the deepest up until count remain; with that many or fewer it does nothing.
    // Each level is copied and taken off the stack before its window is destroyed, so messages
    // sent by DestroyWindow find levels_ and shown_popups already without it.
    void close_to(size_t count) {
        while (levels_.size() > count) {
            Level l = levels_.back();
            levels_.pop_back();
            set_hilite(l, l.selected, false);
            shown_popups().erase(l.menu);
            if (l.window) DestroyWindow(l.window);
        }
    }

    // Steps to the next item that is not a separator, wrapping at both ends. Disabled items are
    // not skipped. After count tries it gives up, so a menu of separators alone leaves the
    // selection as it was.
    void move_selection(size_t level, int step) {
        Level& l = levels_[level];
        int count = GetMenuItemCount(l.menu);
        if (count <= 0) return;
        int at = l.selected;
        for (int tries = 0; tries < count; ++tries) {
            // With nothing selected, a step down starts at the first item and a step up at the
            // last. Adding count keeps the remainder from going negative: of 5 items, going up
            // from 0 gives (0 - 1 + 5) % 5 = 4, and going down from 4 gives 10 % 5 = 0.
            at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
            // A popup's state carries its item count in the high byte, which can look like
            // MF_SEPARATOR.
            const UINT state = GetMenuState(l.menu, UINT(at), MF_BYPOSITION);
            // A submenu of 8 items reports 8 << 8 = 0x800, which is the value of MF_SEPARATOR, so
            // MF_POPUP has to be tested first.
            if ((state & MF_POPUP) || !(state & MF_SEPARATOR)) {
                select(level, at);
                return;
            }
        }
    }

    static bool has_submenu(HMENU menu, int item) {
        std::lock_guard lock(menu_lock());
        auto found = locate_item(menu, UINT(item), MF_BYPOSITION);
        return found && found->item().submenu;
    }

    // Chooses or opens the selected item of the deepest level.
    void activate_selected(bool by_mouse) {
        size_t level = levels_.size() - 1;
        const Level& l = levels_[level];
        if (l.selected < 0) return;
        bool has_sub, enabled;
        UINT id;
        {
            std::lock_guard lock(menu_lock());
            auto found = locate_item(l.menu, UINT(l.selected), MF_BYPOSITION);
            if (!found) return;
            has_sub = found->item().submenu != nullptr;
            // A bar item's state is judged together with the menu that holds it, a popup item's by
            // itself.
            enabled = l.window ? item_enabled(found->item())
                               : bar_item_enabled(*found->menu, found->item());
            id = found->item().id;
        }
        // open_submenu makes its own check for a disabled item, and the loop goes on whether or
        // not it opens. The keyboard gets the first item selected at once; the mouse does not.
        if (has_sub) {
            open_submenu(level, !by_mouse);
            return;
        }
        // A disabled item ends the loop too, but with nothing chosen.
        if (enabled) {
            chosen_ = id;
            have_choice_ = true;
        }
        done_ = true;
    }

    void on_key(WPARAM vk, const MSG& msg) {
        size_t last = levels_.size() - 1;
        bool popup_open = levels_[last].window != nullptr;
        // Index of the first popup level: 1 when the bar sits at 0, otherwise 0. Left closes only
        // levels deeper than this one.
        size_t first_popup = bar_mode_ ? 1 : 0;
        switch (vk) {
        // Escape goes back one level at a time. Closing the last popup under a bar leaves the bar
        // active, and a further Escape ends the loop.
        case VK_ESCAPE:
            if (levels_.size() > 1)
                close_to(levels_.size() - 1);
            else
                done_ = true;
            break;
        case VK_MENU:
        case VK_F10:
            done_ = true;
            break;
        case VK_UP:
        case VK_DOWN:
            // On the bar with nothing open, both Up and Down open the selected item's popup.
            if (popup_open)
                move_selection(last, vk == VK_DOWN ? +1 : -1);
            else
                open_submenu(last, true);
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            bool right = vk == VK_RIGHT;
            // Right first tries to go deeper. If that fails in bar mode, the whole chain folds and
            // the next bar item opens: with the bar, a popup and its submenu open, Right on a
            // plain item in the submenu leaves the bar and the neighbouring popup.
            if (right && popup_open && open_submenu(last, true)) break;
            if (!right && popup_open && last > first_popup) {
                close_to(last);
                break;
            }
            if (!bar_mode_) break;
            // Has to be read before close_to(1), which would make it false every time. Popups stay
            // open while moving along the bar only if one was open already.
            bool reopen = levels_.size() > 1;
            close_to(1);
            move_selection(0, right ? +1 : -1);
            if (reopen) open_submenu(0, true);
            break;
        }
        case VK_RETURN:
            activate_selected(false);
            break;
        default:
            TranslateMessage(&msg); // a mnemonic arrives as WM_CHAR
            break;
        }
    }

    // One match is chosen at once, several are cycled through without choosing, and with none the
    // owner decides through WM_MENUCHAR. run_bar_loop also calls this directly, before the loop
    // runs, to open the bar by a mnemonic.
    void on_char(char c) {
        size_t last = levels_.size() - 1;
        Level& l = levels_[last];
        char wanted = char(std::tolower(static_cast<unsigned char>(c)));
        std::vector<int> matches;
        {
            // The lock covers only the collecting of matches; select and activate_selected lock
            // for themselves and send messages to the owner.
            std::lock_guard lock(menu_lock());
            MenuPtr m = find_menu(l.menu);
            if (!m) return;
            for (size_t i = 0; i < m->items.size(); ++i)
                if (wanted && mnemonic_of(m->items[i].text) == wanted) matches.push_back(int(i));
        }
        if (matches.size() == 1) {
            select(last, matches[0]);
            activate_selected(false);
            return;
        }
        if (matches.size() > 1) {
            // The matches are in ascending order, as upper_bound needs. For items 1, 4 and 6 with
            // 4 selected the next is 6; with 6 selected it wraps to 1, and with -1 it starts at 1.
            auto next = std::upper_bound(matches.begin(), matches.end(), l.selected);
            select(last, next == matches.end() ? matches[0] : *next);
            return;
        }
        UINT kind = (l.window ? MF_POPUP : 0) | (system_ ? MF_SYSMENU : 0);
        LRESULT answer = SendMessageA(owner_, WM_MENUCHAR, MAKEWPARAM(BYTE(c), kind),
                                      reinterpret_cast<LPARAM>(l.menu));
        // The high word of the owner's answer is the action and the low word the position of the
        // item it applies to.
        switch (HIWORD(answer)) {
        case MNC_CLOSE:
            done_ = true;
            break;
        case MNC_EXECUTE:
            select(last, LOWORD(answer));
            activate_selected(false);
            break;
        case MNC_SELECT:
            select(last, LOWORD(answer));
            break;
        default:
            MessageBeep(0);
            break;
        }
    }

    std::optional<Hit> hit_test(POINT screen) const {
        // Goes from the deepest level up, because a submenu can lie over its parent and must win
        // where they overlap.
        for (size_t i = levels_.size(); i-- > 0;) {
            const Level& l = levels_[i];
            POINT p = screen;
            if (l.window) {
                RECT r;
                GetWindowRect(l.window, &r);
                if (!PtInRect(&r, screen)) continue;
                ScreenToClient(l.window, &p);
            } else {
                RECT bar = menu_bar_rect(owner_);
                RECT window;
                GetWindowRect(owner_, &window);
                OffsetRect(&bar, window.left, window.top);
                if (!PtInRect(&bar, screen)) continue;
                // Makes the point relative to the bar, as the bar items' rectangles are.
                p = {screen.x - bar.left, screen.y - bar.top};
            }
            std::lock_guard lock(menu_lock());
            MenuPtr m = find_menu(l.menu);
            if (!m) return Hit{i, -1};
            for (size_t k = 0; k < m->items.size(); ++k)
                if (PtInRect(&m->items[k].rect, p) && !(m->items[k].type & MFT_SEPARATOR))
                    return Hit{i, int(k)};
            return Hit{i, -1};
        }
        return std::nullopt;
    }

    void on_mouse(UINT message, POINT screen) {
        auto hit = hit_test(screen);
        bool down = message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
                    message == WM_RBUTTONDOWN || message == WM_NCRBUTTONDOWN;
        // Releasing the right button chooses an item only when the menu was tracked with
        // TPM_RIGHTBUTTON.
        bool up =
            message == WM_LBUTTONUP || message == WM_NCLBUTTONUP ||
            ((flags_ & TPM_RIGHTBUTTON) && (message == WM_RBUTTONUP || message == WM_NCRBUTTONUP));
        if (!hit) {
            if (down) done_ = true; // a click elsewhere closes the menu
            return;
        }
        const Level& l = levels_[hit->level];
        if (!l.window) { // the bar
            if (hit->item < 0) return;
            bool moving = !down && !up;
            // Moving along the bar does nothing until a popup is open; after that, moving onto
            // another bar item switches to its popup.
            if (moving && (levels_.size() == 1 || l.selected == hit->item)) return;
            if (down && l.selected == hit->item && levels_.size() > 1) {
                close_to(1); // a second click on the open item folds it up
                return;
            }
            // With a popup open the release is ignored, so the popup opened by the press stays up
            // after a plain click.
            if (up) {
                // An item without a popup (a maximized child's buttons) acts when the button
                // goes up over it, as a push button does.
                if (l.selected == hit->item && levels_.size() == 1 &&
                    !has_submenu(l.menu, hit->item))
                    activate_selected(true);
                return;
            }
            close_to(1);
            select(0, hit->item, true);
            open_submenu(0, false);
            return;
        }
        // A separator or the popup's edge changes nothing and leaves open submenus as they are.
        if (hit->item < 0) return;
        // Has to come before activate_selected, which acts on the deepest level: this makes the
        // level under the mouse the deepest.
        close_to(hit->level + 1);
        select(hit->level, hit->item, true);
        if (up) activate_selected(true);
    }

    // Takes messages for all windows of the thread until done_ is set. Input is handled here and
    // not dispatched; everything else, such as painting and timers, goes to its window as usual.
    void run() {
        while (!done_) {
            MSG msg;
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // WM_ENTERIDLE names the deepest popup, or the owner while only the bar is active.
                HWND idle = levels_.back().window ? levels_.back().window : owner_;
                SendMessageA(owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(idle));
                // The owner's WM_ENTERIDLE handler may have called EndMenu, and waiting now would
                // hold the loop until another message came.
                if (done_) break;
                // Looks at the queue again because the handler may have posted something, and
                // sleeps only if it is still empty.
                if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
                continue;
            }
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam)); // the application's own loop ends on it
                break;
            }
            if (!IsWindow(owner_)) break;
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                on_key(msg.wParam, msg);
                break;
            case WM_CHAR:
            case WM_SYSCHAR:
                on_char(char(msg.wParam));
                break;
            // Dropped here, so the release of a key used in the menu does not reach the owner's
            // window procedure.
            case WM_KEYUP:
            case WM_SYSKEYUP:
                break;
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: {
                // Client-area messages carry coordinates relative to msg.hwnd, while on_mouse
                // wants screen ones. The words are read as signed because a point can lie left of
                // or above the origin: 0xFFF6 is -10, not 65526.
                POINT p{SHORT(LOWORD(msg.lParam)), SHORT(HIWORD(msg.lParam))};
                ClientToScreen(msg.hwnd, &p);
                on_mouse(msg.message, p);
                break;
            }
            case WM_NCMOUSEMOVE:
            case WM_NCLBUTTONDOWN:
            case WM_NCLBUTTONUP:
            case WM_NCRBUTTONDOWN:
            case WM_NCRBUTTONUP:
                // Non-client messages carry screen coordinates already.
                on_mouse(msg.message, {SHORT(LOWORD(msg.lParam)), SHORT(HIWORD(msg.lParam))});
                break;
            default:
                DispatchMessageA(&msg);
                break;
            }
        }
    }

    // Takes the menu down and says so; true with the command when an item was chosen.
    std::optional<UINT> finish() {
        close_to(bar_mode_ ? 1 : 0);
        if (!levels_.empty()) {
            Level& bar = levels_[0];
            set_hilite(bar, bar.selected, false);
            bar.selected = -1;
            redraw(bar);
        }
        levels_.clear();
        if (notify() && IsWindow(owner_))
            SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(0, close_notice), 0);
        if (have_choice_) return chosen_;
        return std::nullopt;
    }

    // Only sets the flag: the menu comes down when run next tests it and its caller goes on to
    // finish.
    void end() { done_ = true; }

  private:
    // Creates the popup hidden, pushes its level and then shows it. On failure levels_ is
    // untouched.
    HWND show_popup(HMENU menu, POINT at, UINT align) {
        if (!register_popup_class()) return nullptr;
        SIZE size = layout_popup(menu);
        RECT frame{0, 0, size.cx, size.cy};
        AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
        int cx = frame.right - frame.left, cy = frame.bottom - frame.top;
        // The point is the popup's top left corner unless a flag says otherwise: centred on x 500,
        // a popup 200 wide starts at 400. Submenus pass no flags.
        if (align & TPM_CENTERALIGN) at.x -= cx / 2;
        if (align & TPM_RIGHTALIGN) at.x -= cx;
        if (align & TPM_VCENTERALIGN) at.y -= cy / 2;
        if (align & TPM_BOTTOMALIGN) at.y -= cy;
        // Kept on the screen.
        int screen_cx = GetSystemMetrics(SM_CXSCREEN), screen_cy = GetSystemMetrics(SM_CYSCREEN);
        // A popup 200 wide asked for at x 1800 on a screen of 1920 moves to 1720. The inner max
        // keeps the upper bound from falling below 0 for a popup larger than the screen, which
        // std::clamp does not allow.
        at.x = std::clamp<LONG>(at.x, 0, std::max(0, screen_cx - cx));
        at.y = std::clamp<LONG>(at.y, 0, std::max(0, screen_cy - cy));
        HWND popup =
            CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, popup_class, "", WS_POPUP | WS_BORDER,
                            at.x, at.y, cx, cy, owner_, nullptr, nullptr, nullptr);
        if (!popup) return nullptr;
        // Must be set before the window is shown, since popup_proc takes the menu to draw from
        // here.
        SetWindowLongPtrA(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
        levels_.push_back({menu, popup, -1});
        shown_popups()[menu] = popup;
        // SWP_NOACTIVATE leaves the owner active while its menu is up.
        SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(popup);
        return popup;
    }

    static void set_hilite(const Level& l, int item, bool on) {
        if (item < 0) return;
        std::lock_guard lock(menu_lock());
        if (auto found = locate_item(l.menu, UINT(item), MF_BYPOSITION)) {
            UINT& state = found->item().state;
            state = on ? (state | MFS_HILITE) : (state & ~UINT(MFS_HILITE));
        }
    }

    void redraw(const Level& l) {
        if (l.window) {
            InvalidateRect(l.window, nullptr, FALSE);
            UpdateWindow(l.window);
        } else if (bar_mode_) {
            draw_menu_bar(owner_);
        }
    }

    HWND owner_;
    bool bar_mode_;
    bool system_;
    UINT flags_;
    std::vector<Level> levels_;
    bool done_ = false;
    bool have_choice_ = false;
    UINT chosen_ = 0;
};

// Brings the system menu's items in line with what the window can do now.
void refresh_system_menu(HWND hwnd, HMENU menu) {
    DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
    bool iconic = style & WS_MINIMIZE, zoomed = style & WS_MAXIMIZE;
    auto enable = [&](UINT id, bool on) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(SC_RESTORE, iconic || zoomed);
    enable(SC_MOVE, !zoomed);
    enable(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME));
    enable(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
    enable(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}

// What a loop on a window's menus does around its run: the messages before and after, and
// the command posted at the end.
struct LoopScope {
    HWND owner;
    bool track;
    LoopScope(HWND o, bool t) : owner(o), track(t) {
        SendMessageA(owner, WM_ENTERMENULOOP, track, 0);
    }
    ~LoopScope() {
        if (IsWindow(owner)) SendMessageA(owner, WM_EXITMENULOOP, track, 0);
    }
};

// running_loop is cleared before finish, so menu_loop_running already says false when the owner
// hears that the menu closed.
std::optional<UINT> run(MenuLoop& loop) {
    running_loop = &loop;
    loop.run();
    running_loop = nullptr;
    return loop.finish();
}

} // namespace

bool menu_loop_running() {
    return running_loop != nullptr;
}

HWND shown_popup_of(HMENU menu) {
    auto it = shown_popups().find(menu);
    return it == shown_popups().end() ? nullptr : it->second;
}

void run_bar_loop(HWND hwnd, bool system, char key, POINT* mouse_at) {
    if (running_loop) return;
    HMENU bar = system ? nullptr : bar_of(hwnd);
    HMENU menu = system ? system_menu_of(hwnd) : bar;
    if (!menu) return;
    std::optional<UINT> chosen;
    {
        LoopScope scope(hwnd, false);
        // The owner may change its menus or destroy itself in this handler, so it comes before
        // anything is laid out and the window is checked right after.
        SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        if (!IsWindow(hwnd)) return;
        MenuLoop loop(hwnd, !system, system, 0);
        if (system) {
            refresh_system_menu(hwnd, menu);
            RECT window;
            GetWindowRect(hwnd, &window);
            POINT at{window.left, window.top + GetSystemMetrics(SM_CYCAPTION)};
            if (!loop.start_popup(menu, at)) return;
            // Opened from the keyboard the system menu starts with its first selectable item
            // highlighted; opened by the mouse it starts with none.
            if (!mouse_at) loop.move_selection(0, +1);
        } else {
            loop.start_on_bar(bar);
            if (mouse_at) {
                // Replays the click that opened the menu through the normal path. If it hits no
                // part of the bar, done_ is set and run returns at once.
                loop.on_mouse(WM_NCLBUTTONDOWN, *mouse_at);
            } else if (key) {
                loop.on_char(key);
            } else {
                loop.move_selection(0, +1);
            }
        }
        chosen = run(loop);
    }
    // Posted after the scope has closed, so WM_EXITMENULOOP reaches the owner before the command
    // does.
    if (chosen && IsWindow(hwnd))
        PostMessageA(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, *chosen, 0);
}

} // namespace kvt::user::menus

using namespace kvt::user::menus;

extern "C" {

KVT_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd,
                                     LPTPMPARAMS) {
    if (!IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (running_loop) {
        SetLastError(1446L); // ERROR_POPUP_ALREADY_ACTIVE
        return FALSE;
    }
    std::optional<UINT> chosen;
    {
        LoopScope scope(hwnd, true);
        MenuLoop loop(hwnd, false, false, uFlags);
        if (loop.notify()) SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
        if (!loop.start_popup(hMenu, {x, y})) return FALSE;
        chosen = run(loop);
    }
    // With TPM_RETURNCMD the id is the return value and nothing is posted; 0 means no item was
    // chosen.
    if (uFlags & TPM_RETURNCMD) return chosen ? BOOL(*chosen) : 0;
    if (chosen && !(uFlags & TPM_NONOTIFY) && IsWindow(hwnd))
        PostMessageA(hwnd, WM_COMMAND, *chosen, 0);
    return TRUE;
}

KVT_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd,
                                   const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

KVT_API BOOL WINAPI EndMenu(void) {
    if (running_loop) running_loop->end();
    return TRUE;
}

} // extern "C"
