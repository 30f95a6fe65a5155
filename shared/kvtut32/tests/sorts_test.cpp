// The index sorts: whole ranges and sub-ranges, through callbacks that see only indexes.
#include "kvtut32_library.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The context handed to the callbacks. It owns the values and records the lowest and highest index
// the sort asked for. The extremes start out reversed, so INT32_MIN in highest_index_seen means no
// callback ran.
struct Items {
    std::vector<int> values;
    int lowest_index_seen = INT32_MAX;
    int highest_index_seen = INT32_MIN;

    void saw(int i) {
        lowest_index_seen = std::min(lowest_index_seen, i);
        highest_index_seen = std::max(highest_index_seen, i);
    }
};

// Returns -1, 0 or 1 from two comparisons, since a plain subtraction could overflow. For 5 and 9
// it gives 0 - 1 = -1. The use of at() rejects an index outside the vector instead of reading
// stray memory.
int CALLBACK compare_items(LPVOID context, int i, int j) {
    auto* items = static_cast<Items*>(context);
    items->saw(i);
    items->saw(j);
    int a = items->values.at(size_t(i)), b = items->values.at(size_t(j));
    return (a > b) - (a < b);
}

void CALLBACK swap_items(LPVOID context, int i, int j) {
    auto* items = static_cast<Items*>(context);
    items->saw(i);
    items->saw(j);
    std::swap(items->values.at(size_t(i)), items->values.at(size_t(j)));
}

// The fixed seed makes each run sort the same data. The unsigned state wraps by definition, and
// its upper half is used because the low bits of such a generator repeat after short periods.
std::vector<int> pseudo_random(size_t count, int range) {
    std::vector<int> values;
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        values.push_back(int((state >> 16) % uint32_t(range)));
    }
    return values;
}

struct SortKind {
    const char* name;
    bool quick;
};

class Sorts : public Kvtut32Test, public ::testing::WithParamInterface<SortKind> {
  protected:
    // The base set-up must come first. A failed load is fatal here, so GoogleTest skips the test
    // body.
    void SetUp() override {
        Kvtut32Test::SetUp();
        ASSERT_TRUE(kv.load());
    }
    // The count is passed as a WORD, so an input may hold at most 65535 items.
    void sort_all(Items& items) {
        WORD count = WORD(items.values.size());
        if (GetParam().quick)
            kv.Qsort1KVT(&items, count, compare_items, swap_items);
        else
            kv.ShellSort1KVT(&items, count, compare_items, swap_items);
    }
    // Both bounds are inclusive: first 5 and last 9 cover five items.
    void sort_range(Items& items, WORD first, WORD last) {
        if (GetParam().quick)
            kv.Qsort2KVT(&items, first, last, compare_items, swap_items);
        else
            kv.ShellSort2KVT(&items, first, last, compare_items, swap_items);
    }
};

TEST_P(Sorts, WholeRangeEndsSorted) {
    const std::vector<std::vector<int>> inputs = {
        {},
        {1},
        {2, 1},
        {3, 3, 1, 2},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        pseudo_random(500, 1000),
        pseudo_random(500, 3), // many equal items
    };
    for (const auto& input : inputs) {
        // Items takes a copy, which leaves the input unsorted for std::sort to build the expected
        // result from.
        Items items{input};
        sort_all(items);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(items.values, expected) << input.size() << " items";
        // An empty input triggers no callback, so the recorded extremes still hold their start
        // values and would fail these checks.
        if (!input.empty()) {
            EXPECT_GE(items.lowest_index_seen, 0);
            EXPECT_LT(items.highest_index_seen, int(input.size()));
        }
    }
}

TEST_P(Sorts, SubRangeLeavesTheOthersUntouched) {
    Items items{{14, 13, 12, 11, 10, 9, 3, 7, 1, 5, 4, 2, 0, 6, 8}};
    std::vector<int> expected = items.values;
    // std::sort excludes its end, hence 10 for the inclusive last index 9. The items 9, 3, 7, 1, 5
    // become 1, 3, 5, 7, 9, and the neighbours on both sides stay out of order.
    std::sort(expected.begin() + 5, expected.begin() + 10);
    sort_range(items, 5, 9);
    EXPECT_EQ(items.values, expected);
    EXPECT_EQ(items.lowest_index_seen, 5);
    EXPECT_EQ(items.highest_index_seen, 9);

    Items untouched{{3, 2, 1}};
    // A last index below the first means an empty range, and equal ones a single item. Neither
    // needs a comparison.
    sort_range(untouched, 2, 1);
    sort_range(untouched, 1, 1);
    EXPECT_EQ(untouched.values, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(untouched.highest_index_seen, INT32_MIN) << "an empty range calls nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Sorts,
                         ::testing::Values(SortKind{"quick", true}, SortKind{"shell", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 65535 is the largest WORD, so index arithmetic kept in 16 bits would wrap here. The input is in
// descending order and its highest index is 65534.
TEST_F(Kvtut32Test, QuicksortHandlesTheLargestCount) {
    ASSERT_TRUE(kv.load());
    Items items;
    for (int i = 0; i < 65535; ++i) items.values.push_back(65535 - i);
    kv.Qsort1KVT(&items, 65535, compare_items, swap_items);
    EXPECT_TRUE(std::is_sorted(items.values.begin(), items.values.end()));
    EXPECT_EQ(items.highest_index_seen, 65534);
}

} // namespace
