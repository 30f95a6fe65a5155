// The drive list and the directory-tree list, including a tree whose link leads back into it.
#include "cmkvt32_library.h"

#include <algorithm>
#include <filesystem>

namespace {

// Fills a list box with the drives or with a directory tree and compares the items read back from
// it. The tree tests create directories by writing files into them, choose a current directory,
// run the walk and then check that the current directory is unchanged. The order of sibling
// directories is not asserted; only the start and a parent's place before its child are.
constexpr int list_id = 400;

class ListFillers : public Cmkvt32Test {
  protected:
    void SetUp() override {
        Cmkvt32Test::SetUp();
        make_parent();
        list = make_child("ListBox", WS_HSCROLL, list_id);
    }
    std::vector<std::string> listed() const { return items(list, LB_GETCOUNT, LB_GETTEXT); }
    static std::string current() {
        char text[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof(text), text);
        return text;
    }
    HWND list = nullptr;
};

TEST_F(ListFillers, DrivesAreListedLowerCaseWithTheirLabels) {
    cm.DisplayDriveList(list, LB_ADDSTRING, 0);
    std::vector<std::string> drives = listed();
    // The space after the colon belongs to the item even when no label text follows, so the search
    // text must include it.
    EXPECT_NE(std::find(drives.begin(), drives.end(), "c: "), drives.end());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "z: "), drives.end());
    EXPECT_EQ(std::find(drives.begin(), drives.end(), "q: "), drives.end());
    // A list box starts with a horizontal extent of 0, so a larger value shows that the filler set
    // one for scrolling.
    EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 4);
}

TEST_F(ListFillers, TreeIsListedDepthFirstAndTheCurrentDirectoryKept) {
    kvt::testing::write_root_file("c/Tree/One/Deep/file", "");
    kvt::testing::write_root_file("c/Tree/Two/file", "");
    // This directory and plain.txt are both missing from the expected list: names starting with a
    // dot and ordinary files are left out.
    kvt::testing::write_root_file("c/Tree/.hidden/file", "");
    kvt::testing::write_root_file("c/Tree/plain.txt", "");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Tree\\Two"));
    cm.FindSubdirectoriesKVT(list, "C:\\Tree", LB_ADDSTRING);
    std::vector<std::string> tree = listed();
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree[0], "c:\\tree");
    std::vector<std::string> expected = {"c:\\tree", "c:\\tree\\one", "c:\\tree\\one\\deep",
                                         "c:\\tree\\two"};
    // Sorts a copy, because the original order is still needed below to check that Deep follows
    // One.
    std::vector<std::string> sorted = tree;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    auto deep = std::find(tree.begin(), tree.end(), "c:\\tree\\one\\deep");
    auto one = std::find(tree.begin(), tree.end(), "c:\\tree\\one");
    // Must stop the test if One is missing, since one + 1 would step past the end of the vector.
    ASSERT_NE(one, tree.end());
    EXPECT_EQ(deep, one + 1) << "a directory's subtree follows it";
    EXPECT_EQ(current(), "C:\\Tree\\Two");
}

TEST_F(ListFillers, TreeWalkThroughALinkLoopEnds) {
    kvt::testing::write_root_file("c/loop/inner/file", "");
    std::filesystem::path inner = kvt::testing::root_dir() + "/c/loop/inner";
    // Link targets are relative to the directory holding the link, so "back" leads to loop and
    // "self" to inner. Following either would repeat the same directories without end; the
    // expected list shows that the links themselves are not listed either.
    std::filesystem::create_directory_symlink("..", inner / "back");
    std::filesystem::create_directory_symlink(".", inner / "self");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    cm.FindSubdirectoriesKVT(list, "C:\\loop", LB_ADDSTRING);
    std::vector<std::string> tree = listed();
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, (std::vector<std::string>{"c:\\loop", "c:\\loop\\inner"}));
    EXPECT_EQ(current(), "C:\\");
}

TEST_F(ListFillers, MissingStartListsNothing) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    cm.FindSubdirectoriesKVT(list, "C:\\absent", LB_ADDSTRING);
    // Not even the start path is listed when it does not exist.
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(current(), "C:\\");
}

} // namespace
