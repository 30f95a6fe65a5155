// The selection's span in buffer terms and its text, and Select All's corners.
#include "screen_rig.h"
#include "selection_text.h"

#include <gtest/gtest.h>

namespace trmvue32 {
namespace {

using testing::put_line;
using testing::scroll_lines;

// Each test starts from a 24-row screen whose rows carry their own numbers, so the expected text
// shows which cells were taken. The text helper runs the whole path: corners in view terms become
// a span through the window's offsets, and the span is then read from the ring.
class SelectionText : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int row = 0; row < 24; ++row)
            put_line(screen, screen.ring_line_of_row(row), "row " + std::to_string(row) + "  ");
    }
    std::string text(SelectionCorners c) {
        return trmvue32::SelectionText(screen, SpanOfSelection(c, window));
    }
    ScreenModel screen;
    ViewWindow window;
};

TEST_F(SelectionText, LineAndBlockModes) {
    // The numbers are column, row, column, row, and the end column is exclusive: column 2 of row 3
    // up to column 3 of row 5.
    EXPECT_EQ(text({kSelectionLine, 2, 3, 3, 5}), "w 3\r\nrow 4\r\nrow");
    EXPECT_EQ(text({kSelectionLine, 3, 5, 2, 3}), "w 3\r\nrow 4\r\nrow") << "dragged upwards";
    EXPECT_EQ(text({kSelectionLine, 4, 7, 1, 7}), "ow ") << "one row: min to max";
    EXPECT_EQ(text({kSelectionBlock, 3, 1, 1, 2}), "ow\r\now");
}

TEST_F(SelectionText, FollowsTheWindowOffsets) {
    window.vertical_offset = 10;
    window.horizontal_offset = 4;
    // View row 0 is screen row 10, and columns 0-2 become 4-6, the digits of "row 10".
    EXPECT_EQ(text({kSelectionLine, 0, 0, 2, 0}), "10");
}

TEST_F(SelectionText, SelectAllCoversTheBufferToTheNewestLine) {
    scroll_lines(screen, 76); // 100 lines in use, the ring of 150 not yet full
    put_line(screen, screen.ring_line_of_row(23), "newest");
    put_line(screen, 0, "oldest");
    SelectionCorners all = SelectAllCorners(screen, window, kSelectionLine);
    EXPECT_EQ(all.anchor_row, -76);
    EXPECT_EQ(all.end_row, 23);
    std::string copied = text(all);
    EXPECT_EQ(copied.substr(0, 6), "oldest");
    EXPECT_EQ(copied.substr(copied.size() - 6), "newest");

    scroll_lines(screen, 100); // now full
    put_line(screen, screen.ring_line_of_row(23), "latest");
    all = SelectAllCorners(screen, window, kSelectionLine);
    EXPECT_EQ(all.end_row - all.anchor_row + 1, 150);
    copied = text(all);
    EXPECT_EQ(copied.substr(copied.size() - 6), "latest");
}

} // namespace
} // namespace trmvue32
