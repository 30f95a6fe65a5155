// The mapper's library-wide state (one copy per process) and the helpers every mapper window
// shares: the session slots, the fonts, the cursors, captions, message boxes, saved window
// rectangles and help.
#pragma once

#include "kbdlay32.h"
#include "win/gdi.h"
#include "win/user.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kbdlay32 {

inline constexpr int max_sessions = 32;

// What the windows of one session share. Allocated by the first window of a session index and
// kept until the library is unloaded.
struct WindowSlot {
    HWND notify_window;   // receives the close notices; the latest creation's
    HWND action_window;   // receives KM_DOKEY; the latest creation's
    HWND keyboard_window; // 0 while closed
    HWND fnlist_window;
    HWND charset_window;
    HWND keypad_window;
    int session_index;
    BYTE opened_from; // opened_from_keyboard / opened_from_keypad / 0
    BYTE spare;
    KEYMAPENTRY dragged_entry; // what is being dragged between mapper windows, 0 when none
};

inline constexpr BYTE opened_from_keyboard = 10; // the keypad came from the keyboard's Display menu
inline constexpr BYTE opened_from_keypad = 11;   // the keyboard came from the keypad's Display menu

// The bytes of a script path or macro while its entry travels between keys and windows.
struct NameStore {
    std::array<BYTE, KN_DATA_SIZE> bytes{};
    int length = 0;
};
enum class NameStoreId { keyboard_cut = 1, drag = 2, keypad_cut = 3 };

// Trivially destructible: the library's detach may run from the module's destructor.
struct MapperState {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr; // the language library, or the library itself
    std::array<HGLOBAL, max_sessions> slots{};
    std::array<WindowSlot*, max_sessions> slot_pointers{}; // each slot stays locked while held
    int attach_count = 0;
    int open_windows = 0;
    HFONT vt_font = nullptr;
    HFONT pc_font = nullptr;
    HFONT control_font = nullptr;
    int pc_char_width = 0;  // the PC font's average character width, measured once
    int pc_char_height = 0; // and its height
    HCURSOR arrow_cursor = nullptr;
    HCURSOR stop_cursor = nullptr;
    HCURSOR copy_cursor = nullptr;
    HCURSOR wait_cursor = nullptr;
    std::array<char, MAX_PATH> help_path{};
    NameStore keyboard_cut_store;
    NameStore drag_store;
    NameStore keypad_cut_store;
};

MapperState& mapper_state();

inline constexpr std::string_view class_prefix = "QVKey";
inline constexpr const char* keyboard_class = "QVKeyKeyboard";
inline constexpr const char* keyboard_client_class = "QVKeyClient";
inline constexpr const char* keypad_class = "QVKeyKeypad";
inline constexpr const char* keypad_client_class = "QVKeyPadClient";
inline constexpr const char* fnlist_class = "QVKeyFnList";
inline constexpr const char* codepage_class = "QVKeyCodePage";
inline constexpr const char* c0cs_class = "QVKeyC0CS";
inline constexpr const char* leftcs_class = "QVKeyLEFTCS";
inline constexpr const char* rightcs_class = "QVKeyRIGHTCS";

// Library start and end (DllMain's first attach and WEP); the start fails when a class cannot
// be registered.
bool StartMapperLibrary(HINSTANCE instance);
void EndMapperLibrary();

// The slot of a session index 0..31, made (zero-filled) on first use; null when out of memory or
// the index is out of range.
WindowSlot* GetOrMakeSlot(int session_index);
// Unlocks and frees every slot (WEP).
void FreeSlots();

// The start every Ws*Create shares: fonts (made when there are none), the slot with the notify
// and action windows and the session index stored, and the PC font measured the first time.
// Null when the fonts or the slot cannot be made.
WindowSlot* BeginMapperWindow(int session_index, HWND notify_window, HWND action_window);
// A creation succeeded: one more open mapper window.
void CountMapperWindow();
// A counted window is gone: the last one deletes the fonts.
void UncountMapperWindow();
// A creation failed after BeginMapperWindow: the fonts go when no window is open.
void AbandonMapperWindow();

bool CreateMapperFonts();
void DeleteMapperFonts();
// The font of a family's labels (VT font or PC font).
HFONT FamilyFont(int family);

// A string of the resource module ("" when missing).
std::string LoadMapperString(UINT id, int max_length = 255);

// A box with the session number before the caption, the icon chosen (MB_ICON*).
int ShowMapperBox(HWND owner, std::string_view text, std::string_view caption, int session_index,
                  UINT style);

// "(01) - Active KEYS.KQV": session prefix, mode word and the path's file name.
std::string MapperWindowCaption(int mode, int session_index, std::string_view file_path);

// Window rectangles in the local settings file.
void SaveWindowRect(HWND window, LPCSTR section);
bool LoadWindowRect(LPCSTR section, RECT& rect);

// The Display menu's Character Set, Function List, Keypad and Keyboard: opens that companion
// window of the slot in Config mode unless it is open already (a keypad or keyboard opened so
// is marked as opened from the other); a window that cannot be made is reported over owner.
void OpenCompanion(HWND owner, LPKEYMAPRECORD record, WindowSlot& slot, int command);
// The box shown when a config window cannot be made.
void ShowConfigWindowFailed(HWND owner);

// Help: 1807 the contents of the help file, 1811 the contents of the help-on-help file.
void OpenMapperHelp(HWND window, int command);
// Help at a context; 495 opens the contents.
void OpenHelpContext(HWND window, int context);
// The help context of a menu command, or default_context for commands without their own.
int MenuHelpContext(int command, int default_context, bool keypad);

// WM_SYSCOMMAND over a mapper window: Alt and a letter in an Active window without a menu bar,
// which types into the terminal, opens the menu of the terminal (the action window) in place of
// the beep a window without menus gives. True when the message went there.
bool PassMenuKeyToTerminal(HWND window, const WindowSlot& slot, int mode, WPARAM command,
                           LPARAM key);

// The cursor shown over a point during a drag and whether a mapper window there accepts it.
bool DropAccepted(const WindowSlot& slot, POINT screen_point, bool keypad_first);
// The window that accepts a drop at the point (keyboard or keypad, in the order given), or 0.
HWND DropTarget(const WindowSlot& slot, POINT screen_point, bool keypad_first);

// The point a message carries in lParam (x low 16 bits, y high, both signed).
inline POINT LParamPoint(LPARAM lParam) {
    return POINT{LONG(SHORT(LOWORD(lParam))), LONG(SHORT(HIWORD(lParam)))};
}
// The pointer's position of a mouse message, in screen coordinates.
inline POINT ScreenPoint(HWND window, LPARAM lParam) {
    POINT point = LParamPoint(lParam);
    ClientToScreen(window, &point);
    return point;
}

// Sent by a window whose drag ends over a keyboard or keypad window that accepted the point
// (KM_HITTEST 1): lParam the screen point (x low 16 bits, y high). The target makes the key or
// cell there its focused one and binds the slot's dragged entry to it (command 1816).
inline constexpr UINT KM_DROPAT = WM_USER + 0x140;
// Ends a drag at a screen point: asks the keyboard and keypad windows (in the order given),
// focuses the one that accepts and has it bind the dragged entry. false when none accepted;
// the slot's dragged entry is then cleared.
bool DeliverDrop(WindowSlot& slot, POINT screen_point, bool keypad_first);

// Fills a name store with the name of a script or macro entry (GetName of its record); empties
// it for any other entry.
void FillNameStore(NameStore& store, const KEYNAMETABLE* names, KEYMAPENTRY entry);
NameStore& NameStoreById(NameStoreId id);

// The part of a keyboard or keypad window's state that the new-map dialogs and the keypad loader
// reach: the dialogs get a pointer to it as their parameter.
struct MapWindowCommon {
    HWND window = nullptr;
    WindowSlot* slot = nullptr;
    LPKEYMAPRECORD record = nullptr;
    LPKEYPADRECORD keypad = nullptr; // keypad windows only
    int mode = 0;                    // 0 Active, 1 Config
};

} // namespace kbdlay32
