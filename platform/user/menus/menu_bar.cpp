// Menus on windows: SetMenu and GetMenu, the bar's layout below the caption and its drawing,
// the system menu copy of each window, item rectangles, HiliteMenuItem, the layout and drawing
// of popups, and the hooks through which DefWindowProc and the dialog manager reach menus.
#include "menus/menu.h"
#include "nonclient.h"
#include "win/gdi.h"
#include "win/user/menu_bar_bitmaps.h"
#include "window_internal.h"

#include <algorithm>
#include <map>

using namespace kvt::user;

namespace kvt::user::menus {
namespace {

// Added on both sides in menu_bar_height, so a text 40 pixels wide makes an item of 40 + 2 * 7 =
// 54. draw_menu_bar then centres the text in that width.
constexpr int bar_item_padding = 7; // each side of a bar item's text
constexpr int separator_height = 8;
constexpr int accelerator_gap = 16; // between an item's text and its key text
constexpr int arrow_column = 14;    // right of the text, where a submenu's arrow goes

// Layout and drawing of popups both start the text this far in, checked or not, so the labels line
// up. A check mark metric of 13 gives a column of 18.
int check_column() {
    return GetSystemMetrics(SM_CXMENUCHECK) + 5;
}

// Filled on demand by system_menu_of: a window whose system menu was not asked for has no entry.
// Entries are erased before their menus are destroyed, in forget_window_menus and in GetSystemMenu
// with bRevert.
std::map<HWND, HMENU>& system_menus() {
    static auto* menus = new std::map<HWND, HMENU>; // guarded by menu_lock()
    return *menus;
}

// The text of an item shown in its first column, and the key text after a tab.
std::pair<std::string_view, std::string_view> split_text(std::string_view text) {
    // The first tab splits the text: "&Close\tAlt+F4" gives "&Close" and "Alt+F4". Both views
    // point into the caller's string, which must outlive them.
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// Gives the text as it looks on screen, for measuring. The character after an ampersand is copied
// unexamined, so "&Open" becomes "Open" and "R&&D" becomes "R&D"; an ampersand at the very end
// stays.
std::string without_prefix(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

HMENU make_system_menu() {
    struct Entry {
        UINT id;
        LPCSTR text;
    };
    static constexpr Entry entries[] = {
        {SC_RESTORE, "&Restore"},     {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"},
        {SC_MINIMIZE, "Mi&nimize"},   {SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr},
        {SC_CLOSE, "&Close\tAlt+F4"},
    };
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    // The entry with a null text becomes the separator, for which item_from_flags stores neither
    // text nor data.
    for (const Entry& e : entries)
        AppendMenuA(menu, e.text ? MF_STRING : MF_SEPARATOR, e.id, e.text);
    mark_default_item(menu, SC_CLOSE);
    return menu;
}

// The text is a real colour but the background is a system colour index: callers add 1 to it to
// form the brush handle that FillRect accepts for system colours.
struct Colours {
    COLORREF text;
    int background;
};

Colours item_colours(const MenuItem& item) {
    bool hilite = item.state & MFS_HILITE;
    // MFS_GRAYED spans the MF_GRAYED and MF_DISABLED bits, so either one alone gives gray text.
    bool grayed = item.state & MFS_GRAYED;
    // Gray wins over highlight for the text, while the background follows the highlight alone: a
    // grayed item under the selection shows gray text on the highlight colour.
    COLORREF text = GetSysColor(grayed   ? COLOR_GRAYTEXT
                                : hilite ? COLOR_HIGHLIGHTTEXT
                                         : COLOR_MENUTEXT);
    return {text, hilite ? COLOR_HIGHLIGHT : COLOR_MENU};
}

void draw_check(HDC dc, const RECT& column, bool radio, COLORREF colour) {
    int cx = (column.left + column.right) / 2;
    int cy = (column.top + column.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    if (radio) {
        POINT diamond[] = {{cx, cy - 3}, {cx + 3, cy}, {cx, cy + 3}, {cx - 3, cy}};
        Polygon(dc, diamond, 4);
    } else {
        // The tick is drawn twice, the second time one pixel lower, to make it two pixels thick.
        // Around a centre of (10, 10) the first stroke runs (6, 9), (9, 12), (15, 6); LineTo
        // leaves out the last point.
        for (int dy = 0; dy < 2; ++dy) {
            MoveToEx(dc, cx - 4, cy - 1 + dy, nullptr);
            LineTo(dc, cx - 1, cy + 2 + dy);
            LineTo(dc, cx + 5, cy - 4 + dy);
        }
    }
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void draw_arrow(HDC dc, const RECT& item, COLORREF colour) {
    int cy = (item.top + item.bottom) / 2;
    // Centres the triangle roughly in the arrow column: 14 / 2 + 2 puts its base 9 pixels from the
    // right edge and its tip 5 pixels from it.
    int x = item.right - arrow_column / 2 - 2;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    POINT triangle[] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    Polygon(dc, triangle, 3);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void draw_separator(HDC dc, const RECT& item) {
    // The dark line and the light line under it straddle the middle. A separator from 40 to 48
    // gets its shadow in row 43 and its highlight in row 44.
    int y = (item.top + item.bottom) / 2 - 1;
    RECT shadow{item.left + 1, y, item.right - 1, y + 1};
    RECT light{item.left + 1, y + 1, item.right - 1, y + 2};
    FillRect(dc, &shadow, reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
    FillRect(dc, &light, reinterpret_cast<HBRUSH>(COLOR_BTNHIGHLIGHT + 1));
}

// One of the predefined bar bitmaps (a maximized MDI child's system menu and buttons), or 0.
ULONG_PTR predefined_bitmap(const MenuItem& item) {
    if (!(item.type & MFT_BITMAP)) return 0;
    // The predefined handles are small integers, so comparing with the close button's value tells
    // them from real bitmap handles. An item with no data gives 0, the same answer as an ordinary
    // bitmap.
    return item.data <= reinterpret_cast<ULONG_PTR>(HBMMENU_MBAR_CLOSE) ? item.data : 0;
}

void draw_predefined_bitmap(HDC dc, ULONG_PTR bitmap, RECT r, bool enabled) {
    using kvt::user::nonclient::CaptionButton;
    // menu_bar_height makes these items two pixels wider than a row is high. With a row of 20, the
    // 22 by 20 item leaves a button of 20 by 16.
    InflateRect(&r, -1, -2);
    const CaptionButton which =
        bitmap == reinterpret_cast<ULONG_PTR>(HBMMENU_SYSTEM)          ? CaptionButton::system
        : bitmap == reinterpret_cast<ULONG_PTR>(HBMMENU_MBAR_RESTORE)  ? CaptionButton::restore
        : bitmap == reinterpret_cast<ULONG_PTR>(HBMMENU_MBAR_MINIMIZE) ? CaptionButton::minimize
                                                                       : CaptionButton::close;
    kvt::user::nonclient::draw_caption_button(dc, r, which, enabled);
}

} // namespace

// The close button of a maximized MDI child has no state of its own that tells whether closing is
// allowed, so the answer comes from SC_CLOSE in the submenu of the system bitmap item on the same
// bar. Other items depend on their own state alone. The caller holds menu_lock(), since items and
// submenus are read here.
bool bar_item_enabled(const Menu& bar, const MenuItem& item) {
    if (!item_enabled(item)) return false;
    if (predefined_bitmap(item) != reinterpret_cast<ULONG_PTR>(HBMMENU_MBAR_CLOSE)) return true;
    for (const MenuItem& other : bar.items) {
        if (predefined_bitmap(other) != reinterpret_cast<ULONG_PTR>(HBMMENU_SYSTEM) ||
            !other.submenu)
            continue;
        auto close = locate_item(other.submenu, SC_CLOSE, MF_BYCOMMAND);
        // The first system item with a submenu decides. If SC_CLOSE was removed from that submenu,
        // the button counts as disabled; with no such submenu on the bar it stays enabled.
        return close && item_enabled(close->item());
    }
    return true;
}

void mark_default_item(HMENU menu, UINT command) {
    std::lock_guard lock(menu_lock());
    // A command that isn't found is ignored, and a default mark on another item is left as it is.
    if (auto found = locate_item(menu, command, MF_BYCOMMAND)) found->item().state |= MFS_DEFAULT;
}

HFONT menu_font() {
    auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Both fonts are stock objects, so callers select them but needn't delete them.
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Measures on a screen device context, so no window is needed. The prefix ampersands are taken out
// first because DrawTextA shows them as underlines, which take no width. Any failure gives a size
// of zero.
SIZE menu_text_extent(std::string_view text) {
    SIZE size{0, 0};
    HDC dc = GetDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, menu_font());
    std::string plain = without_prefix(text);
    if (!GetTextExtentPoint32A(dc, plain.c_str(), int(plain.size()), &size)) size = {};
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

HMENU bar_of(HWND hwnd) {
    HMENU menu;
    {
        std::lock_guard lock(window_lock());
        WindowPtr w = peek_window(hwnd);
        // The id field holds the menu handle for a top-level window but the control id for a
        // child, so a child's value must not be read as a menu.
        if (!w || (w->style & WS_CHILD) || !w->id) return nullptr;
        menu = reinterpret_cast<HMENU>(w->id);
    }
    std::lock_guard lock(menu_lock());
    // The window may still hold the handle of a menu destroyed since. Such a handle counts as no
    // bar, whereas GetMenu returns the field unchecked.
    MenuPtr m = find_menu(menu);
    return m ? menu : nullptr;
}

// Lays the items out in rows for the given width, stores each rectangle relative to the bar's top
// left corner, and returns the total height. It works in three steps: copy the texts under the
// lock, measure them without it, then lock again and place the items. A bar with no items still
// takes one row.
int menu_bar_height(HWND hwnd, int width) {
    HMENU handle = bar_of(hwnd);
    if (!handle) return 0;
    std::vector<std::pair<std::string, bool>> texts; // text, predefined bitmap
    {
        std::lock_guard lock(menu_lock());
        MenuPtr m = find_menu(handle);
        if (!m) return 0;
        for (const MenuItem& item : m->items)
            texts.emplace_back(item.text, predefined_bitmap(item) != 0);
    }
    // Measured outside the lock: measuring takes the GDI's own locks.
    std::vector<int> widths;
    for (const auto& [t, bitmap] : texts)
        widths.push_back(bitmap ? GetSystemMetrics(SM_CYMENU) + 2
                                : menu_text_extent(split_text(t).first).cx + 2 * bar_item_padding);
    int row_height = GetSystemMetrics(SM_CYMENU);
    std::lock_guard lock(menu_lock());
    MenuPtr m = find_menu(handle);
    // Another thread may have changed the menu during the measuring. The widths match items by
    // index, so a different count makes them useless and no layout is done.
    if (!m || m->items.size() != widths.size()) return 0;
    m->window = hwnd;
    int x = 0, y = 0;
    size_t row_start = 0;
    auto finish_row = [&](size_t end) {
        // Items from the first right-justified one on go to the right edge.
        for (size_t i = row_start; i < end; ++i) {
            if (!(m->items[i].type & MFT_RIGHTJUSTIFY)) continue;
            // Here x is the width used by the row. With width 300 and items of 50, 60 and 40, x is
            // 150; if the second is right-justified, it and the third move by 150 and the row ends
            // at 300. A row that is already too wide isn't moved.
            int shift = std::max(0, width - x);
            for (size_t j = i; j < end; ++j) OffsetRect(&m->items[j].rect, shift, 0);
            break;
        }
    };
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& item = m->items[i];
        int w = widths[i];
        bool breaks = item.type & (MFT_MENUBARBREAK | MFT_MENUBREAK);
        // Without the test for x > 0, an item wider than the bar, or a break on the first item,
        // would leave an empty row above it.
        if (x > 0 && (breaks || x + w > width)) {
            finish_row(i);
            row_start = i;
            x = 0;
            y += row_height;
        }
        item.rect = {x, y, x + w, y + row_height};
        x += w;
    }
    // The loop finishes a row only when the next one begins, so the last row still needs its
    // right-justified items moved.
    finish_row(m->items.size());
    return y + row_height;
}

// Gives the bar in window coordinates, with its bottom at the top of the client area. With the
// window's top at 100, the client's at 142 and a bar 20 high, it runs from 22 to 42. The result is
// empty when the window has no bar.
RECT menu_bar_rect(HWND hwnd) {
    if (!bar_of(hwnd)) return {};
    RECT window, client;
    bool vertical_scroll;
    {
        std::lock_guard lock(window_lock());
        WindowPtr w = peek_window(hwnd);
        if (!w) return {};
        window = w->window_rect;
        client = w->client_rect;
        vertical_scroll = (w->style & WS_VSCROLL) != 0;
    }
    // Above the vertical scroll bar as well as the client area.
    const LONG width =
        client.right - client.left + (vertical_scroll ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int height = 0;
    {
        std::lock_guard lock(menu_lock());
        if (MenuPtr m = find_menu(bar_of(hwnd)); m && !m->items.empty())
            height = m->items.back().rect.bottom;
    }
    // A zero bottom on the last item means that item hasn't been placed yet, so the layout runs
    // now. Otherwise the stored layout is reused without measuring.
    if (height == 0) height = menu_bar_height(hwnd, int(width));
    LONG left = client.left - window.left;
    LONG bottom = client.top - window.top;
    return {left, bottom - height, left + width, bottom};
}

void draw_menu_bar(HWND hwnd) {
    HMENU handle = bar_of(hwnd);
    if (!handle || !is_visible(hwnd)) return;
    RECT bar = menu_bar_rect(hwnd);
    if (IsRectEmpty(&bar)) return;
    std::vector<MenuItem> items;
    std::vector<bool> enabled;
    {
        // Items are copied along with their enabled state, so that drawing runs without the menu
        // lock and doesn't see items change midway. The state is worked out here because
        // bar_item_enabled needs the whole menu.
        std::lock_guard lock(menu_lock());
        if (MenuPtr m = find_menu(handle)) {
            items = m->items;
            for (const MenuItem& item : items) enabled.push_back(bar_item_enabled(*m, item));
        }
    }
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    FillRect(dc, &bar, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
    HGDIOBJ old_font = SelectObject(dc, menu_font());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        RECT r = item.rect;
        // Item rectangles are relative to the bar. The device context of the whole window starts
        // at the window's corner, so adding the bar's position is enough.
        OffsetRect(&r, bar.left, bar.top);
        Colours c = item_colours(item);
        if (ULONG_PTR bitmap = predefined_bitmap(item)) {
            draw_predefined_bitmap(dc, bitmap, r, enabled[i]);
            continue;
        }
        if (item.state & MFS_HILITE) FillRect(dc, &r, reinterpret_cast<HBRUSH>(c.background + 1));
        SetTextColor(dc, c.text);
        std::string label(split_text(item.text).first);
        DrawTextA(dc, label.c_str(), int(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old_font);
    ReleaseDC(hwnd, dc);
}

// Gives every item the full popup width and stacks them from the top, leaving rectangles in client
// coordinates for draw_popup. As in menu_bar_height, measuring happens between two locked steps,
// and a menu that vanished or changed its item count gives a zero size.
SIZE layout_popup(HMENU handle) {
    std::vector<std::pair<std::string, bool>> texts; // text, separator
    {
        std::lock_guard lock(menu_lock());
        MenuPtr m = find_menu(handle);
        if (!m) return {};
        for (const MenuItem& item : m->items)
            texts.emplace_back(item.text, (item.type & MFT_SEPARATOR) != 0);
    }
    int label_width = 0, key_width = 0;
    std::vector<int> heights;
    int row = GetSystemMetrics(SM_CYMENU);
    for (const auto& [text, separator] : texts) {
        if (separator) {
            heights.push_back(separator_height);
            continue;
        }
        auto [label, key] = split_text(text);
        SIZE l = menu_text_extent(label);
        SIZE k = key.empty() ? SIZE{0, 0} : menu_text_extent(key);
        label_width = std::max<int>(label_width, l.cx);
        key_width = std::max<int>(key_width, k.cx);
        // An item is at least a standard menu row high; a taller font makes it grow, with four
        // pixels to spare.
        heights.push_back(std::max<int>(row, l.cy + 4));
    }
    // The key column and its gap are added only if some item has key text. With a check column of
    // 18, labels up to 60 and keys up to 40, the width is 18 + 60 + 16 + 40 + 14 = 148; without
    // keys it is 92.
    int width =
        check_column() + label_width + (key_width ? accelerator_gap + key_width : 0) + arrow_column;
    int y = 0;
    std::lock_guard lock(menu_lock());
    MenuPtr m = find_menu(handle);
    if (!m || m->items.size() != heights.size()) return {};
    for (size_t i = 0; i < m->items.size(); ++i) {
        m->items[i].rect = {0, y, width, y + heights[i]};
        y += heights[i];
    }
    // A menu without items still gets a height of 4, so its popup doesn't collapse to nothing.
    return {width, std::max(y, 4)};
}

void draw_popup(HWND popup, HDC dc, HMENU handle) {
    std::vector<MenuItem> items;
    {
        std::lock_guard lock(menu_lock());
        if (MenuPtr m = find_menu(handle)) items = m->items;
    }
    RECT client;
    GetClientRect(popup, &client);
    FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
    HGDIOBJ old_font = SelectObject(dc, menu_font());
    SetBkMode(dc, TRANSPARENT);
    for (const MenuItem& item : items) {
        RECT r = item.rect;
        if (item.type & MFT_SEPARATOR) {
            draw_separator(dc, r);
            continue;
        }
        Colours c = item_colours(item);
        if (item.state & MFS_HILITE) FillRect(dc, &r, reinterpret_cast<HBRUSH>(c.background + 1));
        SetTextColor(dc, c.text);
        if (item.state & MFS_CHECKED)
            draw_check(dc, {r.left, r.top, r.left + check_column(), r.bottom},
                       item.type & MFT_RADIOCHECK, c.text);
        auto [label, key] = split_text(item.text);
        // Label and key share this rectangle, one aligned left and the other right, which lines up
        // the keys of all items just before the arrow column.
        RECT text_rect{r.left + check_column(), r.top, r.right - arrow_column, r.bottom};
        std::string l(label), k(key);
        DrawTextA(dc, l.c_str(), int(l.size()), &text_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!k.empty())
            DrawTextA(dc, k.c_str(), int(k.size()), &text_rect,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (item.submenu) draw_arrow(dc, r, c.text);
    }
    SelectObject(dc, old_font);
}

HMENU system_menu_of(HWND hwnd) {
    std::lock_guard lock(menu_lock());
    auto it = system_menus().find(hwnd);
    // An entry can outlast its menu if the program destroyed the handle itself. A new menu then
    // replaces it.
    if (it != system_menus().end() && find_menu(it->second)) return it->second;
    HMENU menu = make_system_menu();
    if (menu) system_menus()[hwnd] = menu;
    return menu;
}

// Only looks, and doesn't create a copy: a window without one still has the standard menu, where
// closing is allowed. If the program deleted SC_CLOSE from its copy, GetMenuState gives -1 and
// closing is refused.
bool system_menu_allows_close(HWND hwnd) {
    HMENU copy = nullptr;
    {
        std::lock_guard lock(menu_lock());
        auto it = system_menus().find(hwnd);
        if (it == system_menus().end() || !find_menu(it->second)) return true;
        copy = it->second;
    }
    UINT state = GetMenuState(copy, SC_CLOSE, MF_BYCOMMAND);
    return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void forget_window_menus(HWND hwnd) {
    HMENU system = nullptr;
    {
        std::lock_guard lock(menu_lock());
        auto it = system_menus().find(hwnd);
        if (it != system_menus().end()) {
            system = it->second;
            // Erased under the lock before the menu is destroyed, so no lookup finds an entry that
            // is about to go stale.
            system_menus().erase(it);
        }
    }
    if (system) DestroyMenu(system);
    // A window's bar goes with it, as in Win32.
    if (HMENU bar = bar_of(hwnd)) DestroyMenu(bar);
}

void attach_template_menu(HWND dialog, HINSTANCE instance, LPCSTR menu_name) {
    if (!menu_name) return;
    // Once set, the menu is the dialog's bar, and forget_window_menus destroys it together with
    // the window.
    if (HMENU menu = LoadMenuA(instance, menu_name)) SetMenu(dialog, menu);
}

} // namespace kvt::user::menus

using namespace kvt::user::menus;

extern "C" {

KVT_API HMENU WINAPI GetMenu(HWND hWnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = find_window(hWnd);
    if (!w || (w->style & WS_CHILD)) return nullptr;
    return reinterpret_cast<HMENU>(w->id);
}

KVT_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
    {
        std::lock_guard lock(window_lock());
        WindowPtr w = find_window(hWnd);
        if (!w) return FALSE;
        if (w->style & WS_CHILD) {
            SetLastError(1436L); // ERROR_CHILD_WINDOW_MENU
            return FALSE;
        }
        // A null menu skips the check and takes the bar away. A menu that was set before isn't
        // destroyed here: it stays in the table, and the caller may use it again.
        if (hMenu) {
            std::lock_guard menus(menu_lock());
            MenuPtr m = find_menu(hMenu);
            if (!m) return FALSE;
            m->window = hWnd;
        }
        w->id = reinterpret_cast<UINT_PTR>(hMenu);
    }
    // The client area shrinks or grows by the bar.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    draw_menu_bar(hWnd);
    return TRUE;
}

KVT_API BOOL WINAPI DrawMenuBar(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Items may have come or gone: the bar may need another row.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    draw_menu_bar(hWnd);
    return TRUE;
}

KVT_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
    if (!peek_window(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Reverting only drops the window's copy and returns null; the next call without bRevert
    // builds a fresh standard menu.
    if (bRevert) {
        HMENU copy = nullptr;
        {
            std::lock_guard lock(menu_lock());
            auto it = system_menus().find(hWnd);
            if (it != system_menus().end()) {
                copy = it->second;
                system_menus().erase(it);
            }
        }
        if (copy) DestroyMenu(copy);
        return nullptr;
    }
    return system_menu_of(hWnd);
}

KVT_API BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
    if (!lprcItem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT origin{};
    // A popup on screen takes precedence over the bar. Item rectangles are relative to the popup's
    // client area or to the bar, so the origin found here turns them into screen coordinates: a
    // window at 200, a bar at 4 and an item at 50 give a left edge of 254. A menu that isn't shown
    // has no position, so the rectangle is emptied and the call fails.
    HWND popup = shown_popup_of(hMenu);
    if (popup) {
        ClientToScreen(popup, &origin);
    } else if (hWnd && bar_of(hWnd) == hMenu) {
        RECT bar = menu_bar_rect(hWnd);
        RECT window;
        GetWindowRect(hWnd, &window);
        origin = {window.left + bar.left, window.top + bar.top};
    } else {
        SetRectEmpty(lprcItem);
        return FALSE;
    }
    std::lock_guard lock(menu_lock());
    auto found = locate_item(hMenu, uItem, MF_BYPOSITION);
    if (!found) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    *lprcItem = found->item().rect;
    OffsetRect(lprcItem, origin.x, origin.y);
    return TRUE;
}

} // extern "C"
