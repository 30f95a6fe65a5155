// What the link's tests share: the real telnet server with the prompting login, the terminal
// program in a child process,
// and a ScriptHost whose pump dispatches the test process's messages and can run a hook.
#pragma once

#include "telnet_host.h"
#include "terminal_files.h"
#include "terminal_link.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef PROMPTING_LOGIN_PATH
#error "PROMPTING_LOGIN_PATH names the login program"
#endif

namespace cuevan::test {

class PumpingHost : public ScriptHost {
  public:
    void show_error(std::string_view text) override { errors.emplace_back(text); }
    void show_status(std::string_view text) override { statuses.emplace_back(text); }
    void trace_line(std::string_view) override {}
    void pump_messages() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (on_pump) on_pump();
    }
    std::uint32_t tick_count() override { return GetTickCount(); }
    LocalTime local_time() override { return {}; }
    TerminalReply execute_terminal(std::string_view) override { return {}; }
    std::string request_item(std::string_view) override { return {}; }
    bool session_open() override { return false; }
    int wait_for_text(std::string_view, int) override { return -2; }
    int show_message(std::string_view, std::string_view, int) override { return -1; }
    void window_action(ScriptWindow, WindowAction) override {}
    std::int32_t move_window(ScriptWindow, WindowRect) override { return -1; }
    WindowRect window_rect(ScriptWindow) override { return {}; }
    std::int32_t run_program(std::string_view, bool) override { return 0; }
    InputAnswer ask_input(const InputRequest&) override { return {}; }
    void append_status(std::string_view) override {}

    std::function<void()> on_pump;
    std::vector<std::string> errors, statuses;
};

// How long a test waits for the terminal or the host before it gives up: a guard against a
// hang, long enough for a machine busy with many builds.
inline constexpr int kPatienceSeconds = 60;

// Pumps until done() or the limit; false on the limit.
template <typename Done>
bool pump_until(PumpingHost& host, Done done, DWORD limit_ms = kPatienceSeconds * 1000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limit_ms) return false;
        host.pump_messages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// The telnet server, the terminal child and a connected link, torn down in reverse.
class LinkFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        kvt::testing::set_unanswered_limit(std::chrono::seconds(3));
        kvt::testing::answer_with_button("Script Cuevane", IDOK);
        kvt::testing::answer_with_button("ScriptCuevane", IDOK);
        const std::string profile = write_terminal_files();
        telnet = std::make_unique<trmvue32_test::TelnetHost>(PROMPTING_LOGIN_PATH);
        terminal = kvt::testing::spawn_child("terminal", {profile, std::to_string(telnet->port())});
        ASSERT_TRUE(link.initialize());
        // The terminal registers its service some time after it starts: until then each try
        // is a "Connection failed" box, answered above.
        ASSERT_TRUE(pump_until(
            host, [&] { return link.connect(kSessionTopic); }, kPatienceSeconds * 1000))
            << "the terminal never offered its session topic";
        ASSERT_TRUE(pump_until(host, [&] { return link.session_open(); }))
            << "the terminal never advised its session as open";
        connect_boxes = dde_boxes("Script Cuevane").size();
        // The login's first prompt came before the link could see it: capture on, then an
        // empty answer makes the login ask again.
        link.set_passthru(false);
        link.poke("\r");
    }

    void TearDown() override {
        if (terminal > 0) {
            if (link.connected()) {
                link.set_poke_item(false);
                link.poke("bye\r");
            }
            link.disconnect();
            kvt::testing::wait_child(terminal, std::chrono::seconds(10));
        }
    }

    // Ends the host's side and waits for the terminal to close its session and go.
    void end_terminal() {
        link.poke("bye\r");
        const int code = kvt::testing::wait_child(terminal, std::chrono::seconds(10));
        terminal = -1;
        EXPECT_EQ(code, 0);
    }

    static std::vector<std::string> dde_boxes(const char* caption = "ScriptCuevane") {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box && shown.caption == caption) out.push_back(shown.message);
        return out;
    }

    PumpingHost host;
    RunControl control;
    TerminalLink link;
    std::unique_ptr<trmvue32_test::TelnetHost> telnet;
    pid_t terminal = -1;
    std::size_t connect_boxes = 0;
};

} // namespace cuevan::test
