// Selection by mouse and keyboard, Copy to the clipboard and Paste to the host, against a
// headless window and a recording session link.
#include "term_view_feed_fake_link.h"
#include "view_fixture.h"

#include "testing/user_input.h"
#include "win/kernel.h"

namespace trmvue32::testing {
namespace {

class IdentityKeys : public ViewHooks {
  public:
    // The key code's low byte comes back as it is, so VK_RIGHT (0x27) maps to 0x27 and no key
    // table plays a part in the keyboard tests.
    std::uint8_t key_char(int key) override { return static_cast<std::uint8_t>(key); }
};

std::string clipboard_text(HWND owner) {
    std::string text = "<none>";
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT))
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

void set_clipboard_text(HWND owner, const std::string& text) {
    // GHND zero-fills the block, so the one byte beyond the text serves as its terminator.
    HGLOBAL memory = GlobalAlloc(GHND, text.size() + 1);
    std::copy(text.begin(), text.end(), static_cast<char*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // From here the system owns the memory, so it must not be freed. EmptyClipboard comes first
    // because it drops the old contents and makes the window the clipboard's owner.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

class SelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.size_client(80, 24);
        rig.view->set_hooks(&keys);
        rig.view->set_session_link(&link);
        w = rig.view->cell_width();
        h = rig.view->cell_height();
    }
    // The pixel at the middle of a cell.
    int x_of(int column) { return column * w + w / 2; }
    int y_of(int row) { return row * h + h / 2; }
    ViewRig<> rig;
    IdentityKeys keys;
    FakeLink link;
    int w = 0;
    int h = 0;
};

TEST_F(SelectTest, MouseDragCopiesTheTextWithLineEnds) {
    rig.feed("alpha beta\r\ngamma delta");
    // The drag runs from the "b" in column 6 of row 0 to column 5 of row 1. The end column is
    // exclusive: "gamma" fills columns 0 to 4, and the space in column 5 is not copied.
    rig.view->MouseDown(true, x_of(6), y_of(0));
    rig.view->MouseMove(x_of(5), y_of(1));
    rig.view->MouseUp();
    ASSERT_TRUE(rig.view->HasSelection());
    rig.view->CopySelection();
    EXPECT_EQ(clipboard_text(rig.window), "beta\r\ngamma");

    // Block mode from the right button.
    rig.view->MouseDown(false, x_of(1), y_of(0));
    rig.view->MouseMove(x_of(4), y_of(1));
    rig.view->MouseUp();
    rig.view->CopySelection();
    EXPECT_EQ(clipboard_text(rig.window), "lph\r\namm");
}

TEST_F(SelectTest, ClickWithoutDragLeavesTheClipboardAlone) {
    rig.feed("text");
    // A known text goes in first, so that a copy of nothing shows up if it empties or replaces the
    // clipboard.
    set_clipboard_text(rig.window, "keep");
    rig.view->MouseDown(true, x_of(1), y_of(0));
    rig.view->MouseUp();
    EXPECT_FALSE(rig.view->HasSelection());
    rig.view->CopySelection();
    EXPECT_EQ(clipboard_text(rig.window), "keep");
}

TEST_F(SelectTest, EndingASelectionRepaintsItsLastRow) {
    rig.feed("one row selected");
    rig.view->SetSelection(kSelectLineMode, 0, 0, 8, 0);
    // Drops the runs drawn while the selection was set; those left afterwards come from
    // EndSelection.
    rig.view->clear();
    rig.view->EndSelection(true);
    // The loop would also pass if nothing had been drawn, so this flag proves that row 0 was
    // painted at all.
    bool row_painted = false;
    for (const DrawnRun& r : rig.view->runs) {
        if (r.y != 0) continue;
        row_painted = true;
        EXPECT_EQ(r.attribute_word & kAttrReverse, 0) << r.text;
    }
    EXPECT_TRUE(row_painted);
    EXPECT_FALSE(rig.view->InSelectMode());
}

TEST_F(SelectTest, DraggingAboveTheWindowScrollsEveryTick) {
    kvt::testing::use_fake_clock();
    for (int i = 0; i < 40; ++i) rig.feed("l" + std::to_string(i) + "\r\n");
    // Scrolls are flushed before the history is counted, so that the differences below come from
    // the drag alone.
    rig.view->FlushScroll();
    const int history = rig.view->screen().history_count();
    rig.view->MouseDown(true, x_of(2), y_of(3));
    // One cell height above the client area. The injected move needs screen coordinates, while
    // MouseMove takes client ones, so the pointer and the view agree on the place.
    POINT above{x_of(2), -h};
    ClientToScreen(rig.window, &above);
    kvt::testing::inject_mouse_move(above);
    kvt::testing::pump_messages();
    rig.view->MouseMove(x_of(2), -h);
    EXPECT_EQ(rig.view->screen().history_count(), history - 1);
    // The move itself scrolled one line and each of the three 100 ms ticks scrolls one more, so
    // the history shrinks by 4 in all. The text moves down as many rows, which takes the anchor
    // from row 3 to row 7.
    for (int tick = 0; tick < 3; ++tick) {
        kvt::testing::advance_clock(std::chrono::milliseconds(100));
        kvt::testing::pump_messages();
    }
    EXPECT_EQ(rig.view->screen().history_count(), history - 4);
    EXPECT_EQ(rig.view->selection_.anchor_row, 3 + 4) << "the anchor stays on its cell";
    rig.view->MouseUp();
    // Time for three more ticks passes; a scroll timer that outlived the release would change the
    // count.
    kvt::testing::advance_clock(std::chrono::milliseconds(300));
    kvt::testing::pump_messages();
    EXPECT_EQ(rig.view->screen().history_count(), history - 4) << "no scrolling after release";
}

TEST_F(SelectTest, SelectAllCopiesFromTheOldestLineToTheNewest) {
    // Thirty lines and "last" make 31 on a 24-row screen, so the oldest lines lie in the history
    // and the copy must reach back beyond the visible rows.
    for (int i = 0; i < 30; ++i) rig.feed("n" + std::to_string(i) + "\r\n");
    rig.feed("last");
    rig.view->SelectAll();
    rig.view->CopySelection();
    const std::string text = clipboard_text(rig.window);
    EXPECT_EQ(text.substr(0, 4), "n0\r\n");
    EXPECT_EQ(text.substr(text.size() - 4), "last");
}

TEST_F(SelectTest, PageDownAtTheEndLeavesTheViewUnchanged) {
    for (int i = 0; i < 60; ++i) rig.feed("p" + std::to_string(i) + "\r\n");
    rig.view->FlushScroll();
    rig.view->ToggleSelectMode(kSelectLineMode);
    const int history = rig.view->screen().history_count();
    rig.view->SelectKey(VK_NEXT);
    EXPECT_EQ(rig.view->screen().history_count(), history);
    // A page is one row less than the 24 on the screen, hence 23.
    rig.view->SelectKey(VK_PRIOR);
    EXPECT_EQ(rig.view->screen().history_count(), history - 23);
    rig.view->ToggleSelectMode(kSelectLineMode);
    EXPECT_FALSE(rig.view->InSelectMode());
}

TEST_F(SelectTest, ShiftedArrowKeysExtendFromTheCursorCell) {
    rig.feed("abcdef\r\nghijkl\x1b[1;2H"); // the cursor on row 0, column 1
    rig.view->ToggleSelectMode(kSelectLineMode);
    // SelectKey has no argument for Shift, so the key is pressed by injection, and the messages
    // are pumped before the arrow keys are handled.
    ASSERT_TRUE(kvt::testing::inject_key(kvt::testing::x_key_left_shift, true));
    kvt::testing::pump_messages();
    // Three steps right take the end from column 1 to 4, and one step down puts it on row 1. With
    // the end exclusive, row 0 gives "bcdef" and row 1 gives columns 0 to 3, "ghij".
    for (int i = 0; i < 3; ++i) rig.view->SelectKey(VK_RIGHT);
    rig.view->SelectKey(VK_DOWN);
    kvt::testing::inject_key(kvt::testing::x_key_left_shift, false);
    kvt::testing::pump_messages();
    rig.view->CopySelection();
    EXPECT_EQ(clipboard_text(rig.window), "bcdef\r\nghij") << "from the cursor's cell";

    rig.view->SelectKey(VK_DOWN); // without Shift the selection goes, the mode stays
    EXPECT_FALSE(rig.view->HasSelection());
    EXPECT_TRUE(rig.view->InSelectMode());
}

TEST_F(SelectTest, PasteSendsLinesAndPiecesWithoutTheLineFeeds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> writes;
    };
    // A carriage return ends a write and stays in it, while the line feed is dropped. Longer text
    // goes out in pieces of at most 132 characters: 300 = 132 + 132 + 36. The DEL literal is split
    // because the "b" would otherwise be read as another hex digit of the escape.
    const std::vector<Case> cases = {
        {"two lines", "ls -l\r\npwd", {"ls -l\r", "pwd"}},
        {"a long line",
         std::string(300, 'x'),
         {std::string(132, 'x'), std::string(132, 'x'), std::string(36, 'x')}},
        {"DEL rings the bell instead",
         "a\x7f"
         "b",
         {"ab"}},
    };
    for (const Case& c : cases) {
        // The link is shared by the cases and keeps adding writes, so each case starts from an
        // empty list.
        link.writes.clear();
        set_clipboard_text(rig.window, c.text);
        rig.view->PasteClipboard();
        EXPECT_EQ(link.writes, c.writes) << c.name;
    }
    // The clipboard still holds the last case's text, so an empty list here is due to the closed
    // link and not to a lack of text.
    link.open = false;
    link.writes.clear();
    rig.view->PasteClipboard();
    EXPECT_TRUE(link.writes.empty()) << "nothing without a session";
}

} // namespace
} // namespace trmvue32::testing
