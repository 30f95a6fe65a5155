// The session record's life and the glue to the keyboard mapper's windows.
#include "term_session.h"

#include "app_state.h"
#include "resource_ids.h"
#include "session_scripts.h"

#include "win/kernel.h"

#include <array>
#include <cstring>

namespace trmvue32 {
namespace {

std::unique_ptr<TermSession>& session_slot() {
    static std::unique_ptr<TermSession> slot;
    return slot;
}

// Frees a block the mapper allocated as locked movable global memory.
void free_locked_block(void* pointer) {
    if (pointer == nullptr) return;
    // Only the locked pointer is kept, so the handle is looked up from it; the block is unlocked
    // before it is freed.
    HGLOBAL handle = GlobalHandle(pointer);
    if (handle == nullptr) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void mapper_error(HWND owner, UINT text) {
    MessageBoxA(owner, ResString(text).c_str(), ResString(IDS_ERROR).c_str(), MB_ICONEXCLAMATION);
}

// The arrow comes back at the end of the scope, so early returns after a failed create restore it
// too.
struct WaitCursor {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
};

// Closes a window only if it was opened from the menu. window refers to the session's own field,
// so the null lands in the record. The flag is not cleared here, because on_key_window_closed
// reads the flags to decide what to reopen. A session must exist.
void close_active(HWND& window, std::uint32_t flag, UINT request, WPARAM mode) {
    TermSession& s = *term_session();
    if ((s.opened_from_menu & flag) != 0 && window != nullptr && IsWindow(window))
        SendMessageA(window, request, mode, 0);
    if ((s.opened_from_menu & flag) != 0) window = nullptr;
}

} // namespace

TermSession* term_session() {
    return session_slot().get();
}

int AllocTermSession(HWND, int instance_number) {
    auto session = std::make_unique<TermSession>();
    session->instance_number = instance_number;
    // names points into the same heap record, which stays where it is when the owning pointer
    // moves into the slot.
    session->key_map_record.names = &session->names;
    session_slot() = std::move(session);
    return 1;
}

// Drops the map pointer and the name table without freeing their blocks, so it belongs before a
// map is loaded.
int InitKeyMapRecord(HWND) {
    TermSession* s = term_session();
    if (s == nullptr) return 0;
    KEYMAPRECORD& r = s->key_map_record;
    r.ctrl_chars_as_keys = 1;
    r.key_map = nullptr;
    s->names = KEYNAMETABLE{};
    r.names = &s->names;
    const std::string folder = GetScriptFolder();
    lstrcpynA(r.script_directory, folder.c_str(), KM_NAME_SIZE);
    // The record's tables point at the session's arrays unless they have already been set to
    // others.
    if (r.host_to_pc_left == nullptr) r.host_to_pc_left = s->host_to_pc_left.data();
    if (r.host_to_pc_right == nullptr) r.host_to_pc_right = s->host_to_pc_right.data();
    return 1;
}

// The mapper's blocks are freed before the record that holds the pointers to them. Windows are not
// closed here, and CloseMapperWindows does nothing without a session, so it has to run earlier.
void FreeTermSession() {
    TermSession* s = term_session();
    if (s == nullptr) return;
    free_locked_block(s->key_map_record.key_map);
    free_locked_block(s->names.records);
    if (s->key_map_record.keypad != nullptr) {
        // The keypad record and its maps belong to the mapper's keypad loading.
        free_locked_block(s->key_map_record.keypad->pad_map);
    }
    session_slot().reset();
}

void CloseMapperWindows() {
    TermSession* s = term_session();
    if (s == nullptr) return;
    for (HWND* window :
         {&s->keyboard_window, &s->keypad_window, &s->function_list_window, &s->charset_window}) {
        // SendMessageA returns after the window has handled the close, so its handler still finds
        // the session and its handle; the flags are cleared after all four.
        if (*window != nullptr && IsWindow(*window)) SendMessageA(*window, WM_CLOSE, 0, 0);
        *window = nullptr;
    }
    s->opened_from_menu = 0;
}

namespace {

void open_key_window(HWND parent, bool config, bool keypad) {
    TermSession& s = *term_session();
    HWND& window = keypad ? s.keypad_window : s.keyboard_window;
    const int mode = config ? 1 : 0;
    // Config mode replaces the windows opened from the menu. The key window of the same kind is
    // closed as well, so a fresh one is normally created below.
    if (config) {
        if (keypad) {
            close_active(s.keyboard_window, kOpenedKeyboard, KM_KEYBOARDCLOSE, 0);
            close_active(s.keypad_window, kOpenedKeypad, KM_KEYPADCLOSE, 1);
        } else {
            close_active(s.keypad_window, kOpenedKeypad, KM_KEYPADCLOSE, 1);
            close_active(s.keyboard_window, kOpenedKeyboard, KM_KEYBOARDCLOSE, 0);
        }
        close_active(s.function_list_window, kOpenedFunctionList, KM_FNLISTCLOSE, 0);
        close_active(s.charset_window, kOpenedCharacterSet, KM_CHARSETCLOSE, 0);
    } else {
        s.opened_from_menu |= keypad ? kOpenedKeypad : kOpenedKeyboard;
    }
    // A live window is switched to the asked mode rather than opened twice.
    if (window != nullptr && IsWindow(window)) {
        PostMessageA(window, keypad ? KM_KEYPADMODE : KM_KEYBOARDMODE, WPARAM(mode), 0);
        if (config) EnableWindow(parent, FALSE);
        return;
    }
    WaitCursor wait;
    window =
        keypad
            ? WsKeyPadCreate(&s.key_map_record, s.instance_number, parent, app().main_window, mode)
            : WsKeyCreate(&s.key_map_record, s.instance_number, parent, app().main_window, mode);
    // Leaving before EnableWindow keeps the parent usable when there is no window whose closing
    // could enable it again.
    if (window == nullptr) {
        mapper_error(parent, keypad ? IDS_KEYPAD_MAP_ERROR : IDS_KEYBOARD_MAP_ERROR);
        return;
    }
    if (config) {
        EnableWindow(parent, FALSE);
        if (!keypad) {
            // Posted messages are handled in order once the message loop runs, so both commands
            // come before the mode change.
            PostMessageA(window, WM_COMMAND, 1804, 0);
            PostMessageA(window, WM_COMMAND, 1803, 0);
        }
        PostMessageA(window, keypad ? KM_KEYPADMODE : KM_KEYBOARDMODE, 1, 0);
    }
}

void open_list_window(HWND parent, int mode, bool charset) {
    TermSession& s = *term_session();
    HWND& window = charset ? s.charset_window : s.function_list_window;
    // Only mode 0 is noted for reopening. Unlike the key windows, a list window never disables its
    // parent.
    if (mode == 0) s.opened_from_menu |= charset ? kOpenedCharacterSet : kOpenedFunctionList;
    if (window != nullptr && IsWindow(window)) {
        PostMessageA(window, charset ? KM_CHARSETMODE : KM_FNLISTMODE, WPARAM(mode), 0);
        return;
    }
    WaitCursor wait;
    window =
        charset
            ? WsCSCreate(&s.key_map_record, s.instance_number, parent, app().main_window, mode)
            : WsFnListCreate(&s.key_map_record, s.instance_number, parent, app().main_window, mode);
    if (window == nullptr) mapper_error(parent, IDS_KEYBOARD_MAP_ERROR);
}

void on_key_window_closed(HWND notify, int mode, bool keypad) {
    TermSession* s = term_session();
    if (s == nullptr) return;
    HWND& window = keypad ? s->keypad_window : s->keyboard_window;
    // A second notice for a window already forgotten changes nothing, neither the flags nor the
    // parent's state.
    if (window == nullptr) return;
    // Mode 0 ends an Active window, so its flag goes and nothing reopens. Any other mode ends
    // Config: with flags 5, the keyboard and function list commands are posted.
    if (mode == 0) {
        s->opened_from_menu &= ~(keypad ? kOpenedKeypad : kOpenedKeyboard);
    } else {
        static constexpr std::pair<std::uint32_t, WPARAM> reopen[] = {
            {kOpenedKeyboard, IDM_KEYBOARD},
            {kOpenedKeypad, IDM_KEYPAD},
            {kOpenedFunctionList, IDM_FUNCTION_LIST},
            {kOpenedCharacterSet, IDM_CHARACTER_SET}};
        for (const auto& [flag, command] : reopen)
            if ((s->opened_from_menu & flag) != 0)
                PostMessageA(app().main_window, WM_COMMAND, command, 0);
        // The parent was disabled while Config was open; it is enabled first because a disabled
        // window cannot take the focus.
        if (notify != nullptr) {
            EnableWindow(notify, TRUE);
            SetFocus(notify);
        }
    }
    // The posted commands run after this, so a reopened window of the same kind finds the field
    // empty and is created anew.
    window = nullptr;
}

} // namespace

void OpenKeyboardWindow(HWND parent, int id) {
    // Just 181 means Config here, and 182 in OpenKeypadWindow; other ids open Active mode.
    if (term_session() != nullptr) open_key_window(parent, id == 181, false);
}

void OpenKeypadWindow(HWND parent, int id) {
    if (term_session() != nullptr) open_key_window(parent, id == 182, true);
}

void OpenFunctionListWindow(HWND parent, int mode) {
    if (term_session() != nullptr) open_list_window(parent, mode, false);
}

void OpenCharacterSetWindow(HWND parent, int mode) {
    if (term_session() != nullptr) open_list_window(parent, mode, true);
}

void OnKeyboardWindowClosed(HWND notify, int mode) {
    on_key_window_closed(notify, mode, false);
}

void OnKeypadWindowClosed(HWND notify, int mode) {
    on_key_window_closed(notify, mode, true);
}

void OnFunctionListClosed() {
    // With the handle already null the flag is left as it is, so a late notice does not cancel a
    // reopening.
    if (TermSession* s = term_session(); s != nullptr && s->function_list_window != nullptr) {
        s->opened_from_menu &= ~kOpenedFunctionList;
        s->function_list_window = nullptr;
    }
}

void OnCharacterSetClosed() {
    if (TermSession* s = term_session(); s != nullptr && s->charset_window != nullptr) {
        s->opened_from_menu &= ~kOpenedCharacterSet;
        s->charset_window = nullptr;
    }
}

// Replaces each live mapper window with a new Active one owned by the main window; windows that
// are not open stay closed.
void RecreateMapperWindows() {
    TermSession* s = term_session();
    if (s == nullptr) return;
    WaitCursor wait;
    HWND main = app().main_window;
    KEYMAPRECORD* r = &s->key_map_record;
    const int n = s->instance_number;
    if (s->keyboard_window != nullptr && IsWindow(s->keyboard_window)) {
        // The close is sent, not posted, so a closing notice from its handler clears the old
        // handle before the new one is stored.
        SendMessageA(s->keyboard_window, KM_KEYBOARDCLOSE, 0, 0);
        s->keyboard_window = WsKeyCreate(r, n, main, main, 0);
    }
    if (s->keypad_window != nullptr && IsWindow(s->keypad_window)) {
        // The keypad's close hands its own map's names back to the record: the map the caller
        // put there (the new family's) would be lost and the old one reopened.
        std::array<char, KM_NAME_SIZE> name{}, directory{}, path{};
        std::memcpy(name.data(), r->pad_file_name, KM_NAME_SIZE);
        std::memcpy(directory.data(), r->pad_file_directory, KM_NAME_SIZE);
        std::memcpy(path.data(), r->pad_file_path, KM_NAME_SIZE);
        SendMessageA(s->keypad_window, KM_KEYPADCLOSE, 1, 0);
        std::memcpy(r->pad_file_name, name.data(), KM_NAME_SIZE);
        std::memcpy(r->pad_file_directory, directory.data(), KM_NAME_SIZE);
        std::memcpy(r->pad_file_path, path.data(), KM_NAME_SIZE);
        s->keypad_window = WsKeyPadCreate(r, n, main, main, 0);
    }
    if (s->charset_window != nullptr && IsWindow(s->charset_window)) {
        SendMessageA(s->charset_window, KM_CHARSETCLOSE, 0, 0);
        s->charset_window = WsCSCreate(r, n, main, main, 0);
    }
    if (s->function_list_window != nullptr && IsWindow(s->function_list_window)) {
        SendMessageA(s->function_list_window, KM_FNLISTCLOSE, 0, 0);
        s->function_list_window = WsFnListCreate(r, n, main, main, 0);
    }
}

} // namespace trmvue32
