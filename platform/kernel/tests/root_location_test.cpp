// Where the root is: a relative KVT_ROOT names the directory it names from where the process
// started, for everything below it (platform.ini, the drives, the settings), whatever the
// process's current directory is later, and its children are given the same root.
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Started with a relative root; moves elsewhere before the root is first used.
KVT_CHILD_MAIN(use_relative_root) {
    const fs::path elsewhere = args.at(1);
    if (::chdir(elsewhere.c_str()) != 0) return 20;
    if (kvt::root_dir() != args.at(0)) return 21;
    const char* inherited = std::getenv("KVT_ROOT");
    if (!inherited || inherited != args.at(0)) return 22;
    if (!WritePrivateProfileStringA("Placed", "Here", "1", "C:\\PLACED.INI")) return 23;
    return 0;
}

TEST(RootLocation, ARelativeRootIsMadeAbsoluteOnceAtStart) {
    char pattern[] = "/tmp/kvt-relative-root-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = fs::canonical(pattern);
    const fs::path started_in = scratch / "start";
    const fs::path moved_to = started_in / "deeper";
    fs::create_directories(moved_to);
    const fs::path root = scratch / "relroot";

    const std::string own_root = kvt::testing::root_dir();
    const fs::path own_directory = fs::current_path();
    fs::current_path(started_in);
    ::setenv("KVT_ROOT", "../relroot", 1);
    const int code =
        kvt::testing::run_child("use_relative_root", {root.string(), moved_to.string()});
    ::setenv("KVT_ROOT", own_root.c_str(), 1);
    fs::current_path(own_directory);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(root / "platform.ini"));
    EXPECT_TRUE(fs::exists(root / "c/PLACED.INI"));
    // Nothing was made against the directory the child moved to.
    EXPECT_FALSE(fs::exists(started_in / "relroot"));
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// Looks for drive C: of a root that another process may be making at this moment.
KVT_CHILD_MAIN(find_drive_c) {
    return GetDriveTypeA("C:\\") == DRIVE_FIXED ? 0 : 30;
}

// Programs started at once on a fresh root all find its default drives: none reads the
// settings file that another is still writing.
TEST(RootLocation, ProgramsStartingAtOnceOnAFreshRootAllFindItsDrives) {
    char pattern[] = "/tmp/kvt-fresh-roots-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    const std::string own_root = kvt::testing::root_dir();
    int failed = 0;
    for (int round = 0; round < 50; ++round) {
        const fs::path root = scratch / std::to_string(round);
        ::setenv("KVT_ROOT", root.c_str(), 1);
        std::vector<pid_t> children;
        for (int i = 0; i < 12; ++i) children.push_back(kvt::testing::spawn_child("find_drive_c"));
        for (pid_t child : children)
            failed += kvt::testing::wait_child(child, std::chrono::seconds(60)) != 0;
    }
    ::setenv("KVT_ROOT", own_root.c_str(), 1);
    EXPECT_EQ(failed, 0);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

} // namespace
