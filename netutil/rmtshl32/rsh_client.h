// The remote shell client's program parts, shared by its WinMain and its tests: settings, the
// main window with its form and output list, and the request it runs.
#pragma once

#include <string>

#include "code_set_binding.h"
#include "form_client_state.h"
#include "win/user.h"

namespace rsh {

inline constexpr unsigned short shell_port = 514;
// The output list keeps this many lines, as a terminal's scroll-back does: the oldest go.
inline constexpr int kept_list_lines = 10000;

struct Settings {
    std::string log_file = "rsh.log";
    bool to_screen = true;
    bool to_file = false;
    bool append = false;
    bool scroll = false;
    bool to_clipboard = false;
};

struct ClientState : netutil::FormClientState {
    HWND list = nullptr;
    WNDPROC list_proc = nullptr;
    Settings settings;
    std::string startup_user; // the UserName setting, else NAME
    std::string local_user;
    bool running = false;
    // F1 was held in an open menu: the item chosen next shows its help instead of running.
    bool help_from_menu = false;
    // That F1 is still held after the menu closed: its repeats ask for nothing until it is let
    // go or pressed anew.
    bool menu_help_key_held = false;
    // Per command: destinations that stopped taking output.
    bool list_full = false;
    bool clipboard_full = false;
    bool disk_full = false;
    HANDLE log = nullptr;
    std::string clipboard_text;
    int widest = 0;
    // The code-set library and the Character Set item chosen (0 while conversion is off).
    netutil::CodeSetBinding code_sets;
    int code_set_item = 0;
};

ClientState& client();

void read_settings();
HWND create_main_window(HINSTANCE instance, int show);
bool translate_client_message(MSG& msg);
// Execute, as the form's button runs it.
void execute();
void cancel();

// The request's steps (rsh_request.cpp): runs it against the host, writing lines through
// write_output_line and status lines through add_status_line. True when the service took the
// request and ran the command (its status byte was 0), false when nothing ran.
bool run_request(const std::string& host, const std::string& local_user,
                 const std::string& remote_user, const std::string& command);
bool write_output_line(const std::string& line);
void add_status_line(const char* text);
void dispatch_one_message();
// Output lines are kept in the OEM character set the list draws them in; the clipboard's text
// is in the ANSI code page. Replaces the clipboard's content with `oem_text` so converted.
void put_output_on_clipboard(const std::string& oem_text);

// The code-set library (rsh_code_sets.cpp): loaded at start-up with the Character Set menu built
// when it converts; a menu choice aims both contexts at that host code set; the exit step writes
// the chosen name back and frees the library.
void start_code_sets();
bool choose_code_set(UINT command);
void finish_code_sets();

} // namespace rsh
