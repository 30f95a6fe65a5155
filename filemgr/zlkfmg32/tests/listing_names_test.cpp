// The listing benchmark's file names stay distinct and in range for its largest directory, a
// million files, past the point where the product outgrows 32 bits.
#include "listing_names.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

TEST(ListingNames, AMillionFilesHaveAMillionDistinctNames) {
    constexpr int count = 1'000'000;
    // From Python's exact integers: 271185 * 7919 = 2,147,514,015, just past 2^31 - 1.
    EXPECT_EQ(zlkfmg32::listing_file_name(271'185, count), "file514015.dat");
    std::unordered_set<std::string> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) names.insert(zlkfmg32::listing_file_name(i, count));
    EXPECT_EQ(names.size(), size_t(count));
}

} // namespace
