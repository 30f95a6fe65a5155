// The terminal program's process-wide state: the instance and its resources, the main, notify
// and Setup windows, the two session profiles with their paths, the command line and the
// session's transport state. One process runs one session, so there is one of each.
#pragma once

#include "session_profile.h"
#include "trmlnk.h"

#include "win/user.h"

#include <initializer_list>
#include <string>

namespace trmvue32 {

class SwitchSessionLink;

struct CommandLineArgs {
    std::string profile;   // the last token that is no option or option value (99 at most)
    std::string host;      // /host (255 at most)
    std::string term_type; // /termtype
    std::string port;      // /port, kept as text
};

struct AppState {
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr;
    bool ctl3d_loaded = false;
    std::string app_class = "trmvue32";
    std::string app_title = "Telnet Termora";
    std::string dde_caption = "Telnet Termora - DDE";
    std::string help_path = "trmvue32.hlp";
    std::string script_help_path = "cuevan32.hlp";

    HWND main_window = nullptr;
    HMENU main_menu = nullptr;
    HWND notify_window = nullptr;
    HWND setup_window = nullptr;
    HWND menu_help_line = nullptr;
    int status_line_height = 0;
    HGLOBAL ime_buffer = nullptr;
    int ime_on_the_spot = 1;
    int instance_number = 0;
    bool exit_on_close = false;
    bool help_mode = false;
    bool code_sets_loaded = false;

    CommandLineArgs args;

    // The profile the session runs with, and the one the Setup window and DDE edit.
    SessionProfile current{};
    SessionProfile working{};
    std::string current_path;
    std::string working_path;
    std::string profile_file_name;
    std::string profile_directory;
    std::string last_opened_path;

    // The session (TermHandle -1 while none exists).
    TermHandle term_handle = -1;
    bool session_open = false;
    int connect_failed = 0;
    HWND connecting_dialog = nullptr;
    bool script_running = false;
    // The script processor last started, watched so that its end clears script_running even
    // when no conversation ends to say so (null and 0 when none is watched).
    HANDLE script_process = nullptr;
    DWORD script_process_id = 0;
    int transmit_count = 0;
    int host_control = 0;
    SwitchSessionLink* link = nullptr;
    // The main window is to go once the received buffer being fed is done.
    bool destroy_pending = false;

    // Printing (read by the feed and the menus).
    int print_area = 1;
    int print_mode = 0;
    int bypass_printer = 0;
};

AppState& app();

// The string of the resource module in one shared 256-byte buffer: a caller that needs two at
// once copies the first.
const char* LoadResString(UINT id);
// A copy of the string (the common case).
std::string ResString(UINT id);
// Replaces each %s, %d of a resource format with the arguments in order (never reads more
// arguments than given, so a translated string with extra conversions cannot run off).
std::string FormatRes(UINT id, std::initializer_list<std::string> arguments);

// Destroys the main window, or, while a received buffer is being fed (a message pump inside
// the feed dispatched the request), as soon as that feed has returned: the emulator the feed
// runs in goes with the window.
void DestroyMainWindow();

// A message box over the main window with the program's title.
int AppMessage(const std::string& text, UINT style, const char* caption = nullptr,
               HWND owner = nullptr);

} // namespace trmvue32
