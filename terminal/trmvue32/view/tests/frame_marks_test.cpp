// The marks a fed buffer leaves for the frame's paint: rows outside the screen mark nothing, a
// change of the row count drops the old marks, and a paint takes what waits once.
#include "frame_marks.h"

#include <gtest/gtest.h>

#include <vector>

namespace trmvue32 {
namespace {

struct Mark {
    int row; // -2 marks the whole screen
    int rows;
};

struct MarksCase {
    const char* name;
    std::vector<Mark> marks;
    bool pending;
    bool all;
    std::vector<int> rows;
};

class FrameMarksCases : public ::testing::TestWithParam<MarksCase> {};

TEST_P(FrameMarksCases, LeaveWhatThePaintReads) {
    const MarksCase& c = GetParam();
    FrameMarks marks;
    for (const Mark& m : c.marks) {
        if (m.row == -2)
            marks.mark_all();
        else
            marks.mark_row(m.row, m.rows);
    }
    EXPECT_EQ(marks.pending(), c.pending);
    EXPECT_EQ(marks.all(), c.all);
    std::vector<int> marked;
    for (std::size_t row = 0; row < marks.row_count() + 2; ++row)
        if (marks.row_marked(row)) marked.push_back(int(row));
    EXPECT_EQ(marked, c.rows);

    EXPECT_EQ(marks.begin_paint(), c.pending);
    marks.clear();
    EXPECT_FALSE(marks.begin_paint());
    EXPECT_FALSE(marks.all());
    for (std::size_t row = 0; row < marks.row_count(); ++row) EXPECT_FALSE(marks.row_marked(row));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameMarksCases,
    ::testing::Values(MarksCase{"Nothing", {}, false, false, {}},
                      MarksCase{"TwoRows", {{3, 24}, {0, 24}}, true, false, {0, 3}},
                      MarksCase{"RowsOutsideTheScreen", {{-1, 24}, {24, 24}}, false, false, {}},
                      MarksCase{"RowCountChanged", {{2, 24}, {5, 30}}, true, false, {5}},
                      MarksCase{"WholeScreen", {{4, 24}, {-2, 0}}, true, true, {4}}),
    [](const ::testing::TestParamInfo<MarksCase>& info) { return info.param.name; });

} // namespace
} // namespace trmvue32
