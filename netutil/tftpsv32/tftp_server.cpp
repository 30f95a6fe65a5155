// TFTPSV32: one copy serves one transfer. It waits for the first request on the listening
// port, hands the port on to a fresh copy of itself, serves the transfer from a socket of its
// own and ends, appending its session to the log file.
#include "listening_socket.h"
#include "privilege_drop.h"
#include "server_options.h"
#include "serving_slots.h"
#include "session_log.h"
#include "socket_error_words.h"
#include "transfer_session.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* caption = "Serving TFTP";
constexpr const char* window_class = "KVTTFTPD";
constexpr UINT_PTR timer_id = 275;
// A request arrived on the listening socket: wakes the listening wait at once instead of at
// the next tick.
constexpr UINT WM_REQUEST_WAITING = WM_USER + 1;
// A packet waits on the session socket.
constexpr UINT WM_PACKET_WAITING = WM_USER + 2;
constexpr const char* settings_section = "TFTP Server";

struct ServerState {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr;
    HWND window = nullptr;
    bool stop_requested = false;
    bool tick_seen = false;
    bool packet_waiting = false;
    unsigned ticks = 0;
    std::string command_line;
    tftp::ServerOptions options;
    tftp::SessionLog log;
    SOCKET listening = INVALID_SOCKET;
    tftp::ServingSlot slot;
    tftp::PeerClaim peer_claim;
    // What the window shows: the copy's state, and for a transfer the bytes moved so far (the
    // window is repainted for them at a tick, not at every block).
    std::string state_text;
    // Why every request is refused, shown under the state while it holds.
    std::string refusal;
    uint64_t bytes_moved = 0;
    uint64_t bytes_shown = 0;
};

ServerState& server() {
    static ServerState state;
    return state;
}

void message(const char* text) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONSTOP);
}

void show_state(ServerState& state, std::string text) {
    state.state_text = std::move(text);
    state.bytes_shown = state.bytes_moved;
    if (state.window) InvalidateRect(state.window, nullptr, TRUE);
}

void paint(ServerState& state, HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    TextOutA(dc, 8, 8, state.state_text.data(), int(state.state_text.size()));
    if (state.bytes_shown > 0) {
        const std::string moved = std::to_string(state.bytes_shown) + " bytes so far";
        TextOutA(dc, 8, 8 + line, moved.data(), int(moved.size()));
    }
    if (!state.refusal.empty()) {
        RECT client{};
        GetClientRect(window, &client);
        RECT below{8, 8 + 2 * line, std::max<LONG>(9, client.right - 8), client.bottom};
        DrawTextA(dc, state.refusal.data(), int(state.refusal.size()), &below, DT_WORDBREAK);
    }
    SelectObject(dc, old_font);
    EndPaint(window, &ps);
}

} // namespace

extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    ServerState& state = server();
    switch (msg) {
    case WM_CLOSE:
        state.stop_requested = true;
        return 0;
    case WM_QUERYOPEN:
        MessageBeep(0);
        return FALSE;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_TIMER:
        state.tick_seen = true;
        ++state.ticks;
        if (state.bytes_moved != state.bytes_shown) {
            state.bytes_shown = state.bytes_moved;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case WM_PAINT:
        paint(state, window);
        return 0;
    case WM_REQUEST_WAITING:
        state.tick_seen = true;
        return 0;
    case WM_PACKET_WAITING:
        state.packet_waiting = true;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace {

bool create_window(ServerState& state) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = state.instance;
    wc.hIcon = LoadIconA(state.resources, "SERVER");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class;
    if (!RegisterClassA(&wc)) {
        message("Unable to initialize application");
        return false;
    }
    state.window = CreateWindowExA(0, window_class, caption, WS_CAPTION | WS_SYSMENU | WS_MINIMIZE,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   nullptr, nullptr, state.instance, nullptr);
    if (!state.window) {
        message("Unable to initialize instance");
        return false;
    }
    ShowWindow(state.window, SW_SHOWMINNOACTIVE);
    if (!SetTimer(state.window, timer_id, 1000, nullptr)) {
        message("Unable to obtain timer!");
        return false;
    }
    return true;
}

bool open_listening_socket(ServerState& state) {
    state.listening = tftp::take_inherited_listening_socket(state.options.port);
    if (state.listening != INVALID_SOCKET) return true;
    state.listening = socket(AF_INET, SOCK_DGRAM, 0);
    if (state.listening == INVALID_SOCKET) {
        message("Unable to obtain socket!");
        return false;
    }
    // No address reuse: on a datagram port it would let this copy listen beside another server
    // already there, each taking some of the requests.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(u_short(state.options.port));
    if (bind(state.listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        SOCKET_ERROR) {
        const int error = WSAGetLastError();
        const std::string why = error == WSAEADDRINUSE
                                    ? "Port " + std::to_string(state.options.port) +
                                          " is in use: another server listens on it."
                                    : netutil::socket_error_words(error);
        state.log.line("Unable to bind socket! %s", why.c_str());
        state.log.finish();
        // One failure, one box: it says why, and nothing follows it.
        message(("Unable to bind socket!\n" + why).c_str());
        closesocket(state.listening);
        state.listening = INVALID_SOCKET;
        return false;
    }
    return true;
}

// Pumps messages until the next timer tick (or a stop request).
void wait_for_tick(ServerState& state) {
    state.tick_seen = false;
    MSG msg;
    while (!state.tick_seen && !state.stop_requested && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool datagram_waiting(SOCKET s) {
    fd_set readable{};
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval now{0, 0};
    return select(0, &readable, nullptr, nullptr, &now) > 0;
}

// The successor is started before this copy makes its window, when it has none yet: the window
// is most of a copy's start, and in a crowd the next request waits for the successor.
void hand_port_on(ServerState& state) {
    const std::string line = state.command_line.empty() ? std::string("tftpsv32.exe")
                                                        : "tftpsv32.exe " + state.command_line;
    if (tftp::start_successor(state.listening, line)) {
        closesocket(state.listening);
        state.listening = INVALID_SOCKET;
    }
    // A copy that could not start one listens again after the transfer. Without a window the
    // session's first wait would fail.
    if (!state.window) create_window(state);
}

// The log file: the one "l" names, else XSYSLOG.DAT in the user's first writeable configuration
// directory (never the served directory, where any client could fetch it); none when there is
// no such directory.
std::string log_file_path(const tftp::ServerOptions& options) {
    if (!options.log_file.empty()) return options.log_file;
    EnsureSettingsKVT();
    char directory[MAX_PATH] = "";
    if (GetFirstWriteablePathKVT("KVT_CFG", directory, sizeof directory) <= 0 || !directory[0])
        return {};
    std::string path = directory;
    if (path.back() != '\\') path += '\\';
    return path + tftp::default_log_file;
}

// The user a copy started as root serves as.
std::string serving_user() {
    char user[64] = "";
    GetIniStringKVT(settings_section, "User", "nobody", user, sizeof user);
    return user;
}

// Serves one datagram waiting on the listening socket; whether the copy still listens.
bool serve_datagram(ServerState& state) {
    const std::string user = serving_user();
    const int max_sessions =
        GetIniIntKVT(settings_section, "MaxSessions", int(tftp::default_max_sessions));
    tftp::ServedDirectory directory;
    tftp::SessionHost host{
        state.log,
        directory,
        GetIniIntKVT(settings_section, "AllowOverwrite", 0) == 1,
        state.stop_requested,
        state.ticks,
        state.window,
        WM_PACKET_WAITING,
        state.packet_waiting,
        state.refusal,
        [&state](const sockaddr_in& peer) {
            return state.peer_claim.take(ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port));
        },
        [&state, max_sessions] {
            return state.slot.take(unsigned(max_sessions < 1 ? 1 : max_sessions));
        },
        [&state] { hand_port_on(state); },
        [&state, user] {
            if (tftp::drop_root(user)) return true;
            state.refusal = "Unable to serve as [TFTP Server] User=" + user +
                            ": this copy could not become that user.";
            state.log.line("%s", state.refusal.c_str());
            return false;
        },
        [&state](const std::string& text) { show_state(state, text); },
        state.bytes_moved};
    state.log.line(" ================ Client Session Started ================");
    const tftp::SessionOutcome outcome = tftp::run_session(host, state.listening);
    state.log.line(" ================ Client Session Ended ================");
    // A copy that served still holds the port when no successor could be started: it is a
    // listener again, not a serving copy.
    state.peer_claim.release();
    state.slot.release();
    return outcome != tftp::SessionOutcome::Failed && state.listening != INVALID_SOCKET;
}

// A copy started in a crowd finds a request waiting as it starts: it takes the request and
// hands the port on before it makes its window. A copy that has to wait makes it first.
void listen_and_serve(ServerState& state) {
    for (bool listening = true; listening && !state.stop_requested;) {
        state.bytes_moved = 0;
        state.refusal = tftp::serving_user_refusal(serving_user());
        show_state(state, "Listening for requests on port " + std::to_string(state.options.port));
        if (!datagram_waiting(state.listening)) {
            if (!state.window && !create_window(state)) break;
            WSAAsyncSelect(state.listening, state.window, WM_REQUEST_WAITING, FD_READ);
            while (!state.stop_requested && !datagram_waiting(state.listening))
                wait_for_tick(state);
            WSAAsyncSelect(state.listening, state.window, 0, 0);
        }
        if (state.stop_requested) break;
        listening = serve_datagram(state);
        // A refused datagram's lines reach the log now, not when the copy ends at last.
        if (listening) state.log.append_session();
    }
    if (state.window) KillTimer(state.window, timer_id);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_tail, int) {
    ServerState& state = server();
    state.instance = instance;
    state.resources = GetResourcesKVT("TFSTXT32.DLL", instance);
    if (!WinSockStartup()) {
        message("No TCP/IP transport detected!");
        FreeResourcesKVT(instance, state.resources);
        return 0;
    }
    state.command_line = command_tail ? command_tail : "";
    state.options = tftp::parse_options(state.command_line);
    if (state.options.logging) {
        const std::string log_file = log_file_path(state.options);
        if (!log_file.empty())
            state.log.start(log_file, state.options.debug, state.options.verbose);
    }
    if (open_listening_socket(state)) {
        // What a serving copy killed part way through a put left is cleared as the server
        // starts (each copy holds its own until it ends).
        tftp::ServedDirectory().remove_abandoned_puts();
        listen_and_serve(state);
        state.log.finish();
        if (state.listening != INVALID_SOCKET) closesocket(state.listening);
    }
    if (state.window) DestroyWindow(state.window);
    WSACleanup();
    FreeResourcesKVT(instance, state.resources);
    return 0;
}
