// The path bar: the display's current directory drawn as components, scrolled with two arrow
// buttons when it is wider than the bar, and chosen with the mouse or the keyboard.
#include "path_bar.h"

#include "display_links.h"
#include "display_state_lock.h"
#include "display_values.h"
#include "focus_child.h"
#include "path_texts.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <string>

namespace {

// A press leads from idle to pressed, and a release over the highlight to waiting, while a timer
// leaves room for a second click. If none comes, the timer opens the change-directory dialog; a
// double-click changes the directory at once. ResetPathBar and SetPathBarPath return to idle.
enum ClickState { idle = 1, pressed = 2, double_click = 3, waiting = 4 };
// One state serves the bars of all displays, so setting a new path in one bar also ends a click
// begun in another.
int click_state = idle;
// Set while a double-click's directory change runs, so that a further double-click arriving
// meanwhile does not start a second one.
bool double_click_change_running = false;
constexpr UINT click_timer = 1;

// The bar is the only part of the display state the bar's code reaches.
class BarLock {
  public:
    // The display state stays locked for the object's lifetime, so callers limit it with inner
    // blocks. Test it with bool before using ->, since a window may have no state.
    explicit BarLock(HWND w) : lock_(w) {}
    PATH_BAR* operator->() const { return &lock_->path; }
    explicit operator bool() const { return bool(lock_); }

  private:
    DisplayStateLock lock_;
};

int arrow_width() {
    // The lower limit of 8 keeps the buttons usable when the program's width is smaller or still
    // zero.
    return std::max(8, Program().nScrollArrowWidth);
}

// Returns a copy, so the text outlives the unlock and any later replacement of the path.
std::string path_text(const PATH_BAR* bar) {
    if (!bar->current_path) return {};
    auto* p = static_cast<LPCSTR>(GlobalLock(bar->current_path));
    std::string out = p ? p : "";
    GlobalUnlock(bar->current_path);
    return out;
}

// Widths and character counts run from the start of the path to the end of component i, not over
// that component alone. An index out of range, or a bar without a table, gives a zeroed record.
PATH_SEGMENT segment(const PATH_BAR* bar, LONG i) {
    PATH_SEGMENT out{};
    if (!bar->segments || i < 0 || i >= bar->segment_count) return out;
    auto* table = static_cast<PATH_SEGMENT*>(GlobalLock(bar->segments));
    out = table[i];
    GlobalUnlock(bar->segments);
    return out;
}

// highlight_end serves both the painted highlight and the hit test on button release, so this must
// run after a change of selected_segment or first_visible.
void recompute_highlight(PATH_BAR* bar) {
    const int dots = Program().fonts.nDotsWidth;
    if (bar->first_visible == 0)
        bar->highlight_end = segment(bar, bar->selected_segment).pixel_width;
    else if (bar->selected_segment > bar->first_visible)
        bar->highlight_end = segment(bar, bar->selected_segment).pixel_width -
                             segment(bar, bar->first_visible).pixel_width + dots;
    else
        bar->highlight_end = 0;
}

// Settles whether the path needs the arrows; full_width must be set before the call. A negative
// width keeps the stored one.
void fit(PATH_BAR* bar, LONG width) {
    if (width >= 0) bar->bar_width = width;
    if (bar->full_width <= bar->bar_width) {
        bar->usable_width = bar->bar_width;
        // The arrows are touched only when their state changes. Hiding them also scrolls back to
        // the first component, since the user would have no way left to do it.
        if (bar->flags & PBF_ARROWS) {
            bar->flags &= static_cast<WORD>(~PBF_ARROWS);
            ShowWindow(bar->left_arrow, SW_HIDE);
            ShowWindow(bar->right_arrow, SW_HIDE);
            bar->first_visible = 0;
            recompute_highlight(bar);
        }
    } else {
        // Both arrows take their space from the text: a bar of 300 with arrows of 16 leaves 268.
        bar->usable_width = bar->bar_width - 2 * arrow_width();
        if (!(bar->flags & PBF_ARROWS)) {
            bar->flags |= PBF_ARROWS;
            ShowWindow(bar->left_arrow, SW_SHOWNA);
            ShowWindow(bar->right_arrow, SW_SHOWNA);
            recompute_highlight(bar);
        }
    }
}

// The highlight shows only when this display is the active one and the bar, not the list, is its
// focus child.
bool bar_is_live(HWND path) {
    HWND display = DisplayWindowOf(path);
    return display && display == ActiveDisplay(nullptr, nullptr, nullptr) &&
           reinterpret_cast<HWND>(GetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR))) ==
               path;
}

void paint(HWND path) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(path, &ps);
    BarLock bar(path);
    if (bar && bar->current_path) {
        const LIST_FONTS& f = Program().fonts;
        HGDIOBJ old = SelectObject(dc, f.hList);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        RECT client;
        GetClientRect(path, &client);
        if (bar->flags & PBF_ARROWS)
            FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const std::string text = path_text(bar.operator->());
        int x = 1;
        size_t start = 0;
        LONG usable = bar->usable_width;
        LONG rest = bar->full_width;
        // Scrolled-off components are replaced by leading dots. With cumulative widths 30, 70 and
        // 120 and first_visible 1, the text starts after the first component and 120 - 30 = 90
        // pixels remain to be drawn.
        if (bar->first_visible > 0) {
            TextOutA(dc, x, f.nPathTextY, "...", 3);
            x += f.nDotsWidth;
            const PATH_SEGMENT first = segment(bar.operator->(), bar->first_visible - 1);
            start = first.char_count;
            rest -= first.pixel_width;
            usable -= f.nDotsWidth;
        }
        // substr throws when the start lies beyond the end, hence the limit.
        std::string shown = text.substr(std::min(start, text.size()));
        // Finds the longest beginning that leaves room for the closing dots. CharNextA steps by
        // whole characters, so a double-byte character is never cut in half.
        if (rest > usable) {
            size_t fit_chars = 0;
            for (LPCSTR c = shown.c_str(); *c;) {
                LPCSTR next = CharNextA(c);
                const size_t length = static_cast<size_t>(next - shown.c_str());
                SIZE size{};
                GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(length), &size);
                if (size.cx > usable - f.nDotsWidth) break;
                fit_chars = length;
                c = next;
            }
            shown = shown.substr(0, fit_chars) + "...";
        }
        TextOutA(dc, x, f.nPathTextY, shown.c_str(), static_cast<int>(shown.size()));
        // The inversion works on pixels already drawn, so it has to follow the text.
        if (bar_is_live(path)) {
            RECT highlight{1, f.nPathTextY, 1 + bar->highlight_end,
                           f.nPathTextY + f.nListCharHeight};
            InvertRect(dc, &highlight);
        }
        // The font belongs to the program and must be out of the device context before painting
        // ends.
        SelectObject(dc, old);
    }
    EndPaint(path, &ps);
}

// Turns a client x into a component by the first cumulative width beyond it. With widths 30, 70
// and 120, dots of 12 and first_visible 1, x = 50 becomes 50 - 12 + 30 = 68, which lies in
// component 1.
LONG component_at(const PATH_BAR* bar, int x) {
    if (bar->segment_count == 0) return 0;
    if (x >= bar->full_width) return bar->segment_count - 1;
    const int dots = Program().fonts.nDotsWidth;
    LONG shifted = x;
    if (bar->first_visible > 0) {
        // The leading dots count as the first visible component.
        if (x < dots) return bar->first_visible;
        shifted = x - dots + segment(bar, bar->first_visible - 1).pixel_width;
    }
    for (LONG i = 0; i < bar->segment_count; ++i)
        if (segment(bar, i).pixel_width > shifted) return i;
    return bar->segment_count - 1;
}

void select_component(HWND path, LONG i) {
    {
        BarLock bar(path);
        // Callers may pass an index out of range: End in an empty bar asks for -1, and nothing
        // changes.
        if (!bar || i < 0 || i >= bar->segment_count) return;
        bar->selected_segment = i;
        recompute_highlight(bar.operator->());
    }
    InvalidateRect(path, nullptr, TRUE);
}

// Builds a new block with the path cut after the selected component, or null when the bar has no
// path. The timer branch frees it itself; the other callers hand it to change_directory.
HGLOBAL selected_path(HWND path) {
    BarLock bar(path);
    if (!bar || !bar->current_path) return nullptr;
    const std::string text = path_text(bar.operator->());
    return PathUpToComponent(WindowOSType(path), text.c_str(),
                             segment(bar.operator->(), bar->selected_segment).char_count);
}

// Only the display's record of its focus child changes here; SetFocus is not called. Both windows
// are repainted because the bar's highlight depends on that record.
void list_becomes_focus(HWND path) {
    HWND display = DisplayWindowOf(path);
    HWND list = DisplayListWindow(display);
    SetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(list));
    InvalidateRect(path, nullptr, TRUE);
    InvalidateRect(list, nullptr, TRUE);
}

void change_to_selected(HWND path) {
    HGLOBAL target = selected_path(path);
    // selected_path has released its lock by now, so the state is not held here during the
    // directory change.
    if (target) DisplayLinks().change_directory(path, Program().hMain, target);
}

void scroll_bar(HWND path, bool right) {
    // A clicked button takes the keyboard focus; this moves it on to the splitter.
    if (Program().hSplitter) SetFocus(Program().hSplitter);
    {
        BarLock bar(path);
        if (!bar) return;
        if (!right) {
            if (bar->first_visible <= 0) return;
            --bar->first_visible;
        } else {
            const int dots = Program().fonts.nDotsWidth;
            const LONG first_width =
                bar->first_visible > 0
                    ? segment(bar.operator->(), bar->first_visible - 1).pixel_width
                    : 0;
            // Scrolling right stops at the last component or once the remainder fits. With a full
            // width of 350, dots of 12 and 268 usable, the first step is allowed (362); after a
            // component of 100 has gone, 350 - 100 + 12 = 262 fits and the next is refused.
            if (bar->first_visible + 1 >= bar->segment_count ||
                bar->full_width - first_width + dots <= bar->usable_width)
                return;
            ++bar->first_visible;
        }
        recompute_highlight(bar.operator->());
    }
    InvalidateRect(path, nullptr, TRUE);
}

} // namespace

// The arrows are created hidden; fit shows them when needed and WM_SIZE puts them in place. Their
// ids, 0 for left and 1 for right, are what WM_COMMAND tells them apart by.
void CreatePathArrows(HWND hPath) {
    BarLock bar(hPath);
    if (!bar) return;
    const int w = arrow_width();
    const int h = std::max(8, Program().nScrollArrowHeight);
    for (int id = 0; id < 2; ++id) {
        HWND arrow = CreateWindowExA(
            0, "BUTTON", id == 0 ? "<" : ">", WS_CHILD | BS_PUSHBUTTON, 0, 1, w, h, hPath,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Program().hInstance, nullptr);
        (id == 0 ? bar->left_arrow : bar->right_arrow) = arrow;
    }
}

// Takes over hPath in every case: it is freed on failure and kept as the bar's path on success.
// When the split fails, the former path stays as it was.
int SetPathBarPath(HWND hDisplay, HGLOBAL hPath) {
    HWND path = DisplayPathWindow(hDisplay);
    const int os = WindowOSType(hDisplay);
    BarLock bar(path);
    if (!bar) {
        GlobalFree(hPath);
        return -1;
    }
    auto* text = static_cast<LPCSTR>(GlobalLock(hPath));
    HDC dc = GetDC(path);
    // SplitPath gets this device context to measure with, so the font that paint uses must be
    // selected first.
    HGDIOBJ old = SelectObject(dc, Program().fonts.hList);
    HGLOBAL segments = nullptr;
    WORD count = 0;
    LONG width = 0;
    const int result = SplitPath(os, text, dc, &segments, &count, &width);
    SelectObject(dc, old);
    ReleaseDC(path, dc);
    GlobalUnlock(hPath);
    if (result < 0) {
        GlobalFree(hPath);
        return result;
    }
    // The old blocks are freed only now that the new path has been split successfully.
    if (bar->current_path) GlobalFree(bar->current_path);
    if (bar->segments) GlobalFree(bar->segments);
    bar->current_path = hPath;
    bar->segments = segments;
    bar->segment_count = count;
    bar->full_width = width;
    bar->first_visible = 0;
    RECT client;
    GetClientRect(path, &client);
    // fit reads full_width and may reset first_visible, so both are set before it.
    fit(bar.operator->(), client.right);
    // The last component starts out selected, which is the current directory itself, so the
    // highlight covers the full width.
    bar->selected_segment = count > 0 ? count - 1 : 0;
    bar->highlight_end = width;
    click_state = idle;
    InvalidateRect(path, nullptr, TRUE);
    return 0;
}

// Ends any click in progress and selects the current directory again. The lock is dropped before
// the capture is released, as that sends a message to the window.
void ResetPathBar(HWND hPath) {
    {
        BarLock bar(hPath);
        if (!bar) return;
        click_state = idle;
        bar->selected_segment = bar->segment_count > 0 ? bar->segment_count - 1 : 0;
        recompute_highlight(bar.operator->());
        if (bar->first_visible == 0) bar->highlight_end = bar->full_width;
    }
    if (GetCapture() == hPath) ReleaseCapture();
    InvalidateRect(hPath, nullptr, TRUE);
}

void ClearPathBar(HWND hPath) {
    BarLock bar(hPath);
    if (!bar) return;
    if (bar->current_path) GlobalFree(bar->current_path);
    if (bar->segments) GlobalFree(bar->segments);
    // With the handles nulled, later painting and lookups find an empty bar instead of freed
    // blocks.
    bar->current_path = bar->segments = nullptr;
    bar->segment_count = 0;
    bar->full_width = 0;
}

// Splits the same path again to get fresh pixel widths, needed when the list font changes.
void RemeasurePathBar(HWND hDisplay) {
    HWND path = DisplayPathWindow(hDisplay);
    HGLOBAL copy = nullptr;
    {
        BarLock bar(path);
        if (!bar || !bar->current_path) return;
        const std::string text = path_text(bar.operator->());
        // SetPathBarPath frees the bar's present path and keeps the one it is given, so it needs a
        // separate copy.
        copy = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        if (!copy) return;
        lstrcpyA(static_cast<LPSTR>(GlobalLock(copy)), text.c_str());
        GlobalUnlock(copy);
    }
    if (SetPathBarPath(hDisplay, copy) >= 0) ResetPathBar(path);
}

void PathBarGoToParent(HWND hPath) {
    LONG count;
    {
        BarLock bar(hPath);
        if (!bar) return;
        count = bar->segment_count;
    }
    // A path of one component has no parent. With three components, index 1 is selected and
    // opened.
    if (count < 2) return;
    select_component(hPath, count - 2);
    change_to_selected(hPath);
}

LRESULT CALLBACK PathWP(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (InputDroppedWhileBusy(uMsg)) return 0;
    switch (uMsg) {
    case WM_PAINT:
        paint(hWnd);
        return 0;
    case WM_SIZE: {
        // While sizing is disabled the bar keeps its old layout and recorded width.
        if (!Program().bSizingEnabled) return 0;
        const int w = LOWORD(lParam);
        BarLock bar(hWnd);
        if (!bar) return 0;
        // The arrows sit side by side at the right edge: with a width of 300 and arrows of 16 they
        // start at 268 and 284.
        MoveWindow(bar->left_arrow, w - 2 * arrow_width(), 1, arrow_width(),
                   std::max(8, Program().nScrollArrowHeight), TRUE);
        MoveWindow(bar->right_arrow, w - arrow_width(), 1, arrow_width(),
                   std::max(8, Program().nScrollArrowHeight), TRUE);
        // Without a path there is nothing to fit, so only the width is noted; SetPathBarPath does
        // the fitting later.
        if (bar->current_path)
            fit(bar.operator->(), w);
        else
            bar->bar_width = w;
        return 0;
    }
    case WM_MOUSEMOVE: {
        // The cast to short keeps the sign: with the mouse captured, x is negative to the left of
        // the bar.
        const int x = static_cast<short>(LOWORD(lParam));
        // With the button held, the selection follows the mouse; otherwise only the cursor
        // changes, to the path arrow over the text.
        if (click_state == pressed) {
            LONG i;
            {
                BarLock bar(hWnd);
                if (!bar) return 0;
                i = component_at(bar.operator->(), x);
            }
            select_component(hWnd, i);
        } else {
            BarLock bar(hWnd);
            SetCursor(bar && x < bar->full_width ? Program().hPathArrowCursor
                                                 : LoadCursorA(nullptr, IDC_ARROW));
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        activate_display_on_press(hWnd);
        click_state = pressed;
        const int x = static_cast<short>(LOWORD(lParam));
        // Stays -1 when the press misses the path text; then nothing is selected and the mouse is
        // not captured.
        LONG i = -1;
        {
            BarLock bar(hWnd);
            if (bar && bar->current_path && x < bar->full_width)
                i = component_at(bar.operator->(), x);
        }
        if (i >= 0) {
            // The capture brings moves and the release here even when the mouse leaves the bar.
            SetCapture(hWnd);
            select_component(hWnd, i);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const int x = static_cast<short>(LOWORD(lParam));
        if (click_state == pressed) {
            bool over;
            {
                BarLock bar(hWnd);
                // A release outside the highlighted part cancels the click and gives the focus
                // back to the list.
                over = bar && x >= 0 && x < bar->highlight_end;
            }
            if (over) {
                click_state = waiting;
                // The single-click action waits twice the double-click time, so that a second
                // click can still turn it into a double-click.
                SetTimer(hWnd, click_timer, 2 * GetDoubleClickTime(), nullptr);
                if (GetCapture() == hWnd) ReleaseCapture();
                return 0;
            }
            ResetPathBar(hWnd);
            list_becomes_focus(hWnd);
        } else if (click_state == double_click) {
            ResetPathBar(hWnd);
            list_becomes_focus(hWnd);
        }
        return 0;
    }
    case WM_TIMER:
        // The state is checked as well as the id, so a tick left over after a double-click or a
        // reset does nothing.
        if (wParam == click_timer && click_state == waiting) {
            KillTimer(hWnd, click_timer);
            HGLOBAL target = selected_path(hWnd);
            if (target && DisplayLinks().change_directory_dialog) {
                // The dialog receives a pointer into the locked block, so unlocking and freeing
                // wait until it returns.
                DisplayLinks().change_directory_dialog(static_cast<LPCSTR>(GlobalLock(target)));
                GlobalUnlock(target);
            }
            if (target) GlobalFree(target);
            ResetPathBar(hWnd);
            list_becomes_focus(hWnd);
            DisplayLinks().title_changed();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int os = WindowOSType(hWnd);
        // For these systems the second click is ignored and the timer keeps running, so a
        // double-click ends in the dialog like a single click.
        if (os == FSOS_MVS || os == FSOS_VM || os == FSOS_OTHER) return 0;
        click_state = double_click;
        SetCapture(hWnd);
        // Stops the pending single-click action, which would otherwise open the dialog too.
        KillTimer(hWnd, click_timer);
        if (!double_click_change_running) {
            double_click_change_running = true;
            EnableMenuItem(Program().hMenu, IDM_CHDIR, MF_BYCOMMAND | MF_GRAYED);
            HGLOBAL target = selected_path(hWnd);
            // The menu item was grayed for the duration of the change; it is enabled here only on
            // a nonzero result.
            if (target && DisplayLinks().change_directory(hWnd, Program().hMain, target) != 0)
                EnableMenuItem(Program().hMenu, IDM_CHDIR, MF_BYCOMMAND | MF_ENABLED);
            double_click_change_running = false;
        }
        return 0;
    }
    case WM_MOUSEACTIVATE: {
        HWND display = DisplayWindowOf(hWnd);
        // The repaint is needed only when the focus moved, as the highlight passes between the bar
        // and the list.
        if (take_display_focus(display, hWnd)) {
            InvalidateRect(hWnd, nullptr, TRUE);
            InvalidateRect(DisplayListWindow(display), nullptr, TRUE);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_KEYDOWN: {
        LONG count, selected;
        {
            // The values are copied out and the lock released, because the key actions below lock
            // the state themselves.
            BarLock bar(hWnd);
            if (!bar) return 0;
            count = bar->segment_count;
            selected = bar->selected_segment;
        }
        switch (wParam) {
        case VK_BACK:
            PathBarGoToParent(hWnd);
            break;
        case VK_RETURN:
            change_to_selected(hWnd);
            break;
        case VK_HOME:
            select_component(hWnd, 0);
            break;
        case VK_END:
            select_component(hWnd, count - 1);
            break;
        case VK_LEFT:
            if (selected > 0) select_component(hWnd, selected - 1);
            break;
        case VK_RIGHT:
            if (selected + 1 < count) select_component(hWnd, selected + 1);
            break;
        case VK_F6:
            // GetKeyState is negative while the key is down, so only F6 without Ctrl moves to the
            // list.
            if (GetKeyState(VK_CONTROL) >= 0) list_becomes_focus(hWnd);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) scroll_bar(hWnd, LOWORD(wParam) == 1);
        return 0;
    case WM_DRAWITEM: {
        // The arrows look like a scroll bar's, pressed while held down.
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        RECT r = item->rcItem;
        UINT state = item->CtlID == 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
        if (item->itemState & ODS_SELECTED) state |= DFCS_PUSHED;
        DrawFrameControl(item->hDC, &r, DFC_SCROLL, state);
        return TRUE;
    }
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
