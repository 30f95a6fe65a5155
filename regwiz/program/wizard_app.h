// The REGWIZ program's state and its start: the command line, the data, program and base
// directories, the sequence file's [Defaults], the wizard INI file, the outside libraries,
// and the main window that runs the screens and chains from one sequence to the next.
#pragma once

#include "bindings/archive_binding.h"
#include "bindings/comms_binding.h"
#include "files/screen_fields.h"
#include "screens/screen_loop.h"
#include "tab_library.h"
#include "files/wizard_startup.h"

#include "win/gdi.h"
#include "win/user.h"

#include <memory>
#include <string>
#include <vector>

namespace regwiz {

inline constexpr UINT WZ_STARTUP = 2023;
inline constexpr UINT WZ_RUNSCREENS = 1335;
// Posted by a second wizard started on the same desktop: the running one comes forward.
inline constexpr UINT WZ_COMEFORWARD = 2024;
inline constexpr const char* main_class = "App:REGWIZ";
inline constexpr const char* main_title = "Marlowen REGWIZ";
// Chained sequences that may pass without a screen before the chain is taken as endless.
inline constexpr int max_chains_without_screens = 20;

class TabScreen;

struct Wizard {
    HINSTANCE instance = nullptr;
    std::string command_line;
    std::vector<std::string> arguments;
    std::string sequence_name = "REGISTER.SEQ";
    std::string screen_name; // with -s
    bool single_screen = false;
    bool tabbed = false;
    SequenceState state;
    std::string wallpaper;
    bool wallpaper_flag = false;
    HBITMAP wallpaper_bitmap = nullptr;
    HPALETTE wallpaper_palette = nullptr;
    int wallpaper_columns = 0, wallpaper_rows = 0;
    HWND main = nullptr;
    TabLibrary tabs;
    HWND tab_control = nullptr;
    std::unique_ptr<TabScreen> tab_screen;
    std::unique_ptr<MrlwnComms> comms;
    std::unique_ptr<KompakArchives> archives;
    AutomaticIds ids;
    // Sequences in a row that chained on without showing a screen.
    int chains_without_screens = 0;

    HWND tab_dialog() const;
};

Wizard& wizard();

// The text after the program name split into words; a double-quoted part is one word.
std::vector<std::string> split_arguments(const std::string& command_line);

// Start-up, run at the start and at every chaining: false when it failed (its message
// was shown).
bool run_startup(Wizard& w);

// The whole program after the layer's main: WinMain's result.
int run_wizard(HINSTANCE instance, const std::string& command_line);

} // namespace regwiz
