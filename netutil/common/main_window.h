// The utilities' main windows are alike in their class (arrow cursor, window-coloured background,
// the program's icon), in being overlapped windows at a place the settings remember, and in
// their Help menu.
#pragma once

#include "win/user.h"

#include <optional>

namespace netutil {

struct MainWindowClass {
    const char* name;
    WNDPROC procedure;
    HICON icon;
    int extra_bytes = 0;
};

// Registers the class and makes the window with `caption` at `rect` (screen coordinates, right
// and bottom exclusive); null when it cannot be made.
HWND create_overlapped_main_window(HINSTANCE instance, const MainWindowClass& window_class,
                                   const char* caption, const RECT& rect);

// The two window-size settings of the programs: the one most keep their place in, and the
// other one the remote shell keeps its place in.
enum class SizeSetting { application, other };

// As create_overlapped_main_window, at the place `section` of the window settings holds, else
// of `initial`'s size at the desktop's next default place.
HWND create_main_window_at_saved_place(HINSTANCE instance, const MainWindowClass& window_class,
                                       const char* caption, RECT initial, const char* section,
                                       SizeSetting setting = SizeSetting::application);

// A utility's main window as its program describes it once: its class, the name of its icon in
// the resource module, where it first stands and the settings that keep its place.
struct MainWindowKind {
    const char* class_name;
    WNDPROC procedure;
    const char* icon;
    int extra_bytes;
    RECT initial;
    const char* section;
    SizeSetting setting = SizeSetting::application;
};

// Registers the kind's class and makes its window with `caption` at the place its settings hold,
// else of its first size at the desktop's next default place; null when it cannot be made.
HWND create_main_window_of_kind(HINSTANCE instance, HMODULE resources, const MainWindowKind& kind,
                                const char* caption);

// The end of a main window (its WM_DESTROY): its place goes to its settings and the message loop
// is told to end.
void end_main_window(HWND window, const MainWindowKind& kind);

// The place a window leaves to the settings: its rectangle while it is neither minimised nor
// maximised, none otherwise (the last normal place is kept then).
std::optional<RECT> place_to_remember(HWND window);
// Writes that place, when there is one, to `section` of the programs' window settings.
void remember_window_place(HWND window, const char* section,
                           SizeSetting setting = SizeSetting::application);

// Opens the program's help file, as the suite's help directory holds it, at `topic`; a file
// not there is asked for by its bare name, so that help says it is missing.
void show_help_topic(HWND window, const char* help_file, DWORD topic);

// The Help menu of the finger client, the finger daemon and the remote shell: the program's own
// topic, help on help, and the About box from the resource module.
struct HelpMenu {
    UINT contents; // the command that opens the program's topic
    UINT help_on_help;
    UINT about;
    const char* help_file;
    DWORD topic;
    const char* about_name; // the About box's resource name
};

// Runs `command` when it is one of the menu's; false for any other command.
bool run_help_command(HWND window, HMODULE resources, const HelpMenu& menu, UINT command);

} // namespace netutil
