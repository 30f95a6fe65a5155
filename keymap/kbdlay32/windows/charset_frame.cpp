// The character-set window's frame: caption, Ctrl Chars menu, the national set's label, column
// and row headings over its panes, help, mode changes, closing, and the drop of a cell dragged
// out of a pane onto a key of the keyboard or keypad window.
#include "windows/charset_window.h"
#include "windows/map_window_frame.h"

#include "key_map_model.h"

#include <string>

namespace kbdlay32 {
namespace {

using LockedFrame = LockedRecord<CharSetFrame>;

// Runs the top-level character-set window from creation to destruction. WsCSCreate allocates the
// window's record, hands its handle to CreateWindowExA, and adds the label and panes; WsCSProc
// attaches the handle as a window property and from then on locks the record for each message
// before passing it to handle. The frame keeps the keyboard focus and forwards keys to the active
// pane, while a pane reports a drag to the frame, which follows the mouse and makes the drop. Mode
// 0 is Active and mode 1 is Config. The key map record and the session slot are shared by pointer
// with the panes.
constexpr LPCSTR window_section = "QVCharSet";
constexpr int default_left = 403;
constexpr int default_top = 5;
constexpr int label_id = 100;

UINT caption_id(const CharSetFrame& f) {
    if (f.three_panes) return f.mode ? IDS_CS_CONFIG_THREE : IDS_CS_ACTIVE_THREE;
    return f.mode ? IDS_CS_CONFIG_TWO : IDS_CS_ACTIVE_TWO;
}

std::string caption_of(const CharSetFrame& f) {
    return SessionCaption(f.slot->session_index, LoadMapperString(caption_id(f)));
}

// The two items act as a pair of radio buttons: exactly one is checked, following
// ctrl_chars_as_keys in the map record.
void check_menu(HWND frame, const CharSetFrame& f) {
    HMENU menu = GetMenu(frame);
    if (!menu) return;
    const bool ctrl_keys = f.record->ctrl_chars_as_keys != 0;
    CheckMenuItem(menu, IDM_CS_CTRL_KEYS, MF_BYCOMMAND | (ctrl_keys ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_CS_MNEMONICS, MF_BYCOMMAND | (ctrl_keys ? MF_UNCHECKED : MF_CHECKED));
}

// The length is passed explicitly because callers hand in slices of the digit string, which have
// no terminator of their own.
void text_at(HDC dc, int x, int y, std::string_view text) {
    TextOutA(dc, x, y, text.data(), int(text.size()));
}

// Column headings over each pane and the row labels "-0" .. "-F" beside them.
void paint(HWND frame, const CharSetFrame& f) {
    static constexpr char digits[] = "0123456789ABCDEF";
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(frame, &ps);
    HGDIOBJ old_font = SelectObject(dc, FamilyFont(f.record->family));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (int row = 0; row < cells_per_column; ++row) {
        const char label[] = {'-', digits[row]};
        // The offset of 1 matches where a pane draws its text inside a cell, so labels and cells
        // line up. With 14-pixel rows, row 3 is written at 44 + 1 + 42 = 87.
        text_at(dc, 4, pane_top + 1 + row * f.cell_height, {label, 2});
    }
    constexpr int heading_top = 28;
    const CellMetrics cells{f.cell_width, f.c0_cell_width, f.cell_height};
    const CharSetGeometry g = FrameGeometry(*f.record, cells);
    for (int column = 0; column < 2; ++column)
        text_at(dc, g.c0.left + 7 + column * f.c0_cell_width, heading_top, {digits + column, 1});
    // Headings give the high hex digit of the codes below them. The left pane starts at code 0x20,
    // hence digits + 2: six columns in the VT family read 2 to 7, fourteen in PC ANSI read 2 to F.
    // The right pane starts at A.
    const int left_columns = PaneColumns(CharSetPane::left, f.record->family);
    for (int column = 0; column < left_columns; ++column)
        text_at(dc, g.left.left + 3 + column * f.cell_width, heading_top, {digits + 2 + column, 1});
    if (f.three_panes)
        for (int column = 0; column < 6; ++column)
            text_at(dc, g.right.left + 3 + column * f.cell_width, heading_top,
                    {digits + 10 + column, 1});
    SelectObject(dc, old_font);
    EndPaint(frame, &ps);
    // Makes the active pane repaint as well, including its inverted selected cell.
    if (f.active_pane) InvalidateRect(f.active_pane, nullptr, TRUE);
}

// Remembers the topic, so that a later F1 in Config mode opens the same one again.
void open_help(HWND frame, CharSetFrame& f, int context) {
    f.help_context = context;
    OpenHelpContext(frame, context);
}

// Escape and F1 are dealt with here; all other keys go to the active pane, which does not get them
// itself because the focus stays on the frame.
void key_down(HWND frame, CharSetFrame& f, WPARAM key, LPARAM lParam) {
    switch (key) {
    case VK_ESCAPE:
        // Escape drops a help request that menu_idle has started but no command has answered yet.
        // Left set, the flag would make the next menu choice open help instead of taking effect.
        if (f.help_pending) {
            f.help_pending = FALSE;
            WinHelpA(frame, mapper_state().help_path.data(), HELP_QUIT, 0);
        }
        return;
    case VK_F1:
        if (f.mode == 0)
            open_help(frame, f, help_charset_active);
        else
            OpenHelpContext(frame, f.help_context);
        return;
    }
    if (f.active_pane) SendMessageA(f.active_pane, WM_KEYDOWN, key, lParam);
}

void command(HWND frame, CharSetFrame& f, int id) {
    if (id != IDM_CS_CTRL_KEYS && id != IDM_CS_MNEMONICS) return;
    // The command came from F1 on the menu item, not from a real choice, so it opens help and
    // leaves the setting alone. Config mode has a topic for each item; Active mode has one for the
    // window.
    if (f.help_pending) {
        f.help_pending = FALSE;
        open_help(frame, f, f.mode == 0 ? help_charset_active : id == IDM_CS_CTRL_KEYS ? 420 : 421);
        return;
    }
    const WORD wanted = id == IDM_CS_CTRL_KEYS ? 1 : 0;
    // Compares truth values, since any nonzero number in the record counts as set. Choosing the
    // item already checked changes nothing and repaints nothing.
    if ((f.record->ctrl_chars_as_keys != 0) == (wanted != 0)) return;
    f.record->ctrl_chars_as_keys = wanted;
    check_menu(frame, f);
    // Only the control-code pane gets its labels through GetKeyLabel from the record, so it alone
    // is redrawn. It reads the shared record and needs no message about the new setting.
    if (f.c0_pane) InvalidateRect(f.c0_pane, nullptr, TRUE);
}

// F1 while a menu item is highlighted: Enter to the menu picks the item, whose command then
// opens its help.
void menu_idle(CharSetFrame& f, WPARAM source, LPARAM menu_window) {
    // WM_ENTERIDLE can arrive repeatedly while the menu is open and F1 is held down; help_pending
    // keeps a second Enter from being posted. The 0x8000 bit says that the key is down.
    if (source != MSGF_MENU || !menu_window || !(GetKeyState(VK_F1) & 0x8000) || f.help_pending)
        return;
    f.help_pending = TRUE;
    PostMessageA(reinterpret_cast<HWND>(menu_window), WM_KEYDOWN, VK_RETURN, 0);
}

void change_mode(HWND frame, CharSetFrame& f, int mode) {
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    f.mode = mode;
    // Each pane holds its own copy of the mode, which decides between dragging and typing, so the
    // copies must change together with the frame's. A right pane exists only in the three-pane
    // form.
    for (auto [pane, which] :
         {std::pair{f.c0_pane, CharSetPane::c0}, std::pair{f.left_pane, CharSetPane::left},
          std::pair{f.right_pane, CharSetPane::right}})
        if (pane) SetPaneMode(pane, which, mode);
    SetWindowTextA(frame, caption_of(f).c_str());
    SetFocus(frame);
}

void drag_end(HWND frame, CharSetFrame& f, LPARAM lParam) {
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to this
    // window at once, and its handler would otherwise take the drag as lost and clear the entry.
    f.dragging = FALSE;
    if (f.mode) {
        EndEntryDrag(frame, *f.slot, ScreenPoint(frame, lParam));
        return;
    }
    // Switched to Active mode while dragging: the drag just ends.
    ReleaseCapture();
    f.slot->dragged_entry = 0;
}

// The user's close notifies the terminal in Active mode; the terminal's request does not.
void close_window(HWND frame, const CharSetFrame& f, bool by_user) {
    // Must come before DestroyWindow, while the window still has a position to save.
    SaveWindowRect(frame, window_section);
    for (HWND pane : {f.c0_pane, f.left_pane, f.right_pane})
        if (pane) SendMessageA(pane, KM_CHARSETCLOSE, 0, 0);
    if (by_user && f.mode == 0 && f.slot->notify_window)
        PostMessageA(f.slot->notify_window, KM_CHARSETCLOSE, 0, 0);
}

// Undoes what creation set up: it takes the property off, clears the slot's references to this
// window and frees the record. The slot is cleared only if it names this very frame, so a frame
// that failed halfway does not wipe out another one's entry.
void destroyed(HWND frame) {
    const HLOCAL handle = static_cast<HLOCAL>(RemovePropA(frame, frame_property));
    bool counted = false;
    if (LockedFrame f{handle}) {
        if (f->slot && f->slot->charset_window == frame) f->slot->charset_window = nullptr;
        if (f->dragging && f->slot) f->slot->dragged_entry = 0;
        // Copied out because the record is freed before the window count is adjusted. A frame
        // whose panes could not all be made was never counted, and must not be subtracted.
        counted = f->counted;
    }
    if (handle) LocalFree(handle);
    if (counted) UncountMapperWindow();
}

// Expects a record with both slot and map record set; WsCSProc has checked this, and the handlers
// below use them without testing.
LRESULT handle(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, CharSetFrame& f) {
    switch (message) {
    case WM_PAINT:
        paint(frame, f);
        return 0;
    case WM_KEYDOWN:
        key_down(frame, f, wParam, lParam);
        return 0;
    case WM_COMMAND:
        command(frame, f, LOWORD(wParam));
        return 0;
    case WM_ENTERIDLE:
        menu_idle(f, wParam, lParam);
        return 0;
    // Sent by a pane when a cell is pressed in Config mode, with the cell's entry in lParam. The
    // entry also goes into the slot, and both it and the dragging flag must be set for mouse moves
    // to be followed.
    case CSM_DRAGSTART:
        f.slot->dragged_entry = KEYMAPENTRY(lParam);
        f.dragging = TRUE;
        BeginEntryDrag(frame, *f.slot, KEYMAPENTRY(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (f.dragging && f.slot->dragged_entry)
            FollowEntryDrag(frame, *f.slot, ScreenPoint(frame, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (f.dragging) drag_end(frame, f, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window gaining the capture. Passing to another window cancels the drag
        // without a drop; the frame taking it itself does not.
        if (f.dragging && reinterpret_cast<HWND>(lParam) != frame) {
            f.dragging = FALSE;
            f.slot->dragged_entry = 0;
        }
        return 0;
    case WM_MOVE:
        // The position of a minimized window is not a real place on the screen, so the last normal
        // rectangle is kept.
        if (!IsIconic(frame)) GetWindowRect(frame, &f.window_rect);
        return 0;
    case WM_SIZE:
        f.show_state = wParam == SIZE_MINIMIZED ? 2 : 1;
        return 0;
    case KM_CHARSETMODE:
        change_mode(frame, f, wParam ? 1 : 0);
        return 0;
    case WM_CLOSE:
    case KM_CHARSETCLOSE:
        // Both messages close the window the same way; only WM_CLOSE counts as the user's act and
        // may notify the terminal.
        close_window(frame, f, message == WM_CLOSE);
        DestroyWindow(frame);
        return 0;
    }
    return DefWindowProcA(frame, message, wParam, lParam);
}

// The label, the panes and the menu checks of a frame just made; false when a pane failed.
bool add_children(HWND frame, CharSetFrame& f, const CharSetGeometry& g) {
    RECT client{};
    GetClientRect(frame, &client);
    const std::string label = LoadMapperString(f.record->family == KM_FAMILY_PCANSI
                                                   ? UINT(IDS_CS_PC_ANSI)
                                                   : NationalSetNameId(f.record->national_set));
    HWND label_window = CreateWindowExA(
        0, "STATIC", label.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 8, client.right, 20,
        frame, reinterpret_cast<HMENU>(intptr_t(label_id)), mapper_state().instance, nullptr);
    if (label_window)
        SendMessageA(label_window, WM_SETFONT, WPARAM(mapper_state().control_font), FALSE);
    f.c0_pane = CreateCharSetPane(frame, f, CharSetPane::c0, g.c0);
    f.left_pane = CreateCharSetPane(frame, f, CharSetPane::left, g.left);
    if (g.three_panes) f.right_pane = CreateCharSetPane(frame, f, CharSetPane::right, g.right);
    // The control-code pane begins as the active one, so arrow keys have a target before any
    // click.
    f.active_pane = f.c0_pane;
    check_menu(frame, f);
    // A missing right pane is a failure only if the geometry asked for one.
    return f.c0_pane && f.left_pane && (!g.three_panes || f.right_pane);
}

} // namespace

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API LRESULT WINAPI WsCSProc(HWND frame, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The handle passed to CreateWindowExA becomes the window's property here, and the window
        // owns the record from now on.
        SetPropA(frame, frame_property, create->lpCreateParams);
        return 0;
    }
    if (message == WM_DESTROY) {
        destroyed(frame);
        return 0;
    }
    LockedFrame f{FrameHandle(frame)};
    // Messages that arrive before WM_CREATE find no record yet and get the default handling.
    if (!f || !f->slot || !f->record) return DefWindowProcA(frame, message, wParam, lParam);
    return handle(frame, message, wParam, lParam, *f);
}

// The map record is kept by pointer, in the frame and in each pane, so it must stay valid as long
// as the window exists. Returns null for a null record and after any failed step, with what was
// acquired so far given back.
extern "C" KBDLAY32_API HWND WINAPI WsCSCreate(LPKEYMAPRECORD record, int sessionIndex, HWND notify,
                                               HWND action, int mode) {
    if (!record) return nullptr;
    WindowSlot* slot = BeginMapperWindow(sessionIndex, notify, action);
    if (!slot) return nullptr;
    const HLOCAL handle = AllocWindowRecord<CharSetFrame>();
    if (!handle) {
        AbandonMapperWindow();
        return nullptr;
    }
    const CellMetrics cells = FamilyCellMetrics(record->family, mapper_state().pc_char_width,
                                                mapper_state().pc_char_height);
    const CharSetGeometry g = FrameGeometry(*record, cells);
    std::string caption;
    {
        LockedFrame f{handle};
        f->record = record;
        f->slot = slot;
        f->mode = mode ? 1 : 0;
        f->right_wanted = record->second_table_wanted;
        f->show_state = 1;
        f->cell_width = cells.width;
        f->c0_cell_width = cells.c0_width;
        f->cell_height = cells.height;
        f->three_panes = g.three_panes;
        f->help_context = help_charset_config;
        caption = caption_of(*f);
    }
    RECT stored{};
    POINT at{default_left, default_top};
    // Only the corner of the saved rectangle is used; the size is always worked out afresh from
    // the fonts and the number of panes.
    if (LoadWindowRect(window_section, stored)) at = {stored.left, stored.top};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (!g.three_panes && mode) style |= WS_MINIMIZEBOX;
    const int height =
        g.window_height + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
    HMENU menu = LoadMenuA(mapper_state().resources, "CHARSETMENU");
    // A place kept from a larger screen, or the default one on a small screen, still shows the
    // whole window: it has no scroll bars.
    const RECT placed = KeptOnScreen(RECT{at.x, at.y, at.x + g.window_width, at.y + height});
    HWND frame =
        CreateWindowExA(0, codepage_class, caption.c_str(), style, placed.left, placed.top,
                        g.window_width, height, nullptr, menu, mapper_state().instance, handle);
    if (!frame) {
        // A menu is destroyed along with the window it belongs to; with no window, it has to be
        // destroyed here, as does the record.
        if (menu) DestroyMenu(menu);
        LocalFree(handle);
        AbandonMapperWindow();
        return nullptr;
    }
    bool complete = false;
    {
        LockedFrame f{handle};
        complete = add_children(frame, *f, g);
        if (complete) {
            f->counted = TRUE;
            GetWindowRect(frame, &f->window_rect);
        }
    }
    if (!complete) {
        // Destroying the frame runs destroyed, which frees the record, so it is not freed here. As
        // counted is still unset, the window count stays untouched and AbandonMapperWindow gives
        // back what BeginMapperWindow began.
        DestroyWindow(frame);
        AbandonMapperWindow();
        return nullptr;
    }
    slot->charset_window = frame;
    CountMapperWindow();
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    SetFocus(frame);
    return frame;
}
