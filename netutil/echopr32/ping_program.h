// The ping program's parts, shared by its WinMain and its tests: the dialog window, the way it
// pings (raw ICMP or the platform's ICMP library on a worker thread), and the look-ups.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "win/icmp.h"
#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace ping {

enum class Method { Raw, Library, None };

// Result codes are the ids of their texts.
enum Result : int {
    Running = 0,
    CancelledResolve = 515,
    Responded = 527,
    NoResponse = 528,
    CancelledPing = 529,
    Unknown = 530,
    RespondedIn = 539,
    UnreachableNet = 600,
    UnreachableHost = 601,
    UnreachablePort = 602,
    TimedOut = 603,
    // The ping could not be sent or its answer not read (the message box says why).
    Failed = 604,
};

// Why Ping is off, when no method could be had: the status line says it while idle.
enum class Unavailable { No, Privilege, NoLibrary };

inline constexpr UINT WM_NAME_LOOKUP = 903;
inline constexpr UINT WM_ADDRESS_LOOKUP = 904;
inline constexpr UINT_PTR ping_timer = 275;

using IcmpCreateFileProc = HANDLE(WINAPI*)();
using IcmpCloseHandleProc = BOOL(WINAPI*)(HANDLE);
using IcmpSendEchoProc = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION,
                                        LPVOID, DWORD, DWORD);

struct PingState {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr;
    bool ctl3d = false;
    HWND window = nullptr;
    HACCEL accelerators = nullptr;
    Method method = Method::None;
    Unavailable unavailable = Unavailable::No;
    bool last_was_ping = false;
    // F1 held in the open system menu has asked for the help (once per menu).
    bool help_from_menu = false;
    bool running = false;
    int widest = 0;

    // The running ping.
    std::atomic<int> result{Running};
    SOCKET raw = INVALID_SOCKET;
    sockaddr_in target{};
    int sent = 0;
    bool awaiting_reply = false;
    std::atomic<uint32_t> round_trip{0};
    std::atomic<uint32_t> reply_address{0};

    // The ICMP library and its worker: one request slot handed over through the semaphore.
    HMODULE icmp_module = nullptr;
    IcmpCreateFileProc icmp_create = nullptr;
    IcmpCloseHandleProc icmp_close = nullptr;
    IcmpSendEchoProc icmp_send = nullptr;
    HANDLE icmp_handle = nullptr;
    HANDLE semaphore = nullptr;
    std::thread worker;
    std::atomic<bool> worker_exit{false};
    std::atomic<int> busy{0};
    std::atomic<bool> slot_full{false};
    std::atomic<uint32_t> slot_target{0};

    // The running look-up.
    HANDLE lookup = nullptr;
    bool lookup_done = false;
    bool lookup_ok = false;
    bool resolve_cancelled = false;
    // Aligned for the host entry the look-up writes at its start.
    alignas(alignof(void*)) char host_entry[1024] = {};
};

PingState& state();

// Decides the ping method once: raw ICMP when a raw socket can be had, else the library (which
// takes the system's unprivileged ICMP sockets where it allows them); with neither, why not.
void choose_method();
// The ICMP library and its worker thread, as chosen when raw ICMP is not allowed.
bool start_library_method();
void stop_worker();
// Asks the window for its layout (ping_layout.cpp lays it out).
inline constexpr UINT WM_PING_LAYOUT = 701;
// The window class `Zerirudi` the dialog is made in; false when it cannot be registered.
bool register_ping_class(HINSTANCE instance);
HWND create_ping_window(HINSTANCE instance, int show);
// The layout (ping_layout.cpp): measured from the dialog as its template made it, applied at
// each restore, maximise and resize, and the track limits it sets.
void measure_layout(HWND dialog);
void lay_out(HWND dialog);
void limit_tracking(MINMAXINFO& info);
void apply_command_line(const char* command_line);
bool translate_ping_message(MSG& msg);
// Ping (true) or Resolve (false) the host in the field, as the buttons do.
void run_action(bool do_ping);

// Pings one address with the method chosen; the result code.
int ping_address(uint32_t address_network_order);
void cancel_running();
// Looks the text up (by name, or in reverse for a dotted address); false when it failed or
// was cancelled.
bool look_up(const std::string& host, bool reverse, uint32_t address);
// The WM_TIMER step of a raw ping.
void raw_ping_tick();

const char* text(int id);
// What the status line shows while no ping or look-up runs.
const char* idle_status();
void pump_waiting_messages();
void set_progress_line(int round);
void remove_progress_line();

} // namespace ping
