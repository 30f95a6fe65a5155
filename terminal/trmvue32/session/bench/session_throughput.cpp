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
#include "win/kernel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    int exit_code = 0;
    if (!kvt::testing::enter_private_root("trmvue32-bench", argv, &exit_code)) return exit_code;
    const std::string mode = argc > 1 ? argv[1] : "scripted";
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    const std::string kind = argc > 3 ? argv[3] : "colour";
    g_colour = kind != "plain";
    const bool large = argc > 4 && std::string(argv[4]) == "132x50";
    const int columns = large ? 132 : 80, rows = large ? 50 : 24;
    trmvue32_test::ScreenStream screen_kind{};
    // "lines" is the screen-sized plain stream ("plain" keeps its older meaning).
    const bool sized =
        trmvue32_test::screen_stream_named(kind == "lines" ? "plain" : kind, &screen_kind) &&
        kind != "plain";
    const std::string text =
        sized
            ? trmvue32_test::make_screen_stream(screen_kind, megabytes * 1000 * 1000, columns, rows)
            : trmvue32_test::make_stream_text(megabytes * 1000 * 1000, g_colour);
    if (const char* dump = std::getenv("TRMVUE32_BENCH_DUMP")) {
        write_file(dump, text);
        return 0;
    }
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
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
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
