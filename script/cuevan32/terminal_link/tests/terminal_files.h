// The terminal's side of the script processor's tests: its configuration and a profile for
// session "loop" in the test's root, and the terminal program started as a process of its own
// whose session topic the tests wait for before a script connects.
#pragma once

#include "telnet_host.h"

#include "session_profile.h"

#include "testing/testing.h"

#include "win/dde.h"
#include "win/kernel.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace cuevan::test {

inline constexpr const char* kSessionTopic = "loop";

// Writes the terminal's configuration and a profile for session "loop" on 127.0.0.1, naming
// the logon script when one is given; the profile's DOS path.
inline std::string write_terminal_files(const std::string& logon_script = {}) {
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=" + trmvue32_test::dos_path(TRMVUE32_CONFIG_DIR) +
                                    "\nPROFILE=C:\\PROFILES\n");
    kvt::testing::write_root_file("c/TEMP/.keep", "");
    trmvue32::SessionProfile p{};
    trmvue32::ProfileSetDefaults(p);
    trmvue32::set_field_text(p.host_name, "127.0.0.1");
    trmvue32::set_field_text(p.session_name, kSessionTopic);
    trmvue32::set_field_text(p.transport_name, "tnprot");
    trmvue32::set_field_text(p.keyboard_map, "US101.KQV");
    trmvue32::set_field_text(p.logon_script, logon_script);
    p.lines = 24;
    p.columns = 80;
    p.buffer_lines = 100;
    p.mode_word2 = 0x0000; // VT100
    p.emulation = 1;
    p.mode_word3 = 0x0020 | 0x0002;  // bell on, Break on
    p.telnet_word = 0x0001 | 0x0010; // receive CR, send CR, remote echo
    const auto image = trmvue32::profile_file_image(p);
    kvt::testing::write_root_file("c/PROFILES/link.pqv", std::string(image.begin(), image.end()));
    return "C:\\PROFILES\\link.pqv";
}

// Whether the terminal offers its session topic within the limit, tried with a conversation
// of a DDEML instance of its own (a failed connect of the script processor shows a box).
inline bool wait_for_topic(const char* topic, DWORD limit_ms = 15000) {
    DWORD probe = 0;
    auto ignore = [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
        return nullptr;
    };
    if (DdeInitializeA(&probe, ignore, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
    HSZ service = DdeCreateStringHandleA(probe, "trmvue32", CP_WINANSI);
    HSZ name = DdeCreateStringHandleA(probe, topic, CP_WINANSI);
    bool found = false;
    for (const DWORD start = GetTickCount(); !found && GetTickCount() - start < limit_ms;) {
        if (HCONV conversation = DdeConnect(probe, service, name, nullptr)) {
            DdeDisconnect(conversation);
            found = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    DdeUninitialize(probe);
    return found;
}

#ifdef TRMVUE32_PATH
// The terminal program itself, started on the profile and the telnet server's port; it ends
// when the host ends the session, and is killed if it outlives the test.
class TerminalProcess {
  public:
    TerminalProcess(const std::string& profile, int port) {
        const std::string port_text = std::to_string(port);
        const char* argv[] = {TRMVUE32_PATH, profile.c_str(), "-PORT", port_text.c_str(), nullptr};
        if (posix_spawn(&pid_, TRMVUE32_PATH, nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
    }
    ~TerminalProcess() {
        if (pid_ > 0) wait(std::chrono::seconds(5));
    }
    bool started() const { return pid_ > 0; }
    // Ends the terminal at once, as a crash would: no goodbye to its DDE clients.
    void kill_now() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit code, or -1 when it had to be killed.
    int wait(std::chrono::milliseconds limit) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
};
#endif

} // namespace cuevan::test
