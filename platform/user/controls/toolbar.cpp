// The "ToolbarWindow32" class: a row of buttons showing images from the toolbar's bitmaps,
// separators between groups, TB_* to add buttons and to set and read their states, WM_COMMAND
// to the parent when a button is clicked, TBN_HOTITEMCHANGE as the mouse moves between
// buttons, and (with TBSTYLE_TOOLTIPS) a tool tip of its own with one tool per button.
#include "control.h"
#include "win/commctrl.h"

#include <algorithm>
#include <vector>

namespace kvt::user::controls {
namespace {

// Lays out and draws a row of buttons and turns mouse presses on them into WM_COMMAND for the
// parent. The vector buttons_ holds the order and states, and positions are worked out from it by
// item_rect whenever painting, hit testing or the tool tip needs them. Most state messages name a
// button by command id and go through index_of_command, while pressed_ and hot_ are indexes that
// must be dropped when buttons are removed. Changes of layout must also reach update_tools,
// because the tool tip holds its own copies of the rectangles.
constexpr int separator_width = 8;
constexpr UINT_PTR hover_timer = 1;

// Holds a copy of the caller's TBBUTTON. Style and state are bit sets, so one button can be
// enabled, checked and pressed at once.
struct Button {
    TBBUTTON data{};
    bool separator() const { return data.fsStyle & TBSTYLE_SEP; }
    bool enabled() const { return data.fsState & TBSTATE_ENABLED; }
    bool hidden() const { return data.fsState & TBSTATE_HIDDEN; }
};

// One bitmap with count images side by side. Numbering runs on across strips: after a first strip
// of 15 images, the next one starts at 15. Only an owned bitmap, loaded here from a resource, is
// deleted with the toolbar; a handle passed in stays with its giver.
struct Strip {
    HBITMAP bitmap = nullptr;
    bool owned = false;
    int first_image = 0;
    int count = 0;
};

class Toolbar {
  public:
    Toolbar(HWND hwnd, const CREATESTRUCTA&) : hwnd_(hwnd) {}
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    // Separators are passed over, so their idCommand can never be taken for a command. With
    // duplicate ids the first button answers.
    int index_of_command(int id) const {
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (!buttons_[i].separator() && buttons_[i].data.idCommand == id) return int(i);
        return -1;
    }
    RECT item_rect(int index) const;
    int hit_test(POINT pt) const;
    void fit_to_parent();
    void paint();
    void draw_image(HDC dc, int image, int x, int y, bool enabled);
    LRESULT add_bitmap(int count, const TBADDBITMAP* add);
    bool set_state_bit(WPARAM id, BYTE bit, bool on);
    void set_hot(int index);
    void update_tools();
    // The caller sets the code first. When the header begins a larger structure, as in set_hot,
    // the receiver gets the address of the whole.
    void notify_owner(NMHDR& header) {
        header.hwndFrom = hwnd_;
        header.idFrom = control_id(hwnd_);
        SendMessageA(parent_of(hwnd_), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

    HWND hwnd_;
    HWND tips_ = nullptr;
    // The ids the tip has accepted, kept apart from buttons_ so that tools can be removed after
    // their buttons are gone.
    std::vector<UINT_PTR> tool_ids_;
    std::vector<Button> buttons_;
    std::vector<Strip> strips_;
    SIZE button_{23, 22};
    SIZE image_{16, 15};
    // Unlike TBSTATE_PRESSED, it stays set while the held mouse slides off the button.
    int pressed_ = -1; // index of the button held down by the mouse
    int hot_ = -1;
};

// Adds up the widths before index, which must be valid. With the default size, a button after one
// button and one separator starts at 23 + 8 + 4 = 35 and gives {35, 2, 58, 24}. A hidden button
// gets an empty rectangle, which no point can hit.
RECT Toolbar::item_rect(int index) const {
    int x = 0;
    for (int i = 0; i < index; ++i) {
        const Button& b = buttons_[size_t(i)];
        if (b.hidden()) continue;
        x += b.separator() ? separator_width : button_.cx;
    }
    const Button& b = buttons_[size_t(index)];
    int width = b.hidden() ? 0 : b.separator() ? separator_width : button_.cx;
    return {x + 4, 2, x + 4 + width, 2 + button_.cy};
}

// Disabled buttons are found too, so that they can become hot; the press code checks for enabled
// itself.
int Toolbar::hit_test(POINT pt) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].separator() || buttons_[i].hidden()) continue;
        RECT r = item_rect(int(i));
        if (PtInRect(&r, pt)) return int(i);
    }
    return -1;
}

void Toolbar::fit_to_parent() {
    if (style_of(hwnd_) & (CCS_NORESIZE | CCS_NOPARENTALIGN)) return;
    RECT client{};
    HWND parent = GetParent(hwnd_);
    if (!parent || !GetClientRect(parent, &client)) return;
    // The bar sits at the top of the parent across its full width, 22 + 6 = 28 high with the
    // default buttons.
    SetWindowPos(hwnd_, nullptr, 0, 0, client.right, button_.cy + 6, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns the running image number into a place within one strip. With strips of 15 and 4 images 16
// wide, image 17 is in the second, at x = (17 - 15) * 16 = 32. A number outside all strips, such
// as -1, draws nothing.
void Toolbar::draw_image(HDC dc, int image, int x, int y, bool enabled) {
    for (const Strip& s : strips_) {
        if (image < s.first_image || image >= s.first_image + s.count) continue;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, s.bitmap);
        BitBlt(dc, x, y, image_.cx, image_.cy, memory, (image - s.first_image) * image_.cx, 0,
               SRCCOPY);
        // The strip's bitmap has to leave the memory DC, since GDI will not delete a bitmap that
        // is still selected.
        SelectObject(memory, old);
        DeleteDC(memory);
        if (!enabled) {
            // A disabled image is veiled in the face colour, one pixel in two.
            COLORREF face = GetSysColor(COLOR_BTNFACE);
            for (int py = 0; py < image_.cy; ++py)
                for (int px = (py & 1); px < image_.cx; px += 2) SetPixel(dc, x + px, y + py, face);
        }
        return;
    }
}

void Toolbar::paint() {
    PaintScope paint(hwnd_, default_font());
    HDC dc = paint.dc();
    RECT client = paint.client();
    FillRect(dc, &client, system_brush(COLOR_BTNFACE));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        if (b.hidden()) continue;
        RECT r = item_rect(int(i));
        // A separator draws nothing; its width in item_rect makes the gap.
        if (b.separator()) continue;
        bool down = (b.data.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // Centres the image: (23 - 16) / 2 leaves 3 pixels at the left. A sunken button shifts it
        // by one pixel right and down, so that it seems to move with the press.
        int x = r.left + (button_.cx - image_.cx) / 2 + (down ? 1 : 0);
        int y = r.top + (button_.cy - image_.cy) / 2 + (down ? 1 : 0);
        draw_image(dc, b.data.iBitmap, x, y, b.enabled());
    }
}

// Returns the number of the first new image, to be used in iBitmap, or -1 on failure. The count is
// taken from the caller and not measured from the bitmap.
LRESULT Toolbar::add_bitmap(int count, const TBADDBITMAP* add) {
    if (!add || count <= 0) return -1;
    Strip strip;
    // Without a module, nID is a bitmap handle and not a resource id.
    if (add->hInst) {
        strip.bitmap = LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID));
        strip.owned = true;
    } else {
        strip.bitmap = reinterpret_cast<HBITMAP>(add->nID);
    }
    if (!strip.bitmap) return -1;
    strip.first_image = strips_.empty() ? 0 : strips_.back().first_image + strips_.back().count;
    strip.count = count;
    strips_.push_back(strip);
    return strip.first_image;
}

// The result tells whether the command exists, not whether anything changed; only a real change
// causes a redraw. Setting TBSTATE_PRESSED (2) on an enabled button (4) gives 6, and clearing it
// gives 4 again.
bool Toolbar::set_state_bit(WPARAM id, BYTE bit, bool on) {
    int index = index_of_command(int(id));
    if (index < 0) return false;
    BYTE& state = buttons_[size_t(index)].data.fsState;
    BYTE before = state;
    state = on ? BYTE(state | bit) : BYTE(state & ~bit);
    if (state != before) {
        RECT r = item_rect(index);
        InvalidateRect(hwnd_, &r, TRUE);
    }
    return true;
}

void Toolbar::set_hot(int index) {
    if (index == hot_) return;
    NMTBHOTITEM hot{};
    hot.hdr.code = TBN_HOTITEMCHANGE;
    // Command id 0 stands for no button on either side of the change.
    hot.idOld = hot_ >= 0 ? buttons_[size_t(hot_)].data.idCommand : 0;
    hot.idNew = index >= 0 ? buttons_[size_t(index)].data.idCommand : 0;
    hot.dwFlags = HICF_MOUSE | (index < 0 ? HICF_LEAVING : 0);
    // Stored before the notice goes out, so a parent that asks TB_GETHOTITEM while handling it
    // gets the new index.
    hot_ = index;
    // The mouse leaving the bar is noticed by a timer, as no message tells of it.
    if (index >= 0)
        SetTimer(hwnd_, hover_timer, 100, nullptr);
    else
        KillTimer(hwnd_, hover_timer);
    notify_owner(hot.hdr);
}

// The tool tip knows each button by its command id and its rectangle.
void Toolbar::update_tools() {
    // All tools are rebuilt, because hiding, deleting or resizing one button shifts the rectangles
    // of those after it.
    if (!tips_) return;
    // Works from the recorded ids, as buttons_ may no longer contain the buttons these tools were
    // made for.
    for (UINT_PTR id : tool_ids_) {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = id;
        SendMessageA(tips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    tool_ids_.clear();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].separator()) continue;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = UINT_PTR(buttons_[i].data.idCommand);
        tool.rect = item_rect(int(i));
        // The tip asks for the text when it is needed. Its question comes to this window as
        // WM_NOTIFY and is passed to the parent.
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        // The tip refuses a second tool with the same id, so only accepted ids are recorded for
        // later removal.
        if (SendMessageA(tips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)))
            tool_ids_.push_back(tool.uId);
    }
}

LRESULT Toolbar::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // The style is read only here. Without it tips_ stays null, and update_tools and the
        // relaying of mouse messages are skipped.
        if (style_of(hwnd_) & TBSTYLE_TOOLTIPS)
            tips_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSA, "",
                                    WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd_, nullptr, nullptr,
                                    nullptr);
        fit_to_parent();
        return 0;
    case WM_DESTROY:
        if (tips_) DestroyWindow(tips_);
        // Cleared so that later messages are not sent to a destroyed window.
        tips_ = nullptr;
        for (Strip& s : strips_)
            if (s.owned) DeleteObject(s.bitmap);
        strips_.clear();
        return 0;
    case WM_SIZE:
        fit_to_parent();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // Relayed before the toolbar acts, so a press hides the tip before any command is sent.
        if (tips_) {
            MSG relayed{hwnd_, message, wparam, lparam, 0, {}};
            SendMessageA(tips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        }
        POINT pt{short(LOWORD(lparam)), short(HIWORD(lparam))};
        int index = hit_test(pt);
        if (message == WM_MOUSEMOVE) {
            set_hot(index);
            // While the mouse is held, the button rises when the pointer slides off it and sinks
            // again when it returns.
            if (pressed_ >= 0)
                set_state_bit(WPARAM(buttons_[size_t(pressed_)].data.idCommand), TBSTATE_PRESSED,
                              index == pressed_);
        } else if (message == WM_LBUTTONDOWN) {
            if (index >= 0 && buttons_[size_t(index)].enabled()) {
                pressed_ = index;
                // With the capture, the release arrives here even when it happens outside the bar.
                SetCapture(hwnd_);
                set_state_bit(WPARAM(buttons_[size_t(index)].data.idCommand), TBSTATE_PRESSED,
                              true);
            }
        } else if (pressed_ >= 0) {
            // The press ends here wherever the release happens; was keeps the index for the test
            // below. A release with no press before it does nothing.
            int was = pressed_;
            pressed_ = -1;
            ReleaseCapture();
            Button& b = buttons_[size_t(was)];
            set_state_bit(WPARAM(b.data.idCommand), TBSTATE_PRESSED, false);
            // It counts as a click only when the mouse is released on the button where it was
            // pressed, and that button is still enabled. Sliding off first is the way to cancel.
            if (index == was && b.enabled()) {
                // The check is toggled before WM_COMMAND, so the parent's handler already reads
                // the new state.
                if (b.data.fsStyle & TBSTYLE_CHECK)
                    set_state_bit(WPARAM(b.data.idCommand), TBSTATE_CHECKED,
                                  !(b.data.fsState & TBSTATE_CHECKED));
                // Sent last: the handler may add or delete buttons, and b is not used after this
                // call.
                SendMessageA(parent_of(hwnd_), WM_COMMAND, MAKEWPARAM(b.data.idCommand, 0),
                             reinterpret_cast<LPARAM>(hwnd_));
            }
        }
        return 0;
    }
    case WM_TIMER: {
        if (wparam != hover_timer) return 0;
        POINT pt{};
        GetCursorPos(&pt);
        // During a press the hot button is kept even when the pointer is over another window.
        // Otherwise set_hot(-1) also stops this timer.
        if (WindowFromPoint(pt) != hwnd_ && pressed_ < 0) set_hot(-1);
        return 0;
    }
    case WM_NOTIFY: {
        // The tool tip's questions go on to the owner, which knows the commands' texts.
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        // The same lparam is passed on, so the parent's answer lands directly in the structure
        // that the tip reads.
        if (header && header->hwndFrom == tips_)
            return SendMessageA(parent_of(hwnd_), WM_NOTIFY, wparam, lparam);
        return 0;
    }
    case TB_BUTTONSTRUCTSIZE:
        return 0; // one layout of TBBUTTON only
    case TB_SETBUTTONSIZE:
        button_ = {std::max<int>(LOWORD(lparam), 1), std::max<int>(HIWORD(lparam), 1)};
        fit_to_parent();
        // The tip's rectangles came from the old button size and must be replaced.
        update_tools();
        return TRUE;
    case TB_SETBITMAPSIZE:
        // The width is also the step from one image to the next in a strip, so it must match the
        // bitmaps. At least 1 is kept in each direction.
        image_ = {std::max<int>(LOWORD(lparam), 1), std::max<int>(HIWORD(lparam), 1)};
        return TRUE;
    case TB_ADDBITMAP:
        return add_bitmap(int(wparam), reinterpret_cast<const TBADDBITMAP*>(lparam));
    case TB_ADDBUTTONSA: {
        auto* added = reinterpret_cast<const TBBUTTON*>(lparam);
        if (!added) return FALSE;
        // Each TBBUTTON is copied, so the caller's array need not outlive the message.
        for (WPARAM i = 0; i < wparam; ++i) buttons_.push_back({added[i]});
        update_tools();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        // Here wparam is a position, whereas the messages that set states take a command id.
        if (wparam >= buttons_.size()) return FALSE;
        buttons_.erase(buttons_.begin() + ptrdiff_t(wparam));
        // Indexes after the removed one have shifted, so neither value can be relied on to mean
        // the same button.
        hot_ = pressed_ = -1;
        update_tools();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    case TB_BUTTONCOUNT:
        return LRESULT(buttons_.size());
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lparam);
        if (!out || wparam >= buttons_.size()) return FALSE;
        *out = buttons_[wparam].data;
        return TRUE;
    }
    case TB_COMMANDTOINDEX:
        return index_of_command(int(wparam));
    case TB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lparam);
        if (!out || wparam >= buttons_.size()) return FALSE;
        *out = item_rect(int(wparam));
        return TRUE;
    }
    case TB_ENABLEBUTTON:
        return set_state_bit(wparam, TBSTATE_ENABLED, LOWORD(lparam) != 0);
    case TB_CHECKBUTTON:
        return set_state_bit(wparam, TBSTATE_CHECKED, LOWORD(lparam) != 0);
    case TB_PRESSBUTTON:
        return set_state_bit(wparam, TBSTATE_PRESSED, LOWORD(lparam) != 0);
    case TB_HIDEBUTTON: {
        bool ok = set_state_bit(wparam, TBSTATE_HIDDEN, LOWORD(lparam) != 0);
        // The buttons after this one move, so the whole bar is redrawn and not only the rectangle
        // set_state_bit invalidated.
        InvalidateRect(hwnd_, nullptr, TRUE);
        update_tools();
        return ok;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
        int index = index_of_command(int(wparam));
        if (index < 0) return 0;
        BYTE bit = message == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                   : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                   : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                   : TBSTATE_HIDDEN;
        return (buttons_[size_t(index)].data.fsState & bit) ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        int index = index_of_command(int(wparam));
        // An unknown command gives -1, as 0 is a possible state: a disabled button with no other
        // bits.
        return index < 0 ? -1 : buttons_[size_t(index)].data.fsState;
    }
    case TB_SETSTATE: {
        int index = index_of_command(int(wparam));
        if (index < 0) return FALSE;
        // Replaces the whole state byte, so bits absent from lparam are cleared, TBSTATE_ENABLED
        // among them.
        buttons_[size_t(index)].data.fsState = BYTE(LOWORD(lparam));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    case TB_AUTOSIZE:
        fit_to_parent();
        return 0;
    case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tips_);
    case TB_GETHOTITEM:
        return hot_;
    default:
        return DefWindowProcA(hwnd_, message, wparam, lparam);
    }
}

ClassAtLoad register_at_load(TOOLBARCLASSNAMEA, control_proc<Toolbar>, CS_DBLCLKS);

} // namespace
} // namespace kvt::user::controls
