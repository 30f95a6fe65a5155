// The session record: the session's key map record (filled by the keyboard mapper from the map
// files), the four mapper windows, and the terminal's own keyboard state.
#pragma once

#include "kbdlay32.h"

#include "win/user.h"

#include <array>
#include <cstdint>
#include <memory>

namespace trmvue32 {

// KeyState bits.
inline constexpr std::uint32_t kKeyShift = 0x100;
inline constexpr std::uint32_t kKeyAlt = 0x200;
inline constexpr std::uint32_t kKeyAltGr = 0x400;
inline constexpr std::uint32_t kKeyCtrl = 0x8000;
inline constexpr std::uint32_t kKeyNumLock = 0x10000;
inline constexpr std::uint32_t kKeyCapsLock = 0x20000;
inline constexpr std::uint32_t kKeySynchronised = 0x1000000;

// Opened-from-menu flags of the mapper windows.
inline constexpr std::uint32_t kOpenedKeyboard = 1;
inline constexpr std::uint32_t kOpenedKeypad = 2;
inline constexpr std::uint32_t kOpenedFunctionList = 4;
inline constexpr std::uint32_t kOpenedCharacterSet = 8;

struct TermSession {
    HWND keyboard_window = nullptr;
    HWND keypad_window = nullptr;
    HWND charset_window = nullptr;
    HWND function_list_window = nullptr;
    bool lock_lights = false;
    std::uint32_t key_state = 0;
    int instance_number = 0;
    KEYMAPRECORD key_map_record{};
    KEYNAMETABLE names{};
    std::array<BYTE, 128> host_to_pc_left{};
    std::array<BYTE, 128> host_to_pc_right{};
    std::uint32_t opened_from_menu = 0;
    bool minimised = false;
};

// Null before AllocTermSession and after FreeTermSession.
TermSession* term_session();
int AllocTermSession(HWND main_window, int instance_number);
int InitKeyMapRecord(HWND owner);
void FreeTermSession();

// The mapper windows (Active mode from the Utilities menu; ids 181 and 182 ask for Config).
void OpenKeyboardWindow(HWND parent, int id);
void OpenKeypadWindow(HWND parent, int id);
void OpenFunctionListWindow(HWND parent, int mode);
void OpenCharacterSetWindow(HWND parent, int mode);
void OnKeyboardWindowClosed(HWND notify, int mode);
void OnKeypadWindowClosed(HWND notify, int mode);
void OnFunctionListClosed();
void OnCharacterSetClosed();
void RecreateMapperWindows();
// Closes the four windows (WM_CLOSE) and forgets them and their flags.
void CloseMapperWindows();

} // namespace trmvue32
