// Region algebra, polygon regions and the HRGN calls with their error paths.
#include "region.h"
#include "gdi_test_support.h"
#include "win/kernel/errors.h"

using kvt::gdi::Region;

namespace {

// Checks region algebra on Region values first and then the same ideas through HRGN handles. The
// algebra tests compare results both as whole regions and as rectangle lists, which pins down the
// banded form that drawing code can walk from top to bottom. The handle tests look at the
// complexity codes, the bounding boxes and the last error left by failing calls.
struct AlgebraCase {
    const char* name;
    Region::Op op;
    RECT a;
    RECT b;
    std::vector<RECT> expected; // canonical banded rectangles
};

TEST(RegionAlgebra, CombinesOverlappingRectangles) {
    const AlgebraCase cases[] = {
        {"union",
         Region::Op::unite,
         {0, 0, 10, 10},
         {5, 5, 15, 15},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"intersect", Region::Op::intersect, {0, 0, 10, 10}, {5, 5, 15, 15}, {{5, 5, 10, 10}}},
        {"subtract",
         Region::Op::subtract,
         {0, 0, 10, 10},
         {5, 5, 15, 15},
         {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {"xor",
         Region::Op::exclusive_or,
         {0, 0, 10, 10},
         {5, 5, 15, 15},
         {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
        {"disjoint intersect", Region::Op::intersect, {0, 0, 5, 5}, {5, 0, 10, 5}, {}},
        {"touching union merges", Region::Op::unite, {0, 0, 5, 5}, {5, 0, 10, 5}, {{0, 0, 10, 5}}},
        {"stacked union merges", Region::Op::unite, {0, 0, 5, 5}, {0, 5, 5, 9}, {{0, 0, 5, 9}}},
        {"hole",
         Region::Op::subtract,
         {0, 0, 9, 9},
         {3, 3, 6, 6},
         {{0, 0, 9, 3}, {0, 3, 3, 6}, {6, 3, 9, 6}, {0, 6, 9, 9}}},
    };
    for (const AlgebraCase& c : cases) {
        Region result = Region(c.a).combined(Region(c.b), c.op);
        // Equality alone would not show how the pixels are split into rectangles, so the list is
        // compared entry by entry as well.
        EXPECT_EQ(result, Region::from_rects(c.expected)) << c.name;
        // Stops the test on a different count, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(result.rects().size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(result.rects()[i], c.expected[i]) << c.name;
    }
}

TEST(RegionAlgebra, EqualityIgnoresHowTheRegionWasBuilt) {
    // Both expressions describe the 10 by 10 square without its lower right quarter, one by adding
    // two rectangles and one by cutting a corner away.
    Region l_shape = Region(0, 0, 10, 5).united(Region(0, 5, 5, 10));
    Region same = Region(0, 0, 10, 10).subtracted(Region(5, 5, 10, 10));
    EXPECT_EQ(l_shape, same);
    EXPECT_FALSE(l_shape == Region(0, 0, 10, 10));
    EXPECT_EQ(Region(5, 5, 5, 9), Region()); // empty rectangles are no pixels
}

TEST(RegionAlgebra, ContainsBoundsAndOffset) {
    Region r = Region(0, 0, 10, 10).subtracted(Region(3, 3, 6, 6));
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(10, 0)); // right edge excluded
    EXPECT_FALSE(r.contains(4, 4));  // inside the hole
    // Offsetting moves the region in place: bounds {0,0,10,10} become {100,-5,110,5}.
    r.offset(100, -5);
    EXPECT_EQ(r.bounds(), (RECT{100, -5, 110, 5}));
    EXPECT_TRUE(r.contains(100, -5));
    EXPECT_EQ(Region().bounds(), (RECT{0, 0, 0, 0}));
}

TEST(RegionAlgebra, PolygonTakesPixelsWhoseCentresAreInside) {
    // Pixel (3,3) has its centre at (3.5,3.5), inside the square, while column 4 has its centres
    // at 4.5, outside, so the result ends at 4 exclusive.
    POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(Region::from_polygon(square, Region::FillMode::alternate), Region(0, 0, 4, 4));
    // A self-overlapping star: winding fills the centre, alternate leaves it empty.
    POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    Region alternate = Region::from_polygon(star, Region::FillMode::alternate);
    Region winding = Region::from_polygon(star, Region::FillMode::winding);
    // The outline winds twice around the centre: an even count is outside for alternate, a nonzero
    // count is inside for winding. The tip at (10,3) is enclosed once and so filled.
    EXPECT_FALSE(alternate.contains(10, 10));
    EXPECT_TRUE(winding.contains(10, 10));
    EXPECT_TRUE(alternate.contains(10, 3));
}

TEST(RegionHandles, CombineReportsTheResultingComplexity) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // The destination's old content does not matter, so one handle can take each result in turn.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
    HRGN far = CreateRectRgn(50, 50, 60, 60);
    EXPECT_EQ(CombineRgn(out, a, far, RGN_AND), NULLREGION);
    // RGN_COPY reads the first source alone, so a null second source is accepted here, unlike with
    // RGN_AND in the next test.
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_COPY), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
    EXPECT_TRUE(PtInRegion(out, 0, 0));
    EXPECT_FALSE(PtInRegion(out, 10, 0));

    // Reversed corners are accepted, as Win32 does.
    HRGN reversed = CreateRectRgn(10, 10, 0, 0);
    EXPECT_EQ(GetRgnBox(reversed, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 10}));

    for (HRGN r : {a, b, out, far, reversed}) EXPECT_TRUE(DeleteObject(r));
}

TEST(RegionHandles, BadHandlesAndModesFail) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    // Clears the last error so that the code read below must come from the failing call.
    SetLastError(0);
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CombineRgn(a, a, a, 99), ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HBRUSH brush = CreateSolidBrush(0);
    RECT box;
    EXPECT_EQ(GetRgnBox(reinterpret_cast<HRGN>(brush), &box), ERROR); // wrong kind
    DeleteObject(a);
    EXPECT_EQ(GetRgnBox(a, nullptr), ERROR); // stale handle
    DeleteObject(brush);
}

} // namespace
