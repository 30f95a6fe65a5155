// The talk program's parts, shared by its WinMain and its tests: the program-wide values, the
// main window with its control bar and panes, the caller machine and the conversation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_set_binding.h"
#include "talk_control.h"
#include "talk_state.h"

namespace talk {

inline constexpr UINT TKM_ENDANNOUNCE = WM_USER + 1; // 1025
inline constexpr UINT TKM_CALL = WM_USER + 10;       // 1034
inline constexpr UINT TKM_HANGUP = WM_USER + 11;     // 1035
inline constexpr UINT TKM_PEERCLOSED = WM_USER + 14; // 1038
inline constexpr UINT TKM_ACCEPT = WM_USER + 15;     // 1039

inline constexpr char own_erase = 0x08;
inline constexpr size_t user_name_limit = 8;
inline constexpr size_t host_name_limit = 127;

// Results of the caller machine.
inline constexpr int call_failed = -1;
inline constexpr int call_cancelled = 0;
inline constexpr int call_connected = 1;
// Socket results: minus (Winsock error - 10000).
inline constexpr int would_block = -35;
inline constexpr int interrupted = -86;

struct Program {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr;
    bool ctl3d = false;
    uint32_t own_address = 0; // network order, 0 when unknown
    std::string local_host;
    std::string remote_host;
    std::string remote_user;
    HWND window = nullptr;
    HWND control_bar = nullptr;
    HWND input = nullptr;
    HWND response = nullptr;
    HWND call_dialog = nullptr;
    HWND announce_dialog = nullptr;
    HFONT font = nullptr;
    int char_width = 8;
    int line_height = 16;
    int bar_width = 0;
    int bar_height = 0;
    int pane_height = 0;
    HACCEL main_accelerators = nullptr;
    HACCEL bar_accelerators = nullptr;
    bool help_opened = false;
    // A part that could not start said why in a box of its own.
    bool start_failure_told = false;
    int timers[3] = {0, 0, 0}; // receive poll, ring, 2-second step

    // The control socket and its name, the ctl_addr of every outgoing message.
    SOCKET control = INVALID_SOCKET;
    WireAddress control_address;
    // Where an accepted invitation's caller waits.
    WireAddress invitation_address;

    // The call in progress.
    bool cancelled = false;
    bool resolving = false;
    int accept_counter = 0;
    int answer_counter = 0;
    uint32_t call_id = 0;
    uint32_t remote_id = 0;
    std::vector<uint32_t> daemon_addresses; // network order
    size_t daemon_index = 0;

    // The peer's edit characters: erase, kill, word erase (0: none).
    char peer_edit[3] = {own_erase, 0, 0};
    // Received bytes not yet shown.
    std::vector<uint8_t> pending;
    size_t pending_at = 0;

    // The code-set library and the Character Set item chosen (0 while conversion is off).
    netutil::CodeSetBinding code_sets;
    UINT code_set_item = 0;
};

Program& program();

// The code-set library (talk_code_sets.cpp): loaded at start-up, the Options menu with its
// Character Set popup added to the window's menu when it converts, a choice aims both contexts
// at that host code set, and the exit step keeps the choice and frees the library.
void load_code_sets();
void add_code_set_menu(HWND window);
bool choose_code_set(UINT command);
void finish_code_sets();
// With conversion on the panes hold the Windows code set's text (Windows Latin 1) and draw it in
// a font of that character set, while the clipboard's text is in the ANSI code page: text
// crossing between them is converted; with conversion off it crosses unchanged.
HFONT create_converted_text_font();
std::string pane_text_for_clipboard(std::string_view text);
std::string clipboard_text_for_panes(std::string_view text);

// Start-up up to the shown window (false: the program ends; messages already shown), the
// message loop's filter, and the exit steps after the loop.
bool start_program(HINSTANCE instance, const char* command_line, int show);
bool translate_talk_message(MSG& msg);
void finish_program();

HWND create_main_window(HINSTANCE instance);
void show_error(const char* text);
void show_information(const char* text);
// The control bar's modes.
void bar_idle();
void bar_ringing();
void bar_conversation();

// The control socket (a socket error's negative code on failure).
int open_control_socket();
void close_control_socket();
// The caller machine: 1 connected, 0 cancelled, -1 failed.
int run_call(bool answering, const WireAddress* target);
// Hang-up: closes the conversation socket.
void close_conversation();

// The conversation's data path.
void subclass_panes();
int receive_round(); // negative: the peer is gone
void paste_clipboard();
void forget_pending();

} // namespace talk
