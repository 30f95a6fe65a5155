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

enum ClickState { idle = 1, pressed = 2, double_click = 3, waiting = 4 };
int click_state = idle;
bool double_click_change_running = false;
constexpr UINT click_timer = 1;

// The bar is the only part of the display state the bar's code reaches.
class BarLock {
  public:
    explicit BarLock(HWND w) : lock_(w) {}
    PATH_BAR* operator->() const { return &lock_->path; }
    explicit operator bool() const { return bool(lock_); }

  private:
    DisplayStateLock lock_;
};

int arrow_width() {
    return std::max(8, Program().nScrollArrowWidth);
}

std::string path_text(const PATH_BAR* bar) {
    if (!bar->hPath) return {};
    auto* p = static_cast<LPCSTR>(GlobalLock(bar->hPath));
    std::string out = p ? p : "";
    GlobalUnlock(bar->hPath);
    return out;
}

PATH_SEGMENT segment(const PATH_BAR* bar, LONG i) {
    PATH_SEGMENT out{};
    if (!bar->hSegments || i < 0 || i >= bar->wSegmentCount) return out;
    auto* table = static_cast<PATH_SEGMENT*>(GlobalLock(bar->hSegments));
    out = table[i];
    GlobalUnlock(bar->hSegments);
    return out;
}

void recompute_highlight(PATH_BAR* bar) {
    const int dots = Program().fonts.nDotsWidth;
    if (bar->lFirstVisible == 0)
        bar->lHighlightEnd = segment(bar, bar->lSelected).wPixelWidth;
    else if (bar->lSelected > bar->lFirstVisible)
        bar->lHighlightEnd = segment(bar, bar->lSelected).wPixelWidth -
                             segment(bar, bar->lFirstVisible).wPixelWidth + dots;
    else
        bar->lHighlightEnd = 0;
}

void fit(PATH_BAR* bar, LONG width) {
    if (width >= 0) bar->lBarWidth = width;
    if (bar->lFullWidth <= bar->lBarWidth) {
        bar->lUsableWidth = bar->lBarWidth;
        if (bar->wFlags & PBF_ARROWS) {
            bar->wFlags &= static_cast<WORD>(~PBF_ARROWS);
            ShowWindow(bar->hLeftArrow, SW_HIDE);
            ShowWindow(bar->hRightArrow, SW_HIDE);
            bar->lFirstVisible = 0;
            recompute_highlight(bar);
        }
    } else {
        bar->lUsableWidth = bar->lBarWidth - 2 * arrow_width();
        if (!(bar->wFlags & PBF_ARROWS)) {
            bar->wFlags |= PBF_ARROWS;
            ShowWindow(bar->hLeftArrow, SW_SHOWNA);
            ShowWindow(bar->hRightArrow, SW_SHOWNA);
            recompute_highlight(bar);
        }
    }
}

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
    if (bar && bar->hPath) {
        const LIST_FONTS& f = Program().fonts;
        HGDIOBJ old = SelectObject(dc, f.hList);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        RECT client;
        GetClientRect(path, &client);
        if (bar->wFlags & PBF_ARROWS)
            FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const std::string text = path_text(bar.operator->());
        int x = 1;
        size_t start = 0;
        LONG usable = bar->lUsableWidth;
        LONG rest = bar->lFullWidth;
        if (bar->lFirstVisible > 0) {
            TextOutA(dc, x, f.nPathTextY, "...", 3);
            x += f.nDotsWidth;
            const PATH_SEGMENT first = segment(bar.operator->(), bar->lFirstVisible - 1);
            start = first.wCharCount;
            rest -= first.wPixelWidth;
            usable -= f.nDotsWidth;
        }
        std::string shown = text.substr(std::min(start, text.size()));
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
        if (bar_is_live(path)) {
            RECT highlight{1, f.nPathTextY, 1 + bar->lHighlightEnd,
                           f.nPathTextY + f.nListCharHeight};
            InvertRect(dc, &highlight);
        }
        SelectObject(dc, old);
    }
    EndPaint(path, &ps);
}

LONG component_at(const PATH_BAR* bar, int x) {
    if (bar->wSegmentCount == 0) return 0;
    if (x >= bar->lFullWidth) return bar->wSegmentCount - 1;
    const int dots = Program().fonts.nDotsWidth;
    LONG shifted = x;
    if (bar->lFirstVisible > 0) {
        if (x < dots) return bar->lFirstVisible;
        shifted = x - dots + segment(bar, bar->lFirstVisible - 1).wPixelWidth;
    }
    for (LONG i = 0; i < bar->wSegmentCount; ++i)
        if (segment(bar, i).wPixelWidth > shifted) return i;
    return bar->wSegmentCount - 1;
}

void select_component(HWND path, LONG i) {
    {
        BarLock bar(path);
        if (!bar || i < 0 || i >= bar->wSegmentCount) return;
        bar->lSelected = i;
        recompute_highlight(bar.operator->());
    }
    InvalidateRect(path, nullptr, TRUE);
}

HGLOBAL selected_path(HWND path) {
    BarLock bar(path);
    if (!bar || !bar->hPath) return nullptr;
    const std::string text = path_text(bar.operator->());
    return PathUpToComponent(WindowOSType(path), text.c_str(),
                             segment(bar.operator->(), bar->lSelected).wCharCount);
}

void list_becomes_focus(HWND path) {
    HWND display = DisplayWindowOf(path);
    HWND list = DisplayListWindow(display);
    SetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(list));
    InvalidateRect(path, nullptr, TRUE);
    InvalidateRect(list, nullptr, TRUE);
}

void change_to_selected(HWND path) {
    HGLOBAL target = selected_path(path);
    if (target) DisplayLinks().change_directory(path, Program().hMain, target);
}

void scroll_bar(HWND path, bool right) {
    if (Program().hSplitter) SetFocus(Program().hSplitter);
    {
        BarLock bar(path);
        if (!bar) return;
        if (!right) {
            if (bar->lFirstVisible <= 0) return;
            --bar->lFirstVisible;
        } else {
            const int dots = Program().fonts.nDotsWidth;
            const LONG first_width =
                bar->lFirstVisible > 0
                    ? segment(bar.operator->(), bar->lFirstVisible - 1).wPixelWidth
                    : 0;
            if (bar->lFirstVisible + 1 >= bar->wSegmentCount ||
                bar->lFullWidth - first_width + dots <= bar->lUsableWidth)
                return;
            ++bar->lFirstVisible;
        }
        recompute_highlight(bar.operator->());
    }
    InvalidateRect(path, nullptr, TRUE);
}

} // namespace

void CreatePathArrows(HWND hPath) {
    BarLock bar(hPath);
    if (!bar) return;
    const int w = arrow_width();
    const int h = std::max(8, Program().nScrollArrowHeight);
    for (int id = 0; id < 2; ++id) {
        HWND arrow = CreateWindowExA(
            0, "BUTTON", id == 0 ? "<" : ">", WS_CHILD | BS_PUSHBUTTON, 0, 1, w, h, hPath,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Program().hInstance, nullptr);
        (id == 0 ? bar->hLeftArrow : bar->hRightArrow) = arrow;
    }
}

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
    if (bar->hPath) GlobalFree(bar->hPath);
    if (bar->hSegments) GlobalFree(bar->hSegments);
    bar->hPath = hPath;
    bar->hSegments = segments;
    bar->wSegmentCount = count;
    bar->lFullWidth = width;
    bar->lFirstVisible = 0;
    RECT client;
    GetClientRect(path, &client);
    fit(bar.operator->(), client.right);
    bar->lSelected = count > 0 ? count - 1 : 0;
    bar->lHighlightEnd = width;
    click_state = idle;
    InvalidateRect(path, nullptr, TRUE);
    return 0;
}

void ResetPathBar(HWND hPath) {
    {
        BarLock bar(hPath);
        if (!bar) return;
        click_state = idle;
        bar->lSelected = bar->wSegmentCount > 0 ? bar->wSegmentCount - 1 : 0;
        recompute_highlight(bar.operator->());
        if (bar->lFirstVisible == 0) bar->lHighlightEnd = bar->lFullWidth;
    }
    if (GetCapture() == hPath) ReleaseCapture();
    InvalidateRect(hPath, nullptr, TRUE);
}

void ClearPathBar(HWND hPath) {
    BarLock bar(hPath);
    if (!bar) return;
    if (bar->hPath) GlobalFree(bar->hPath);
    if (bar->hSegments) GlobalFree(bar->hSegments);
    bar->hPath = bar->hSegments = nullptr;
    bar->wSegmentCount = 0;
    bar->lFullWidth = 0;
}

void RemeasurePathBar(HWND hDisplay) {
    HWND path = DisplayPathWindow(hDisplay);
    HGLOBAL copy = nullptr;
    {
        BarLock bar(path);
        if (!bar || !bar->hPath) return;
        const std::string text = path_text(bar.operator->());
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
        count = bar->wSegmentCount;
    }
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
        if (!Program().bSizingEnabled) return 0;
        const int w = LOWORD(lParam);
        BarLock bar(hWnd);
        if (!bar) return 0;
        MoveWindow(bar->hLeftArrow, w - 2 * arrow_width(), 1, arrow_width(),
                   std::max(8, Program().nScrollArrowHeight), TRUE);
        MoveWindow(bar->hRightArrow, w - arrow_width(), 1, arrow_width(),
                   std::max(8, Program().nScrollArrowHeight), TRUE);
        if (bar->hPath)
            fit(bar.operator->(), w);
        else
            bar->lBarWidth = w;
        return 0;
    }
    case WM_MOUSEMOVE: {
        const int x = static_cast<short>(LOWORD(lParam));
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
            SetCursor(bar && x < bar->lFullWidth ? Program().hPathArrowCursor
                                                 : LoadCursorA(nullptr, IDC_ARROW));
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        activate_display_on_press(hWnd);
        click_state = pressed;
        const int x = static_cast<short>(LOWORD(lParam));
        LONG i = -1;
        {
            BarLock bar(hWnd);
            if (bar && bar->hPath && x < bar->lFullWidth) i = component_at(bar.operator->(), x);
        }
        if (i >= 0) {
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
                over = bar && x >= 0 && x < bar->lHighlightEnd;
            }
            if (over) {
                click_state = waiting;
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
        if (wParam == click_timer && click_state == waiting) {
            KillTimer(hWnd, click_timer);
            HGLOBAL target = selected_path(hWnd);
            if (target && DisplayLinks().change_directory_dialog) {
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
        if (os == FSOS_MVS || os == FSOS_VM || os == FSOS_OTHER) return 0;
        click_state = double_click;
        SetCapture(hWnd);
        KillTimer(hWnd, click_timer);
        if (!double_click_change_running) {
            double_click_change_running = true;
            EnableMenuItem(Program().hMenu, IDM_CHDIR, MF_BYCOMMAND | MF_GRAYED);
            HGLOBAL target = selected_path(hWnd);
            if (target && DisplayLinks().change_directory(hWnd, Program().hMain, target) != 0)
                EnableMenuItem(Program().hMenu, IDM_CHDIR, MF_BYCOMMAND | MF_ENABLED);
            double_click_change_running = false;
        }
        return 0;
    }
    case WM_MOUSEACTIVATE: {
        HWND display = DisplayWindowOf(hWnd);
        if (take_display_focus(display, hWnd)) {
            InvalidateRect(hWnd, nullptr, TRUE);
            InvalidateRect(DisplayListWindow(display), nullptr, TRUE);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_KEYDOWN: {
        LONG count, selected;
        {
            BarLock bar(hWnd);
            if (!bar) return 0;
            count = bar->wSegmentCount;
            selected = bar->lSelected;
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
