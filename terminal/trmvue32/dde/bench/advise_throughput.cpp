// A timed run of the HostData advise link: a scripted host sends 20 MB (lines of words, some
// in colour) through a telnet session to the headless terminal, once with no DDE client and
// once with a client in another process advising HostData, which must receive every byte.
// Reports the session's receive rate each way (from the first byte sent to the last line on
// the screen) and when the client had all of it. Each session runs in a process of its own.
// Usage:
//   trmvue32_advise_throughput [megabytes]
#include "bench_root.h"
#include "scripted_sender.h"
#include "bench_stream.h"
#include "telnet_host.h"

#include "app_state.h"
#include "emu_facade.h"
#include "screen_model.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"

#include "testing/private_root.h"
#include "testing/test_ports.h"
#include "win/dde.h"
#include "win/kernel.h"
#include "win/user.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace trmvue32;
using Clock = std::chrono::steady_clock;

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- the client process ----------------------------------------------------------------------

std::size_t g_received = 0;

HDDEDATA CALLBACK client_callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                                  ULONG_PTR) {
    if (type != XTYP_ADVDATA) return nullptr;
    static std::vector<char> text;
    text.resize(DdeGetData(data, nullptr, 0, 0) + 1);
    DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() - 1), 0);
    text.back() = '\0';
    g_received += std::strlen(text.data());
    return HDDEDATA(uintptr_t(DDE_FACK));
}

// Connects to the session's topic, advises HostData, tells the host to start and counts what
// arrives until it has it all; writes the count and the seconds it took to `result`.
int run_client(const std::string& dir, std::size_t expected) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, client_callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 3;
    HSZ service = DdeCreateStringHandleA(instance, "trmvue32", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "bench", CP_WINANSI);
    HSZ item = DdeCreateStringHandleA(instance, "HostData", CP_WINANSI);
    HCONV conversation = nullptr;
    for (int tries = 0; conversation == nullptr && tries < 500; ++tries) {
        conversation = DdeConnect(instance, service, topic, nullptr);
        if (conversation == nullptr) ::usleep(20000);
    }
    if (conversation == nullptr) return 4;
    if (!DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTART, 10000,
                              nullptr))
        return 5;
    write_file(dir + "/linked", "go");
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(120);
    while (g_received < expected && Clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (g_received < expected) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    write_file(dir + "/result", std::to_string(g_received) + " " + std::to_string(seconds));
    DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return 0;
}

// ---- the terminal side -----------------------------------------------------------------------

std::atomic<long long> g_sending_started{0};
Clock::time_point g_end;

// Accepts one connection and writes the text once `go` exists (at once when it is empty).
void scripted_host(int listener, const std::string* text, std::string go) {
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    trmvue32_test::send_text_and_close(c, *text, [&go] {
        while (!go.empty() && !std::filesystem::exists(go))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_sending_started = Clock::now().time_since_epoch().count();
    });
}

// With a client, the program stays until the client has had everything: the links' queued
// advises go out only while the server runs.
std::string g_client_done;

void CALLBACK watch(HWND, UINT, UINT_PTR, DWORD) {
    if (app().main_window == nullptr) return;
    if (g_end == Clock::time_point{}) {
        if (!trmvue32_test::screen_shows_end_marker()) return;
        if (TermView* view = EmuCurrentView()) view->PaintDeferred();
        g_end = Clock::now();
    }
    if (!g_client_done.empty() && !std::filesystem::exists(g_client_done)) return;
    DestroyMainWindow();
}

// One session run; the receive rate in MB/s, or a negative number when it failed.
double run_session(const std::string& root, const std::string& text, const std::string& go) {
    g_end = {};
    g_sending_started = 0;
    std::uint16_t port = 0;
    const int listener = kvt::testing::listen_on_loopback(&port);
    std::thread host(scripted_host, listener, &text, go);
    SetTimer(nullptr, 0, 5, watch);
    const std::string command = "C:\\PROFILES\\bench.pqv /port " + std::to_string(port);
    TerminalMain(GetModuleHandleA(nullptr), nullptr, command.c_str(), SW_SHOW);
    host.join();
    ::close(listener);
    (void)root;
    if (g_end == Clock::time_point{} || g_sending_started == 0) return -1;
    const Clock::time_point start{Clock::duration{g_sending_started.load()}};
    const double seconds = std::chrono::duration<double>(g_end - start).count();
    return double(text.size()) / 1e6 / seconds;
}

} // namespace

int main(int argc, char** argv) {
    int exit_code = 0;
    if (!kvt::testing::enter_private_root("trmvue32-advise", argv, &exit_code)) return exit_code;
    const std::string root = std::getenv("KVT_ROOT");
    if (argc > 3 && std::string(argv[1]) == "client")
        return run_client(argv[2], std::strtoull(argv[3], nullptr, 10));

    const std::size_t megabytes =
        std::strtoul(argc > 2 && std::string(argv[1]) == "session" ? argv[3]
                     : argc > 1                                    ? argv[1]
                                                                   : "20",
                     nullptr, 10);
    const std::string text = trmvue32_test::make_stream_text(megabytes * 1000 * 1000, true);
    const std::string dir = root + "/client";
    if (argc > 3 && std::string(argv[1]) == "session") {
        // One session in this process: "none" or "link" (waiting for the client's advise).
        const bool link = std::string(argv[2]) == "link";
        if (link) g_client_done = dir + "/result";
        const double rate = run_session(root, text, link ? dir + "/linked" : "");
        write_file(root + "/rate-" + argv[2], std::to_string(rate));
        return rate > 0 ? 0 : 1;
    }
    trmvue32_test::prepare_bench_root(root);
    std::filesystem::create_directories(dir);

    const std::string mb = std::to_string(megabytes);
    const auto spawn = [&](std::vector<std::string> args) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> list{argv[0]};
            for (std::string& a : args) list.push_back(a.data());
            list.push_back(nullptr);
            ::execv("/proc/self/exe", list.data());
            ::_exit(127);
        }
        return pid;
    };
    const auto wait = [](pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto rate_of = [&](const char* mode) {
        double rate = -1;
        std::ifstream(root + "/rate-" + mode) >> rate;
        return rate;
    };
    wait(spawn({"session", "none", mb}));
    const pid_t client = spawn({"client", dir, std::to_string(text.size())});
    wait(spawn({"session", "link", mb}));
    wait(client);
    const double without = rate_of("none");
    const double with = rate_of("link");
    std::ifstream result(dir + "/result");
    std::size_t received = 0;
    double client_seconds = 0;
    result >> received >> client_seconds;
    if (without < 0 || with < 0) {
        std::fprintf(stderr, "the end of the stream never reached the screen\n");
        return 1;
    }
    std::printf("host sends %zu MB: receive %.1f MB/s without a link, %.1f MB/s with a HostData "
                "advise link (%.0f%%); the client received %zu of %zu bytes in %.2f s\n",
                megabytes, without, with, 100.0 * with / without, received, text.size(),
                client_seconds);
    return received == text.size() ? 0 : 1;
}
