// The mapper's library-wide state: the session slots, the shared fonts and the open-window count
// that decides when the fonts go.
#include "mapper_state.h"
#include "mapper_ids.h"

#include "key_map_model.h"
#include "kvtut32.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <cstring>
#include <utility>

namespace kbdlay32 {
namespace {

// constinit has the state ready before any dynamic initialisation runs, so no start-up order
// matters to callers of mapper_state().
constinit MapperState state;

// A signed decimal resource string; any character other than a leading sign and digits gives 0.
int ResourceNumber(UINT id) {
    // A missing string loads as empty and so counts as 0, which leaves the height, width or weight
    // of a font to GDI's default.
    const std::string text = LoadMapperString(id, 32);
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        // Tested before the multiplication, so value never passes 1,000,009 and cannot overflow.
        // "-12" sets negative, builds 1 and then 12, and returns -12.
        if (value > 100000) return 0; // no font number is anywhere near this
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

MapperState& mapper_state() {
    return state;
}

WindowSlot* GetOrMakeSlot(int session_index) {
    if (session_index < 0 || session_index >= max_sessions) return nullptr;
    const auto index = size_t(session_index);
    // A session's slot is made once and the same pointer is returned until FreeSlots runs.
    if (state.slot_pointers[index]) return state.slot_pointers[index];
    // The zeroed block is the slot's whole initialisation, as no constructor runs: window handles,
    // dragged_entry and opened_from start out as none.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(WindowSlot));
    if (!block) return nullptr;
    auto* slot = static_cast<WindowSlot*>(GlobalLock(block));
    if (!slot) {
        GlobalFree(block);
        return nullptr;
    }
    // The block stays locked for the life of the slot. It is movable memory, so the stored pointer
    // holds only while the lock does.
    state.slots[index] = block;
    state.slot_pointers[index] = slot;
    return slot;
}

void FreeSlots() {
    for (size_t i = 0; i < state.slots.size(); ++i) {
        if (!state.slots[i]) continue;
        // Every slot pointer handed out earlier is invalid after this. Both array entries are
        // cleared so that GetOrMakeSlot allocates afresh.
        GlobalUnlock(state.slots[i]);
        GlobalFree(state.slots[i]);
        state.slots[i] = nullptr;
        state.slot_pointers[i] = nullptr;
    }
}

bool CreateMapperFonts() {
    // The three fonts exist together or not at all: a partial set is deleted and built again, and
    // a failure below leaves none behind.
    if (state.vt_font && state.pc_font && state.control_font) return true;
    DeleteMapperFonts();
    state.vt_font =
        CreateFontA(12, 6, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Host Termora");
    state.pc_font =
        CreateFontA(12, 7, 0, 0, 400, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, "Terminal");
    // 31 characters and the terminator fill the 32 that GDI allows for a face name.
    const std::string face = LoadMapperString(IDS_CONTROL_FACE, 31);
    state.control_font = CreateFontA(
        ResourceNumber(IDS_CONTROL_HEIGHT), ResourceNumber(IDS_CONTROL_WIDTH), 0, 0,
        ResourceNumber(IDS_CONTROL_WEIGHT), 0, 0, 0, DWORD(ResourceNumber(IDS_CONTROL_CHARSET)), 0,
        0, 0, DWORD(ResourceNumber(IDS_CONTROL_PITCH)), face.c_str());
    if (state.vt_font && state.pc_font && state.control_font) return true;
    DeleteMapperFonts();
    return false;
}

void DeleteMapperFonts() {
    for (HFONT* font : {&state.vt_font, &state.pc_font, &state.control_font}) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
}

HFONT FamilyFont(int family) {
    // Every family other than KM_FAMILY_PCANSI gets the VT font.
    return family == KM_FAMILY_PCANSI ? state.pc_font : state.vt_font;
}

WindowSlot* BeginMapperWindow(int session_index, HWND notify_window, HWND action_window) {
    // Success does not count the window. The caller goes on to CountMapperWindow once it has one,
    // or to AbandonMapperWindow if creation fails, so that unused fonts do not stay behind.
    if (!CreateMapperFonts()) return nullptr;
    WindowSlot* slot = GetOrMakeSlot(session_index);
    if (!slot) {
        AbandonMapperWindow();
        return nullptr;
    }
    // Rewritten on each call, so all windows of a session share the handles given last.
    slot->notify_window = notify_window;
    slot->action_window = action_window;
    slot->session_index = session_index;
    // Zero means not yet measured. The size is kept when the fonts are deleted, as pc_font is
    // always made again with the same values.
    if (state.pc_char_width == 0) {
        HDC dc = GetDC(action_window);
        HGDIOBJ old = SelectObject(dc, state.pc_font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        // The old font goes back before the DC is released, since a font still selected into a DC
        // cannot be deleted properly.
        SelectObject(dc, old);
        ReleaseDC(action_window, dc);
        // The fallbacks, 7 and 12, are the width and height that pc_font is created with.
        state.pc_char_width = metrics.tmAveCharWidth > 0 ? int(metrics.tmAveCharWidth) : 7;
        state.pc_char_height = metrics.tmHeight > 0 ? int(metrics.tmHeight) : 12;
    }
    return slot;
}

void CountMapperWindow() {
    ++state.open_windows;
}

void UncountMapperWindow() {
    if (state.open_windows > 0) --state.open_windows;
    // The fonts serve the windows of all sessions, so only the last one to close deletes them.
    // That window must have finished drawing with them by now.
    if (state.open_windows == 0) DeleteMapperFonts();
}

void AbandonMapperWindow() {
    // With other windows open the fonts are still in use, and a failed creation must leave them
    // alone.
    if (state.open_windows == 0) DeleteMapperFonts();
}

std::string LoadMapperString(UINT id, int max_length) {
    // LoadStringA counts the terminator in its buffer size, hence the extra byte; the resize then
    // trims the text to the length loaded. Longer strings are cut at max_length.
    std::string text(size_t(max_length) + 1, '\0');
    int length = LoadStringA(state.resources ? state.resources : state.instance, id, text.data(),
                             max_length + 1);
    text.resize(length > 0 ? size_t(length) : 0);
    return text;
}

void FillNameStore(NameStore& store, const KEYNAMETABLE* names, KEYMAPENTRY entry) {
    // Emptied first, so that an entry which is neither script nor macro does not keep the name of
    // the previous drag or cut.
    store = NameStore{};
    const int kind = KME_KIND(entry);
    if (!names || (kind != KMK_SCRIPT && kind != KMK_MACRO)) return;
    store.length = GetName(const_cast<LPKEYNAMETABLE>(names), KME_VALUE(entry),
                           reinterpret_cast<LPSTR>(store.bytes.data()), int(store.bytes.size()),
                           nullptr, nullptr);
    // A negative result counts as no name, so readers of the store can rely on a length of 0 or
    // more.
    if (store.length < 0) store.length = 0;
}

NameStore& NameStoreById(NameStoreId id) {
    switch (id) {
    case NameStoreId::keyboard_cut:
        return state.keyboard_cut_store;
    case NameStoreId::keypad_cut:
        return state.keypad_cut_store;
    case NameStoreId::drag:
        break;
    }
    // The drag id leaves the switch to arrive here, as would any value outside the enumeration.
    return state.drag_store;
}

} // namespace kbdlay32

// Captions, boxes, window rectangles, help and drop tests shared by every mapper window.
namespace kbdlay32 {

int ShowMapperBox(HWND owner, std::string_view text, std::string_view caption, int session_index,
                  UINT style) {
    const std::string full_caption = SessionCaption(session_index, caption);
    // A string_view need not end in a zero, which MessageBoxA requires, so the text is copied.
    const std::string full_text(text);
    return MessageBoxA(owner, full_text.c_str(), full_caption.c_str(), style);
}

std::string MapperWindowCaption(int mode, int session_index, std::string_view file_path) {
    // The colon covers a path such as "C:a.kmp". For "C:\maps\a.kmp" the cut is at 7, and the
    // Config caption text becomes "Config a.kmp".
    const size_t cut = file_path.find_last_of("\\/:");
    const std::string_view file_name =
        cut == std::string_view::npos ? file_path : file_path.substr(cut + 1);
    std::string text = mode ? "Config " : "Active ";
    text += file_name;
    return SessionCaption(session_index, text);
}

void SaveWindowRect(HWND window, LPCSTR section) {
    // A minimised window reports a position off the screen, which would replace the useful one
    // saved before.
    if (!window || IsIconic(window)) return;
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return;
    LwritewindowsizeKVT(section, int(rect.left), int(rect.top), int(rect.right), int(rect.bottom),
                        0);
}

bool LoadWindowRect(LPCSTR section, RECT& rect) {
    // This preset doubles as the mark for nothing stored: if the call leaves it as it is, the
    // result is false and rect still holds the preset. A stored rectangle with the same four
    // values also reads as none.
    rect = RECT{0, 0, 640, 240};
    LgetwindowsizeKVT(section, &rect, 0);
    return !(rect.left == 0 && rect.top == 0 && rect.right == 640 && rect.bottom == 240);
}

void OpenHelpContext(HWND window, int context) {
    const char* help = state.help_path.data();
    // 495 is the context MenuHelpContext gives for IDM_HELP_CONTENTS, so it opens the contents
    // instead of a topic.
    if (context == 495)
        WinHelpA(window, help, HELP_CONTENTS, 0);
    else
        WinHelpA(window, help, HELP_CONTEXT, ULONG_PTR(context));
}

bool PassMenuKeyToTerminal(HWND window, const WindowSlot& slot, int mode, WPARAM command,
                           LPARAM key) {
    // Alt alone and Alt+Space stay the window's own: its system menu.
    if ((command & 0xFFF0) != SC_KEYMENU || key == 0 || key == ' ') return false;
    // The key is passed on only from an Active window without a menu of its own, and only while
    // the terminal's window still exists.
    if (mode != 0 || GetMenu(window) || !slot.action_window || !IsWindow(slot.action_window))
        return false;
    SendMessageA(slot.action_window, WM_SYSCOMMAND, SC_KEYMENU, key);
    return true;
}

void ShowConfigWindowFailed(HWND owner) {
    MessageBoxA(owner, "Cannot load the config window", "Keyboard Error",
                MB_OK | MB_ICONEXCLAMATION);
}

void OpenCompanion(HWND owner, LPKEYMAPRECORD record, WindowSlot& slot, int command) {
    using Create = HWND(WINAPI*)(LPKEYMAPRECORD, int, HWND, HWND, int);
    // The switch picks the slot's field for the window, the function that makes it and, for the
    // two map windows, the mark of which one opened it.
    HWND* open = nullptr;
    Create create = nullptr;
    BYTE opened_from = 0;
    switch (command) {
    case IDM_CHARACTER_SET:
        open = &slot.charset_window;
        create = WsCSCreate;
        break;
    case IDM_FUNCTION_LIST:
        open = &slot.fnlist_window;
        create = WsFnListCreate;
        break;
    case IDM_KEYPAD:
        open = &slot.keypad_window;
        create = WsKeyPadCreate;
        opened_from = opened_from_keyboard;
        break;
    case IDM_KEYBOARD:
        open = &slot.keyboard_window;
        create = WsKeyCreate;
        opened_from = opened_from_keypad;
        break;
    default:
        return;
    }
    // A companion already open is left as it is, and opened_from keeps its value.
    if (*open) return;
    // Set before the creation so that it already holds while the new window starts up, and taken
    // back if that fails. NoticeUserClose reads it to decide whether a window closes alone.
    if (opened_from) slot.opened_from = opened_from;
    if (create(record, slot.session_index, slot.notify_window, slot.action_window, 1)) return;
    if (opened_from) slot.opened_from = 0;
    ShowConfigWindowFailed(owner);
}

void OpenMapperHelp(HWND window, int command) {
    if (command == IDM_HELP_CONTENTS)
        WinHelpA(window, state.help_path.data(), HELP_CONTENTS, 0);
    else if (command == IDM_HELP_ON_HELP)
        WinHelpA(window, "WINHELP.HLP", HELP_CONTENTS, 0);
}

int MenuHelpContext(int command, int default_context, bool keypad) {
    struct CommandContext {
        int command;
        int context;
    };
    static constexpr CommandContext table[] = {
        {IDM_OPEN, 402},          {IDM_SAVE, 403},
        {IDM_SAVE_AS, 404},       {IDM_EXIT, 405},
        {IDM_CUT, 406},           {IDM_COPY, 407},
        {IDM_EXCHANGE, 408},      {IDM_PASTE, 409},
        {IDM_UNDO, 410},          {IDM_RESTORE_NUMLOCK, 411},
        {IDM_CHARACTER_SET, 415}, {IDM_FUNCTION_LIST, 416},
        {IDM_KEYPAD, 417},        {IDM_HELP_CONTENTS, 495},
        {IDM_HELP_USING_1, 492},  {IDM_HELP_USING_2, 493},
        {IDM_HELP_USING_3, 494},
    };
    // IDM_INTERNATIONAL and IDM_NEW are the same id, 1793, so the window decides: 400 for the
    // keypad, 401 for the keyboard.
    if (command == IDM_INTERNATIONAL) return keypad ? 400 : 401;
    for (const auto& row : table)
        if (row.command == command) return row.context;
    return default_context;
}

HWND DropTarget(const WindowSlot& slot, POINT screen_point, bool keypad_first) {
    // Each coordinate travels in 16 bits. On a monitor left of the primary one, x = -5 becomes
    // 0xFFFB, so the receiver must read the halves as signed.
    const LPARAM point = MAKELPARAM(WORD(screen_point.x), WORD(screen_point.y));
    HWND order[2] = {slot.keyboard_window, slot.keypad_window};
    if (keypad_first) std::swap(order[0], order[1]);
    // The first window to answer 1 wins, so the order matters where the two overlap. FollowOwnDrag
    // asks on every mouse move, and IsWindow skips handles of windows already destroyed.
    for (HWND window : order)
        if (window && IsWindow(window) && SendMessageA(window, KM_HITTEST, 0, point) == 1)
            return window;
    return nullptr;
}

bool DropAccepted(const WindowSlot& slot, POINT screen_point, bool keypad_first) {
    return DropTarget(slot, screen_point, keypad_first) != nullptr;
}

bool DeliverDrop(WindowSlot& slot, POINT screen_point, bool keypad_first) {
    HWND target = DropTarget(slot, screen_point, keypad_first);
    if (!target) {
        // With no taker the entry is dropped here. Otherwise it stays in the slot for the target,
        // whose DropAtPoint binds it through IDM_DROP or clears it.
        slot.dragged_entry = 0;
        return false;
    }
    SetFocus(target);
    SendMessageA(target, KM_DROPAT, 0, MAKELPARAM(WORD(screen_point.x), WORD(screen_point.y)));
    return true;
}

} // namespace kbdlay32
