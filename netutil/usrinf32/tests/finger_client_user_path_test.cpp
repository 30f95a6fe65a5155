// The finger client as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (`usrinf32 user@host`) on a private X server, with and without
// a window manager, against Debian's finger daemon (run per connection by socat on port 79 in a
// network namespace of the test's own). The answer is read from outside as the user copies it
// (a click in the answer, the whole text selected with the keyboard, Ctrl+Ins) and pasted by
// another X client; a second user is typed into the form; with the daemon gone, Enter asks
// again and the refusal is reported as one.
#include "net_namespace.h"
#include "program_runner.h"
#include "walk_support.h"

#include "testing/program_runs.h"
#include "testing/window_manager.h"
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;
using netutil_test::eventually;

class FingerClientUserPath : public ::testing::TestWithParam<bool> {
  protected:
    void TearDown() override {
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
            text = netutil_test::clipboard_text(display, 2s).value_or("");
            return text.find(awaited) != std::string::npos;
        },
        20s);
    return text;
}

TEST_P(FingerClientUserPath, TheAnswerOfDebiansDaemonIsShownAndARefusalReported) {
    const bool with_window_manager = GetParam();
    for (const char* tool : {"/usr/sbin/in.fingerd", "/usr/bin/socat"})
        ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (scripts/packages.sh)";
    ASSERT_FALSE(kvt::testing::Xvfb::program().empty()) << "Xvfb is missing";
    const std::string why_not = netutil_test::enter_private_network();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start(&why)) << why;
    kvt::testing::WindowManager openbox;
    if (with_window_manager) {
        ASSERT_TRUE(openbox.start(xvfb.display_name(), &why)) << why;
        ASSERT_TRUE(kvt::testing::manager_frames_new_windows(xvfb.display_name(), 20s));
    }
    kvt::testing::XInput x(xvfb.display_name());
    ASSERT_TRUE(x.connected());
    netutil_test::ScreenOnFailure keep(x, netutil_test::binary_directory() +
                                              "/finger_client_user_path_" +
                                              (with_window_manager ? "wm" : "bare") + ".ppm");

    socat = ::fork();
    if (socat == 0) {
        ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:79,bind=127.0.0.1,reuseaddr,fork",
                "EXEC:/usr/sbin/in.fingerd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));

    kvt::testing::FreshDirectory root("finger-root"), desktop("finger-desk");
    client = kvt::testing::start_program(netutil_test::binary_directory() + "/usrinf32",
                                         {"root@127.0.0.1"}, xvfb.display_name(), root.path(),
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
    const std::string shown = copied_answer(x, xvfb.display_name(), answer, "Login: root");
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
    const std::string other = copied_answer(x, xvfb.display_name(), answer, "Login: nobody");
    EXPECT_NE(other.find("Login: nobody"), std::string::npos) << other;
    x.key("Home", false, true);

    // The daemon is gone: Finger again (Enter, as the accelerator has it) is refused.
    stop_daemon();
    x.key("Return");
    const std::string refused =
        copied_answer(x, xvfb.display_name(), answer, "Unable to connect to host: 127.0.0.1");
    EXPECT_NE(refused.find("Unable to connect to host: 127.0.0.1"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("unknown host"), std::string::npos) << refused;

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(x, "About Finger", with_window_manager), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, FingerClientUserPath, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithWindowManager" : "WithoutWindowManager";
});

} // namespace
