// WAITFOR for a text that comes only at the end of a large host stream: the terminal program
// (a child process) receives the stream from the real telnet server on loopback, and the rate
// with the script's wait active is set against the rate with no script following the stream.
// The stream's end is known exactly in both runs: the host asks for the cursor position after
// the last filler byte and goes on only once the terminal, having taken in every byte before
// it, answers; the end mark follows that answer.
#include "telnet_host.h"
#include "terminal_link.h"

#include "session_profile.h"

#include "win/kernel.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

extern char** environ;

#ifndef PROMPTING_LOGIN_PATH
#error "PROMPTING_LOGIN_PATH names the login program"
#endif

namespace {

// 20 MB unless CUEVAN32_STREAM_MB says otherwise (for profiling runs).
const long stream_bytes = [] {
    const char* mb = std::getenv("CUEVAN32_STREAM_MB");
    return (mb != nullptr && std::atol(mb) > 0 ? std::atol(mb) : 20L) * 1024 * 1024;
}();

class BenchHost : public cuevan::ScriptHost {
  public:
    void show_error(std::string_view) override {}
    void show_status(std::string_view) override {}
    void trace_line(std::string_view) override {}
    void pump_messages() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    std::uint32_t tick_count() override { return GetTickCount(); }
    cuevan::LocalTime local_time() override { return {}; }
    cuevan::TerminalReply execute_terminal(std::string_view) override { return {}; }
    std::string request_item(std::string_view) override { return {}; }
    bool session_open() override { return false; }
    int wait_for_text(std::string_view, int) override { return -2; }
    int show_message(std::string_view, std::string_view, int) override { return -1; }
    void window_action(cuevan::ScriptWindow, cuevan::WindowAction) override {}
    std::int32_t move_window(cuevan::ScriptWindow, cuevan::WindowRect) override { return -1; }
    cuevan::WindowRect window_rect(cuevan::ScriptWindow) override { return {}; }
    std::int32_t run_program(std::string_view, bool) override { return 0; }
    cuevan::InputAnswer ask_input(const cuevan::InputRequest&) override { return {}; }
    void append_status(std::string_view) override {}
};

void write_file(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string dos_config_dir() {
    return trmvue32_test::dos_path(TRMVUE32_CONFIG_DIR);
}

// The telnet server, the terminal program and a link logged in through it.
struct Session {
    std::filesystem::path dir;
    std::unique_ptr<trmvue32_test::TelnetHost> telnet;
    pid_t terminal = -1;
    BenchHost host;
    cuevan::RunControl control;
    std::unique_ptr<cuevan::TerminalLink> link;
    std::string error;

    bool start() {
        char pattern[] = "/tmp/cuevan32-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return fail("no temporary directory");
        dir = pattern;
        ::setenv("KVT_ROOT", (dir / "root").c_str(), 1);
        ::setenv("KVT_DESKTOP", (dir / "desktop").c_str(), 1);
        ::setenv("KVT_DISPLAY", "headless", 1);
        std::filesystem::create_directories(dir / "desktop");
        write_file(dir / "root/c/WINDOWS/KVTPRO.INI",
                   "[Paths]\nKVT_CFG=" + dos_config_dir() + "\nPROFILE=C:\\PROFILES\n");
        trmvue32::SessionProfile p{};
        trmvue32::ProfileSetDefaults(p);
        trmvue32::set_field_text(p.host_name, "127.0.0.1");
        trmvue32::set_field_text(p.session_name, "loop");
        trmvue32::set_field_text(p.transport_name, "tnprot");
        trmvue32::set_field_text(p.keyboard_map, "US101.KQV");
        p.lines = 24;
        p.columns = 80;
        p.buffer_lines = 100;
        p.mode_word2 = 0x0000;
        p.emulation = 1;
        p.telnet_word = 0x0001 | 0x0010;
        const auto image = trmvue32::profile_file_image(p);
        write_file(dir / "root/c/PROFILES/bench.pqv", std::string(image.begin(), image.end()));

        telnet = std::make_unique<trmvue32_test::TelnetHost>(PROMPTING_LOGIN_PATH);
        const std::string port = std::to_string(telnet->port());
        const char* argv[] = {TRMVUE32_PATH, "C:\\PROFILES\\bench.pqv", "-PORT", port.c_str(),
                              nullptr};
        if (posix_spawn(&terminal, TRMVUE32_PATH, nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            return fail("the terminal program did not start");
        if (!wait_for_topic()) return fail("the terminal never offered its session topic");
        link = std::make_unique<cuevan::TerminalLink>();
        if (!link->initialize() || !link->connect("loop")) return fail("no conversation");
        link->set_passthru(false);
        link->poke("\r");
        if (link->wait_for_text("login: ", 20, host, control) != 0) return fail("no login");
        link->poke("bench\r");
        if (link->wait_for_text("Password: ", 20, host, control) != 0) return fail("no password");
        link->poke("pw\r");
        if (link->wait_for_text("$ ", 20, host, control) != 0) return fail("no shell prompt");
        return true;
    }

    // The link's failed connect shows a box that nobody here would answer: wait for the topic
    // with a conversation of our own first.
    bool wait_for_topic() {
        DWORD probe = 0;
        if (DdeInitializeA(
                &probe,
                [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                    return nullptr;
                },
                APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
            return false;
        HSZ service = DdeCreateStringHandleA(probe, "trmvue32", CP_WINANSI);
        HSZ topic = DdeCreateStringHandleA(probe, "loop", CP_WINANSI);
        bool found = false;
        for (int i = 0; i < 300 && !found; ++i) {
            if (HCONV c = DdeConnect(probe, service, topic, nullptr)) {
                DdeDisconnect(c);
                found = true;
            } else {
                Sleep(50);
            }
        }
        DdeUninitialize(probe);
        return found;
    }

    bool fail(const char* why) {
        error = why;
        return false;
    }

    // How many times the terminal has answered the host's cursor-position request.
    std::size_t answers() const {
        const std::string recorded = telnet->recorded();
        std::size_t n = 0;
        for (std::size_t at = recorded.find("\x1b["); at != std::string::npos;
             at = recorded.find("\x1b[", at + 1))
            ++n;
        return n;
    }

    ~Session() {
        if (link) {
            link->set_poke_item(false);
            link->poke("bye\r");
            link.reset();
        }
        if (terminal > 0) {
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(terminal, &status, WNOHANG) == 0; ++i) Sleep(25);
            if (::waitpid(terminal, &status, WNOHANG) == 0) {
                ::kill(terminal, SIGKILL);
                ::waitpid(terminal, &status, 0);
            }
        }
        telnet.reset();
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

Session* session = nullptr;

bool have_session(benchmark::State& state) {
    if (!trmvue32_test::telnetd_available()) {
        state.SkipWithError("no telnetd on this machine");
        return false;
    }
    if (!session->error.empty()) {
        state.SkipWithError(session->error.c_str());
        return false;
    }
    return true;
}

// No script follows the stream: the link is connected but advises nothing, as when the
// terminal runs alone.
void BM_StreamWithoutScript(benchmark::State& state) {
    if (!have_session(state)) return;
    cuevan::TerminalLink& link = *session->link;
    link.stop_advise(link.display_item());
    link.set_passthru(true);
    for (auto _ : state) {
        const std::size_t before = session->answers();
        link.poke("timed " + std::to_string(stream_bytes) + "\r");
        while (session->answers() == before) {
            session->host.pump_messages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * stream_bytes);
    link.start_advise(link.display_item());
}
BENCHMARK(BM_StreamWithoutScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// WAITFOR for the end mark, which comes only after the whole stream.
void BM_WaitForTextAtStreamEnd(benchmark::State& state) {
    if (!have_session(state)) return;
    cuevan::TerminalLink& link = *session->link;
    link.set_passthru(false);
    for (auto _ : state) {
        link.poke("timed " + std::to_string(stream_bytes) + "\r");
        if (link.wait_for_text("FLOOD-END", 300, session->host, session->control) != 0) {
            state.SkipWithError("the end mark was not found");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * stream_bytes);
}
BENCHMARK(BM_WaitForTextAtStreamEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Session s;
    session = &s;
    if (trmvue32_test::telnetd_available() && !s.start())
        std::fprintf(stderr, "set-up failed: %s\n", s.error.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    return 0;
}
