// A timed end-to-end run of the terminal program: 50 MB of text (lines of words, some in
// colour, as a directory listing looks) sent by a host through a telnet session to the
// headless terminal with painting on, from the connect to the last line on the screen.
// A third argument "plain" leaves the colours out; "lines", "sgr", "addressed" or "redraw"
// send one of the screen-sized streams instead (scrolling lines, words in their own colours,
// cursor-addressed words, whole-screen redraws), and a fourth, "132x50", sizes the session
// and the stream (80x24 by default).
// The host is either a scripted one writing to the socket directly (the terminal's limit) or
// the system's telnetd running cat (the real server's limit). Usage:
//   trmvue32_session_throughput [scripted|telnetd] [megabytes] [kind] [80x24|132x50]
// With TRMVUE32_BENCH_X11 set the terminal shows on the X display that DISPLAY names (on a
// platform screen of 1920x1200, or TRMVUE32_BENCH_SCREEN=WIDTHxHEIGHT); with
// TRMVUE32_BENCH_DUMP=FILE the stream is only written to FILE, for other terminals to take.
// With TRMVUE32_BENCH_SERVE=FILE the program is only the scripted host, for other terminals'
// telnet clients: it listens on loopback, writes its port to FILE and sends the stream to each
// connection; it ends when it is killed or after two idle minutes.
#include "bench_root.h"
#include "bench_screen_streams.h"
#include "bench_stream.h"
#include "scripted_sender.h"
#include "telnet_host.h"

#include "app_state.h"
#include "emu_facade.h"
#include "screen_model.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"

#include "root.h"
#include "testing/private_root.h"
#include "testing/test_ports.h"
#include "win/kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <poll.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace trmvue32;
using Clock = std::chrono::steady_clock;

bool g_colour = true;

// When the scripted host took the connection: the run's start. The terminal's timer sees the
// session open only at its next tick, by which time a short stream can be all on the screen.
std::atomic<Clock::rep> g_connected{0};

// A host that accepts one connection and writes the text, reading (and dropping) whatever the
// terminal sends meanwhile.
void scripted_host(int listener, const std::string* text) {
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    g_connected = Clock::now().time_since_epoch().count();
    trmvue32_test::send_text_and_close(c, *text, [] {});
}

Clock::time_point g_start;
Clock::time_point g_end;

void CALLBACK watch(HWND, UINT, UINT_PTR, DWORD) {
    if (g_start == Clock::time_point{} && app().session_open) g_start = Clock::now();
    if (!trmvue32_test::screen_shows_end_marker() || app().main_window == nullptr) return;
    // The last frame's paint is part of the run.
    if (TermView* view = EmuCurrentView()) view->PaintDeferred();
    g_end = Clock::now();
    DestroyMainWindow();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sends the text and then half-closes, so that a telnet client sees the end right behind the
// last byte and ends then, while whatever it sends is still read: the host's close never
// races data the client has not yet read. The connection is closed once the client closes it.
void send_then_half_close(int connection, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::send(connection, text.data() + at,
                                 std::min<std::size_t>(65536, text.size() - at), MSG_NOSIGNAL);
        if (n <= 0) break;
        at += std::size_t(n);
    }
    ::shutdown(connection, SHUT_WR);
    char buffer[4096];
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(connection);
}

// The scripted host alone, for other terminals' telnet clients. The port file appears whole
// (written aside and renamed), so a script waiting for it never reads half a number.
int serve(const std::string& text, const std::string& port_file) {
    std::uint16_t port = 0;
    const int listener = kvt::testing::listen_on_loopback(&port);
    write_file(port_file + ".part", std::to_string(port) + "\n");
    std::filesystem::rename(port_file + ".part", port_file);
    constexpr int kIdleMilliseconds = 120 * 1000;
    for (;;) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kIdleMilliseconds) <= 0) break;
        const int c = ::accept(listener, nullptr, nullptr);
        // Each connection has its own sender, so that terminals never wait for each other.
        if (c >= 0) std::thread(send_then_half_close, c, std::cref(text)).detach();
    }
    ::close(listener);
    return 0;
}

// The stream the arguments ask for, and the session's size.
std::string requested_stream(int argc, char** argv, int* columns, int* rows) {
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    const std::string kind = argc > 3 ? argv[3] : "colour";
    g_colour = kind != "plain";
    const bool large = argc > 4 && std::string(argv[4]) == "132x50";
    *columns = large ? 132 : 80;
    *rows = large ? 50 : 24;
    trmvue32_test::ScreenStream screen_kind{};
    // "lines" is the screen-sized plain stream ("plain" keeps its older meaning).
    const bool sized =
        trmvue32_test::screen_stream_named(kind == "lines" ? "plain" : kind, &screen_kind) &&
        kind != "plain";
    return sized ? trmvue32_test::make_screen_stream(screen_kind, megabytes * 1000 * 1000, *columns,
                                                     *rows)
                 : trmvue32_test::make_stream_text(megabytes * 1000 * 1000, g_colour);
}

} // namespace

int main(int argc, char** argv) {
    int columns = 0, rows = 0;
    // Writing the stream and serving it need no root, and a host run alone is ended by its id.
    if (const char* dump = std::getenv("TRMVUE32_BENCH_DUMP")) {
        write_file(dump, requested_stream(argc, argv, &columns, &rows));
        return 0;
    }
    if (const char* port_file = std::getenv("TRMVUE32_BENCH_SERVE"))
        return serve(requested_stream(argc, argv, &columns, &rows), port_file);
    int exit_code = 0;
    if (!kvt::testing::enter_private_root("trmvue32-bench", argv, &exit_code)) return exit_code;
    const std::string mode = argc > 1 ? argv[1] : "scripted";
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    const std::string text = requested_stream(argc, argv, &columns, &rows);
    const std::string root = std::getenv("KVT_ROOT");
    trmvue32_test::prepare_bench_root(root, columns, rows);
    if (std::getenv("TRMVUE32_BENCH_X11")) {
        ::setenv("KVT_DISPLAY", "x11", 1);
        // A screen that holds the 132x50 window whole, as the X server's does, unless
        // TRMVUE32_BENCH_SCREEN=WIDTHxHEIGHT says otherwise.
        const char* screen = std::getenv("TRMVUE32_BENCH_SCREEN");
        std::string size = screen ? screen : "1920x1200";
        const std::size_t x = size.find('x');
        std::ofstream(root + "/platform.ini", std::ios::app)
            << "\r\n[Display]\r\nWidth=" << size.substr(0, x)
            << "\r\nHeight=" << (x == std::string::npos ? "" : size.substr(x + 1)) << "\r\n";
        kvt::reload_platform_settings();
    }
    int port = 0;
    std::thread host_thread;
    std::unique_ptr<trmvue32_test::TelnetHost> telnetd;
    int listener = -1;
    if (mode == "telnetd") {
        if (!trmvue32_test::telnetd_available()) {
            std::fprintf(stderr, "no telnetd on this machine\n");
            return 2;
        }
        const std::string file = root + "/stream.txt";
        // The server's terminal turns LF into CR LF; the file holds bare line ends.
        std::string bare;
        bare.reserve(text.size());
        for (char c : text)
            if (c != '\r') bare += c;
        write_file(file, bare);
        telnetd = std::make_unique<trmvue32_test::TelnetHost>(
            "/bin/sh -c 'stty raw -echo; cat " + file + "; sleep 2'", "", true);
        port = telnetd->port();
    } else {
        std::uint16_t listening_port = 0;
        listener = kvt::testing::listen_on_loopback(&listening_port);
        port = listening_port;
        host_thread = std::thread(scripted_host, listener, &text);
    }
    SetTimer(nullptr, 0, 5, watch);
    const auto start = Clock::now();
    const std::string command = "C:\\PROFILES\\bench.pqv /port " + std::to_string(port);
    TerminalMain(GetModuleHandleA(nullptr), nullptr, command.c_str(), SW_SHOW);
    if (host_thread.joinable()) host_thread.join();
    if (listener >= 0) ::close(listener);
    (void)start;
    if (g_connected != 0) g_start = Clock::time_point{Clock::duration{g_connected.load()}};
    const double seconds = std::chrono::duration<double>(g_end - g_start).count();
    if (g_end == Clock::time_point{} || seconds <= 0) {
        std::fprintf(stderr, "the end of the stream never reached the screen\n");
        return 1;
    }
    std::printf(
        "%s host: %zu MB in %.3f s, %.1f MB/s (from the connect to the last line painted)\n",
        mode.c_str(), megabytes, seconds, double(megabytes) / seconds);
    return 0;
}
