// What the layer makes below a fresh root is the user's own, even under an open umask: the
// root, its drive and well-known directories, platform.ini, the registry, a new profile and
// a temporary file.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A child process clears its umask and makes one thing of each kind below a root that does not
// exist yet; the parent then checks the permission bits from outside. KVT_ROOT is changed just
// around the spawn, so the child works on the scratch root while the parent's own setting is back
// before it waits. Exit codes 20 to 23 tell which call in the child failed, and modes are compared
// after an exit code of 0.
KVT_CHILD_MAIN(fill_fresh_root) {
    ::umask(0);
    char temp_dir[MAX_PATH], temp_file[MAX_PATH];
    if (GetTempPathA(sizeof temp_dir, temp_dir) == 0) return 20;
    if (GetTempFileNameA(temp_dir, "prv", 0, temp_file) == 0) return 21;
    if (!WritePrivateProfileStringA("Session", "Host", "example", "private.ini")) return 22;
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Privacy", &key) != ERROR_SUCCESS) return 23;
    RegCloseKey(key);
    return 0;
}

TEST(FreshRoot, EverythingMadeIsPrivate) {
    char pattern[] = "/tmp/kvt-root-privacy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::filesystem::path scratch = pattern;
    std::filesystem::path root = scratch / "root";
    std::string own = kvt::testing::root_dir();
    ::setenv("KVT_ROOT", root.c_str(), 1);
    pid_t child = kvt::testing::spawn_child("fill_fresh_root");
    ::setenv("KVT_ROOT", own.c_str(), 1);
    ASSERT_EQ(kvt::testing::wait_child(child), 0);

    struct Expected {
        std::filesystem::path path;
        unsigned mode;
    };
    std::vector<Expected> expected = {
        {root, 0700},
        {root / "c", 0700},
        {root / "c/TEMP", 0700},
        {root / "c/WINDOWS", 0700},
        {root / "platform.ini", 0600},
        {root / "registry.ini", 0600},
        {root / "c/WINDOWS/private.ini", 0600},
    };
    // The temporary file's name is picked at run time, so it is found by listing the directory;
    // with the seven fixed entries it makes the 8 counted below.
    for (const auto& entry : std::filesystem::directory_iterator(root / "c/TEMP"))
        expected.push_back({entry.path(), 0600});
    EXPECT_EQ(expected.size(), 8u) << "one temporary file";
    for (const Expected& e : expected) {
        // lstat judges the entry itself, so a symbolic link would not pass on the mode of its
        // target.
        struct stat st {};
        ASSERT_EQ(::lstat(e.path.c_str(), &st), 0) << e.path;
        EXPECT_EQ(st.st_mode & 0777, e.mode) << e.path;
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

} // namespace
