// What the file operations need of the program shell: its windows and resources, the busy
// state, the progress window it routes dialog messages to, and the display refresh. The shell
// fills these in at start-up; until then they do nothing, which is what the libraries' tests
// run with unless they set their own.
#pragma once

#include "win/user.h"

#include <functional>

namespace zlkfmg32 {

// Display refresh modes, passed through to the shell's refresh.
enum class RefreshMode : int { NewDirectory = 0, Rename = 1, Delete = 2, Copy = 3, View = 4 };

// Which display an operation means.
enum class DisplaySide { Active, Other };

struct OperationHost {
    HWND main_window = nullptr;
    HINSTANCE resources = nullptr;                 // where the operations' dialog templates live
    std::function<void(int state)> set_busy_state; // 1 idle, 2 busy, 3 running
    std::function<int()> busy_state;               // the same, 0 when no shell is bound
    std::function<void(HWND window)> set_progress_window; // nullptr: none
    // Opens a modeless window owned by the main window as the one the message loop hands dialog
    // keys to; nullptr, and nothing opened, while another such window exists.
    std::function<HWND(const char* template_name, DLGPROC procedure)> open_modeless;
    // Makes an open modeless window the one dialog keys go to again (on its activation).
    std::function<void(HWND window)> route_dialog_keys;
    // Frees the display's entries and reads it again; 0 or a negative error.
    std::function<int(DisplaySide side, RefreshMode mode)> refresh_display;
    // Moves the active display to a directory (showing its own messages); 0 or negative.
    std::function<int(const char* directory)> change_display_directory;
    // Selects the entry with exactly this name alone in the active display and reveals it.
    std::function<void(const char* name)> select_entry;
};

OperationHost& operation_host();

} // namespace zlkfmg32
