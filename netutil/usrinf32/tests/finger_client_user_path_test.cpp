// The finger client as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (`usrinf32 user@host`) on a private X server, with and without
// a window manager, against Debian's finger daemon (run per connection by socat on port 79 in a
// network namespace of the test's own). The answer is read from outside as the user copies it
// (a click in the answer, the whole text selected with the keyboard, Ctrl+Ins) and pasted by
// another X client; a second user is typed into the form; with the daemon gone, Enter asks
// again and the refusal is reported as one.
#include "network_walk.h"
#include "program_runner.h"
#include "walk_support.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;

class FingerClientUserPath : public netutil_test::NetworkWalk {
  protected:
    FingerClientUserPath() : NetworkWalk("finger_client_user_path") {}
    void SetUp() override {
        for (const char* tool : {"/usr/sbin/in.fingerd", "/usr/bin/socat"})
            ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (scripts/packages.sh)";
        NetworkWalk::SetUp();
    }
    void TearDown() override {
        NetworkWalk::TearDown();
        kvt::testing::stop_process(client);
        stop_daemon();
    }
    void stop_daemon() {
        kvt::testing::stop_process(socat);
        socat = -1;
    }
    pid_t client = -1, socat = -1;
};

// Selects the whole answer with the keyboard and copies it; what another program pastes.
std::string copied_answer(kvt::testing::XInput& x, const std::string& display,
                          const ScreenRect& answer, const std::string& awaited) {
    std::string text;
    eventually(
        [&] {
            x.click(answer.x + answer.width / 2, answer.y + answer.height / 2);
            x.key("Home", false, true);
            x.key("End", false, true, true);
            x.key("Insert", false, true);
            text = kvt::testing::clipboard_text(display, 2s);
            return text.find(awaited) != std::string::npos;
        },
        20s);
    return text;
}

TEST_P(FingerClientUserPath, TheAnswerOfDebiansDaemonIsShownAndARefusalReported) {
    kvt::testing::XInput& x = display.input();

    socat = ::fork();
    if (socat == 0) {
        ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:79,bind=127.0.0.1,reuseaddr,fork",
                "EXEC:/usr/sbin/in.fingerd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));

    kvt::testing::FreshDirectory root("finger-root"), desktop("finger-desk");
    client = kvt::testing::start_program(netutil_test::binary_directory() + "/usrinf32",
                                         {"root@127.0.0.1"}, display.display_name(), root.path(),
                                         desktop.path());
    ASSERT_GT(client, 0);
    const unsigned long window = x.wait_for_window("Finger", 20s);
    ASSERT_NE(window, 0u) << "the finger client did not open";
    const ScreenRect area = x.area(window);
    // The answer area fills the window below the form (the caption, the menu bar and the two
    // rows of fields take its first hundred pixels).
    const ScreenRect answer{area.x + 20, area.y + 130, area.width - 40, area.height - 170};
    x.move_pointer(answer.x + answer.width / 2, answer.y + answer.height / 2);

    // Debian's daemon answers for root: the client shows it, each line its own.
    const std::string shown = copied_answer(x, display.display_name(), answer, "Login: root");
    EXPECT_NE(shown.find("Login: root"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Directory: /root"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n\n\n"), std::string::npos) << "every line end arrives once";

    // Ctrl+Home ends the selection, which shows the text inverted.
    x.key("Home", false, true);
    kvt::testing::Screenshot shot;
    eventually([&] {
        shot = kvt::testing::capture(x, area);
        return netutil_test::shows_text(
            shot, {answer.x - area.x, answer.y - area.y, answer.width, answer.height});
    });
    EXPECT_EQ(netutil_test::faults_of_window(shot, {0, 44, area.width, 50}),
              std::vector<std::string>{});
    EXPECT_TRUE(netutil_test::shows_text(
        shot, {answer.x - area.x, answer.y - area.y, answer.width, answer.height}))
        << "the answer is not drawn";

    // Another user typed into the form: Alt+U reaches its field, the old name is selected
    // and typed over, and Enter asks for the new one.
    x.key("u", true);
    x.key("Home");
    x.key("End", false, false, true);
    x.type("nobody", &area);
    x.key("Return");
    const std::string other = copied_answer(x, display.display_name(), answer, "Login: nobody");
    EXPECT_NE(other.find("Login: nobody"), std::string::npos) << other;
    x.key("Home", false, true);

    // The daemon is gone: Finger again (Enter, as the accelerator has it) is refused.
    stop_daemon();
    x.key("Return");
    const std::string refused =
        copied_answer(x, display.display_name(), answer, "Unable to connect to host: 127.0.0.1");
    EXPECT_NE(refused.find("Unable to connect to host: 127.0.0.1"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("unknown host"), std::string::npos) << refused;

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(x, "About Finger", with_window_manager()), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, FingerClientUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
