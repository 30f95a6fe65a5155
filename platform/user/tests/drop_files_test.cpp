// File drops: DragAcceptFiles, the WM_DROPFILES record (its exact layout), DragQueryFile's
// count, size and truncation rules, DragQueryPoint, and which window a drop reaches.
#include "recorder.h"
#include "user/drop_files.h"
#include "testing/file_drops.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/shellapi.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvt::user::tests;

namespace {

// Drops files on a frame window and its child and checks which window gets WM_DROPFILES and what
// the record holds. A simulated drop returns the window it chose, the message arrives when the
// queue is pumped, and a recorder hook stores the window and the handle in drops for the test to
// read. Tests about the record alone skip the windows: they make a handle directly or lay out the
// bytes by hand, and free it themselves.
class Drops : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        // Keep every drop that arrives, for the test to read and free.
        recorder().hook = [this](HWND hwnd, UINT message, WPARAM wparam,
                                 LPARAM) -> std::optional<LRESULT> {
            if (message == WM_DROPFILES) drops.push_back({hwnd, reinterpret_cast<HDROP>(wparam)});
            return std::nullopt;
        };
        frame = CreateWindowExA(0, "Recording", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
        child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, frame,
                                nullptr, nullptr, nullptr);
        kvt::testing::pump_messages();
    }
    void TearDown() override {
        // The handles are freed here and not in the tests, because a failed ASSERT leaves a test
        // early.
        for (auto& d : drops) DragFinish(d.drop);
        // The hook captures this, so it must be gone before the fixture is.
        recorder().hook = nullptr;
    }

    struct Drop {
        HWND hwnd;
        HDROP drop;
    };
    std::vector<Drop> drops;
    HWND frame = nullptr;
    HWND child = nullptr;
    const std::vector<std::string> two_files = {"C:\\A.TXT", "C:\\DIR\\LONG NAME.DOC"};
};

// Asks for the length first, which leaves out the NUL, then reads with room for it and cuts it off
// again. The second call must report the same length.
std::string file_at(HDROP drop, UINT index) {
    UINT length = DragQueryFileA(drop, index, nullptr, 0);
    std::string text(length + 1, '\0');
    EXPECT_EQ(DragQueryFileA(drop, index, text.data(), length + 1), length);
    text.resize(length);
    return text;
}

TEST_F(Drops, AcceptingWindowGetsThePathsAndTheClientPoint) {
    DragAcceptFiles(frame, TRUE);
    EXPECT_TRUE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The child does not accept files: the drop goes up to the frame, in its coordinates.
    EXPECT_EQ(kvt::testing::drop_files(child, {5, 6}, two_files), frame);
    kvt::testing::pump_messages();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].hwnd, frame);
    HDROP drop = drops[0].drop;
    // The index 0xFFFFFFFF asks for the number of files.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(file_at(drop, 0), "C:\\A.TXT");
    EXPECT_EQ(file_at(drop, 1), "C:\\DIR\\LONG NAME.DOC");
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    // The child sits at (50, 40) in the frame, so its point (5, 6) is (55, 46) there.
    EXPECT_EQ(pt.x, 55);
    EXPECT_EQ(pt.y, 46);
}

TEST_F(Drops, RecordHasTheWin32Layout) {
    DragAcceptFiles(frame, TRUE);
    ASSERT_TRUE(kvt::testing::drop_files(frame, {7, 8}, two_files));
    kvt::testing::pump_messages();
    ASSERT_EQ(drops.size(), 1u);
    // The drop handle is a global memory handle, so the block has to be locked before its bytes
    // can be read.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drops[0].drop);
    auto* bytes = static_cast<const char*>(GlobalLock(block));
    ASSERT_TRUE(bytes);
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof header);
    // The paths start right behind the header: 4 bytes of offset, 8 of point and two flags of 4
    // make 20.
    EXPECT_EQ(header.pFiles, 20u);
    EXPECT_EQ(header.pt.x, 7);
    EXPECT_EQ(header.pt.y, 8);
    EXPECT_FALSE(header.fNC);
    EXPECT_FALSE(header.fWide);
    // Each path ends with a NUL, and one more NUL ends the list.
    const char expected[] = "C:\\A.TXT\0C:\\DIR\\LONG NAME.DOC\0"; // and the array's own NUL
    // A global block may be larger than was asked for, so this checks a lower bound.
    ASSERT_GE(GlobalSize(block), 20 + sizeof expected);
    EXPECT_EQ(std::memcmp(bytes + 20, expected, sizeof expected), 0);
    GlobalUnlock(block);
}

TEST_F(Drops, QueryFileSizesAndTruncation) {
    HDROP drop = kvt::user::make_drop_handle({0, 0}, false, two_files);
    ASSERT_TRUE(drop);
    struct Case {
        UINT index;
        UINT cch;
        UINT result;
        const char* text;
    };
    // The buffer size counts the NUL but the result does not. C:\A.TXT has 8 characters, so a size
    // of 9 holds it whole, 8 returns 7, and 1 returns 0 with an empty string.
    const Case cases[] = {
        {0, 100, 8, "C:\\A.TXT"}, // fits
        {0, 9, 8, "C:\\A.TXT"},   // just fits with its NUL
        {0, 8, 7, "C:\\A.TX"},    // one short: cut, still terminated
        {1, 4, 3, "C:\\"},        {0, 1, 0, ""}, {2, 100, 0, "untouched"}, // past the last file
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the case past the last file can show that the buffer was left
        // alone.
        char buffer[100] = "untouched";
        EXPECT_EQ(DragQueryFileA(drop, c.index, buffer, c.cch), c.result) << c.index << c.cch;
        EXPECT_STREQ(buffer, c.text) << c.index << " " << c.cch;
    }
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 20u);
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
    // This handle did not come through the hook, so TearDown doesn't know it.
    DragFinish(drop);
}

TEST_F(Drops, NonClientDropCarriesScreenPointAndQueryPointSaysSo) {
    DragAcceptFiles(frame, TRUE);
    RECT window;
    GetWindowRect(frame, &window);
    // Five pixels below the window's top edge is still above the client area, which the assertion
    // on the negative client y confirms.
    POINT caption{window.left + 40, window.top + 5};
    POINT client = caption;
    ScreenToClient(frame, &client);
    ASSERT_LT(client.y, 0);
    EXPECT_EQ(kvt::testing::drop_files(frame, client, two_files), frame);
    kvt::testing::pump_messages();
    ASSERT_EQ(drops.size(), 1u);
    POINT pt{};
    // FALSE means that the point is outside the client area; it is filled in all the same, in
    // screen coordinates.
    EXPECT_FALSE(DragQueryPoint(drops[0].drop, &pt));
    EXPECT_EQ(pt.x, caption.x);
    EXPECT_EQ(pt.y, caption.y);
}

TEST_F(Drops, WindowsThatDoNotTakeDropsGetNothing) {
    // Nobody accepts yet.
    EXPECT_EQ(kvt::testing::drop_files(child, {5, 5}, two_files), nullptr);
    // Accepting and then refusing again.
    DragAcceptFiles(frame, TRUE);
    DragAcceptFiles(frame, FALSE);
    EXPECT_FALSE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(kvt::testing::drop_files(frame, {5, 5}, two_files), nullptr);
    // A disabled window refuses, as does an empty list.
    DragAcceptFiles(frame, TRUE);
    EnableWindow(frame, FALSE);
    EXPECT_EQ(kvt::testing::drop_files(frame, {5, 5}, two_files), nullptr);
    // Enabled again so that the empty list is the one reason left to refuse the next drop.
    EnableWindow(frame, TRUE);
    EXPECT_EQ(kvt::testing::drop_files(frame, {5, 5}, {}), nullptr);
    kvt::testing::pump_messages();
    // Checked after pumping: the refused drops must not have queued a message either.
    EXPECT_TRUE(drops.empty());
}

TEST_F(Drops, ChildThatAcceptsTakesItsOwnDrops) {
    DragAcceptFiles(frame, TRUE);
    DragAcceptFiles(child, TRUE);
    // Both windows accept, and the one under the point wins; the frame is tried only if the child
    // doesn't accept.
    EXPECT_EQ(kvt::testing::drop_files(child, {3, 4}, two_files), child);
    kvt::testing::pump_messages();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].hwnd, child);
}

// Records built by hand, as other code may build them: bad ones read as empty, never past
// their block; a wide record reads back in the ANSI code page.
HDROP raw_drop(const DROPFILES& header, const void* tail, size_t tail_size) {
    // The block gets just the header and the given tail, with no terminator added, so the caller
    // decides how the list ends. The caller also owns the handle and frees it with DragFinish.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + tail_size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, tail, tail_size);
    GlobalUnlock(block);
    return reinterpret_cast<HDROP>(block);
}

TEST(DropRecords, MalformedRecordsReadAsEmptyAndWideOnesAreConverted) {
    DROPFILES header{};
    header.pFiles = 5000; // past the end
    HDROP far_offset = raw_drop(header, "A\0\0", 3);
    EXPECT_EQ(DragQueryFileA(far_offset, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(far_offset);

    header.pFiles = 20;
    // Four bytes leave out the literal's own NUL, so the path runs up to the end of the data with
    // nothing to end it.
    HDROP unterminated = raw_drop(header, "C:\\X", 4);
    EXPECT_EQ(DragQueryFileA(unterminated, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(unterminated);

    header.fWide = TRUE;
    // The NUL written after B ends that path and the array's own ends the list. sizeof gives
    // bytes, two per unit, as raw_drop expects.
    const char16_t wide[] = u"C:\\CAF\u00C9\0C:\\B\0";
    HDROP wide_drop = raw_drop(header, wide, sizeof wide);
    EXPECT_EQ(DragQueryFileA(wide_drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char buffer[32] = {};
    // The path is 7 units wide but 8 bytes long once converted, and the result counts bytes.
    EXPECT_EQ(DragQueryFileA(wide_drop, 0, buffer, sizeof buffer), 8u); // É takes two bytes
    EXPECT_STREQ(buffer, "C:\\CAF\xC3\x89");
    DragFinish(wide_drop);
}

} // namespace
