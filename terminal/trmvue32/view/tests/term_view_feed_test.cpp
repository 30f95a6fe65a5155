// The view's receive feed and send path: received bytes on the screen, local echo by the read
// flags and local mode, and received data held back while a script has not asked for it.
#include "term_view_feed_fake_link.h"
#include "view_fixture.h"

namespace trmvue32::testing {
namespace {

// Bytes go straight into the view through FeedReceived, with a fake link in place of a session, so
// a test can check both the screen's rows and what the view asked of the link.
class FeedTest : public ::testing::Test {
  protected:
    void SetUp() override { rig.view->set_session_link(&link); }
    void receive(const std::string& data, unsigned flags = 0) {
        rig.view->FeedReceived(flags, int(data.size()), bytes_of(data), false);
    }
    std::string row(int r) { return rig.view->screen().row_text(r).substr(0, 20); }
    ViewRig<> rig;
    FakeLink link;
};

TEST_F(FeedTest, ReceivedBytesReachTheScreen) {
    receive("hello\r\nworld");
    EXPECT_EQ(row(0).substr(0, 5), "hello");
    EXPECT_EQ(row(1).substr(0, 5), "world");
    // One buffer fed arms exactly one further read, and none stays counted as pending once the
    // feed returns.
    EXPECT_EQ(link.reads_armed, 1);
    EXPECT_EQ(rig.view->pending_buffers_, 0);
}

TEST_F(FeedTest, LocalEchoFollowsTheRemoteEchoBitAndLocalMode) {
    struct Case {
        const char* name;
        unsigned read_flags;
        bool local_mode;
        bool shown;
        bool sent;
    };
    const Case cases[] = {
        {"host does not echo", 0, false, true, true},
        {"host echoes", 0x04, false, false, true},
        {"local mode", 0x04, true, true, false},
    };
    for (const Case& c : cases) {
        ViewRig<> fresh;
        FakeLink fresh_link;
        fresh.view->set_session_link(&fresh_link);
        // The feed comes before Send because Send takes no flags: the echo bit reaches the view
        // only with received data. Its one blank also moves the cursor to column 1, so an echoed
        // "ab" is looked for in columns 1 and 2.
        fresh.view->FeedReceived(c.read_flags, 1, bytes_of(" "), false);
        fresh.view->screen().change_mode_bits(ModeWord::first, kModeLocal, c.local_mode);
        fresh.view->Send(2, "ab");
        EXPECT_EQ(fresh.view->screen().row_text(0).substr(1, 2) == "ab", c.shown) << c.name;
        EXPECT_EQ(fresh_link.writes.size(), c.sent ? 1u : 0u) << c.name;
    }
}

// A timer procedure has no parameter for the test's own data, so the link and view reach it
// through these globals.
FakeLink* gated_link = nullptr;
std::string seen_while_gated;
TermView* gated_view = nullptr;

void CALLBACK open_the_gate(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until killed; the id is the one the system chose, as a timer without a
    // window ignores the id passed to SetTimer.
    KillTimer(nullptr, id);
    seen_while_gated = gated_view->screen().row_text(0).substr(0, 3);
    gated_link->script_waiting = false;
}

TEST_F(FeedTest, ScriptWithoutAdviseHoldsTheBytesBack) {
    link.script_waiting = true;
    gated_link = &link;
    gated_view = rig.view.get();
    // Set before the feed, since receive returns only after the gate opens: the callback runs from
    // messages dispatched during that wait.
    SetTimer(nullptr, 0, 20, open_the_gate);
    receive("abc");
    EXPECT_EQ(seen_while_gated, "   ") << "no byte reached the screen while the script waited";
    EXPECT_EQ(row(0).substr(0, 3), "abc");
}

} // namespace
} // namespace trmvue32::testing
