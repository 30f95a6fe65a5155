// The printer window as a user meets it: the built program started from a fresh root with
// the README's command line (`printers LPT2`) on a private X server, with and without a window
// manager, in a network of the test's own where a scripted LPD host serves the queue LPT2 is
// connected to. The window asks the host for the queue and shows its documents, the first
// selected; Delete asks first and then sends the removal of that document; a host that has
// gone is said in the provider's words.
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#ifndef PRINTERS_PROGRAM
#error "PRINTERS_PROGRAM names the built printer window"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;

constexpr const char* listing = "raw is ready and printing\n"
                                "Rank   Owner      Job  Files                 Total Size\n"
                                "active alice      7    report.txt            1200 bytes\n"
                                "1st    bob        8    notes.txt             30 bytes\n";
constexpr std::uint32_t highlight = 0x000080;

class PrintersWalk : public kvt::testing::WalkTest {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        // The client talks to port 515 from reserved ports: root, and a loopback of its own.
        std::string why;
        if (!lpr_testing::enter_private_network(why)) GTEST_SKIP() << why;
        peer = std::make_unique<lpr_testing::ScriptedPeer>();
        ASSERT_TRUE(peer->listening());
        peer->set_status_reply(listing);
        peer->set_removal_reply("");
        ASSERT_NO_FATAL_FAILURE(start_display());
        x = &display.input();
        std::filesystem::create_directories(root.path() + "/c/WINDOWS");
        std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI", std::ios::binary)
            << "[KVTNetwork]\r\n"
               "Hosts=localhost\r\n"
               "LPT2:=\\\\localhost\\raw\r\n"
               "[Host-localhost]\r\n"
               "UserName=alice\r\n"
               "Printers=raw\r\n";
        program.pid = kvt::testing::start_program(
            PRINTERS_PROGRAM, {"LPT2"}, display.display_name(), root.path(), desktop.path());
        ASSERT_GT(program.pid, 0);
        keep = std::make_unique<kvt::testing::ScreenOnFailure>(
            *x, std::string(PRINTERS_TEST_OUTPUT_DIR) + "/printers_walk_" +
                    (with_window_manager() ? "wm" : "bare") + ".ppm");
        window = reach("Printers - LPT2 Printer on LPT2: \\\\localhost\\raw");
        ASSERT_NE(window, 0u) << "the printer window did not open";
    }

    // Waits for a window, puts the pointer over it (without a manager, keys go to the window
    // under the pointer) and waits for the keyboard to be in it.
    unsigned long reach(const std::string& title,
                        kvt::testing::TitleMatch match = kvt::testing::TitleMatch::begins) {
        const unsigned long found = x->wait_for_window(title, 20s, match);
        if (!found) return 0;
        const ScreenRect area = x->area(found);
        x->move_pointer(area.x + area.width / 2, area.y + 8);
        return x->wait_for_focus(found, 10s) ? found : 0;
    }

    bool received(const std::string& bytes) {
        return peer->received().find(bytes) != std::string::npos;
    }

    // Whether the document list (the middle of the window) shows a selected line.
    bool list_shows_selection() {
        const ScreenRect area = x->area(window);
        const ScreenRect list{0, area.height / 4, area.width, area.height / 2};
        return kvt::testing::share_of(kvt::testing::capture(*x, area), list, highlight) > 0.005;
    }

    kvt::testing::FreshDirectory root{"printers-root"}, desktop{"printers-desk"};
    std::unique_ptr<lpr_testing::ScriptedPeer> peer;
    kvt::testing::StartedProgram program;
    kvt::testing::XInput* x = nullptr;
    std::unique_ptr<kvt::testing::ScreenOnFailure> keep;
    unsigned long window = 0;
};

TEST_P(PrintersWalk, ShowsTheHostsQueueAndDeleteRemovesTheSelectedDocument) {
    EXPECT_TRUE(eventually([&] { return received("\x03raw\n"); }))
        << "the window did not ask the host for the queue: " << peer->received();
    EXPECT_TRUE(eventually([&] { return list_shows_selection(); }))
        << "the list shows no document selected";
    // One window with its frame, caption and menu bar, everything in it painted.
    kvt::testing::Screenshot shot;
    eventually([&] {
        shot = kvt::testing::capture(*x, x->area(window));
        return kvt::testing::faults_of_look(shot, true).empty();
    });
    for (const std::string& fault : kvt::testing::faults_of_look(shot, true))
        ADD_FAILURE() << fault;

    // The host's queue after the removal no longer holds the active document.
    peer->set_status_reply("raw is ready and printing\n"
                           "Rank   Owner      Job  Files                 Total Size\n"
                           "active bob        8    notes.txt             30 bytes\n");
    x->key("Delete");
    ASSERT_NE(reach("Cancel Document"), 0u) << "Delete did not ask first";
    EXPECT_FALSE(received("\x05")) << "the removal was sent before the answer";
    x->key("Return"); // Yes
    ASSERT_TRUE(x->wait_gone("Cancel Document", 10s));
    EXPECT_TRUE(eventually([&] { return received("\x05raw alice 7\n"); }))
        << "no removal of the selected document reached the host: " << peer->received();
    // The window asks again and shows what is left, its first document selected.
    const int before = peer->connections();
    EXPECT_TRUE(eventually([&] { return peer->connections() > before; }));
    EXPECT_TRUE(eventually([&] { return list_shows_selection(); }));

    // Document > Cancel asks the same; No sends nothing.
    x->key("d", true);
    x->key("c");
    ASSERT_NE(reach("Cancel Document"), 0u) << "Document > Cancel did not ask first";
    x->key("n");
    ASSERT_TRUE(x->wait_gone("Cancel Document", 10s));
    EXPECT_EQ(peer->received().find("\x05raw alice 8\n"), std::string::npos)
        << "a removal was sent although the answer was No";
}

TEST_P(PrintersWalk, AskingAHostThatHasGoneSaysSo) {
    ASSERT_TRUE(eventually([&] { return received("\x03raw\n"); }));
    ASSERT_TRUE(eventually([&] { return list_shows_selection(); }));
    peer.reset();
    x->key("F5");
    // The provider's own box says the host does not take the request...

    ASSERT_NE(reach("LPR Driver", kvt::testing::TitleMatch::exact), 0u)
        << "the refused connection was not said";
    x->key("Return");
    // ...and the window's that its queue could not be read (its caption is the program's name
    // alone; the window's names the printer too).
    ASSERT_NE(reach("Printers", kvt::testing::TitleMatch::exact), 0u)
        << "the window did not say the queue could not be read";
    x->key("Return");
    EXPECT_TRUE(x->wait_gone("Printers", 10s, kvt::testing::TitleMatch::exact));
    // The list is emptied once the box is answered.
    EXPECT_TRUE(eventually([&] { return !list_shows_selection(); }))
        << "the documents of a host that has gone still show";
}

INSTANTIATE_TEST_SUITE_P(Desktop, PrintersWalk, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
