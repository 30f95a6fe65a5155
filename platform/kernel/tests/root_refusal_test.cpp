// The root is the user's own: a KVT_ROOT that another user owns, or that others may write to,
// stops the process with a message naming it, and nothing is made in it (its platform.ini,
// which would decide where the drives, settings and desktop go, is neither read nor written).
// A root of the user's own, or one still to be made, is used.
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// Uses the root as a program does at start: its drive C: and a settings file there.
KVT_CHILD_MAIN(use_root) {
    if (GetDriveTypeA("C:\\") != DRIVE_FIXED) return 30;
    return WritePrivateProfileStringA("Placed", "Here", "1", "ROOTUSE.INI") ? 0 : 31;
}

// Gives up root, as a server does once it serves, before it first uses the root.
KVT_CHILD_MAIN(use_root_after_giving_up_root) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
        return 20;
    return kvt::root_dir().empty() ? 21 : 0;
}

struct Scratch {
    fs::path path;
    Scratch() {
        char pattern[] = "/tmp/kvt-root-refusal-XXXXXX";
        if (::mkdtemp(pattern)) path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Runs the child on `root` with its stderr in `log`; its exit code.
int run_on_root(const fs::path& root, const fs::path& log) {
    const std::string own = kvt::testing::root_dir();
    ::setenv("KVT_ROOT", root.c_str(), 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(126);
        const std::string exe = fs::read_symlink("/proc/self/exe");
        ::execl(exe.c_str(), exe.c_str(), "--kvt-child", "use_root", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setenv("KVT_ROOT", own.c_str(), 1);
    return kvt::testing::wait_child(pid);
}

// What the root holds, by relative path.
std::set<std::string> contents(const fs::path& root) {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
         it.increment(error))
        names.insert(fs::relative(it->path(), root).string());
    return names;
}

// Where the planted platform.ini puts drive C:, into the other user's reach.
fs::path planted_drive(const fs::path& root) {
    return root.parent_path() / "elsewhere";
}

void plant_settings(const fs::path& root) {
    fs::create_directory(planted_drive(root));
    std::ofstream(root / "platform.ini")
        << "[Drives]\r\nC=" << planted_drive(root).string() << "\r\n";
}

struct RootCase {
    const char* label;
    bool needs_root;
    std::function<void(const fs::path& root)> prepare;
    const char* reason; // in the refusal; null when the root is used
};

const RootCase root_cases[] = {
    {"missing", false, [](const fs::path&) {}, nullptr},
    {"own_private", false,
     [](const fs::path& root) {
         fs::create_directory(root);
         ::chmod(root.c_str(), 0700);
     },
     nullptr},
    {"own_others_may_read", false,
     [](const fs::path& root) {
         fs::create_directory(root);
         ::chmod(root.c_str(), 0755);
     },
     nullptr},
    {"another_users", true,
     [](const fs::path& root) {
         fs::create_directory(root);
         ::chmod(root.c_str(), 0700);
         plant_settings(root);
         if (::chown((root / "platform.ini").c_str(), nobody, nobody) != 0 ||
             ::chown(root.c_str(), nobody, nobody) != 0)
             std::perror("chown");
     },
     "belongs to user 65534"},
    {"others_may_write", false,
     [](const fs::path& root) {
         fs::create_directory(root);
         plant_settings(root);
         ::chmod(root.c_str(), 0777);
     },
     "is writable by others (mode 0777)"},
    {"its_group_may_write", false,
     [](const fs::path& root) {
         fs::create_directory(root);
         ::chmod(root.c_str(), 0770);
     },
     "is writable by others (mode 0770)"},
    {"a_link_to_a_root_others_may_write", false,
     [](const fs::path& root) {
         const fs::path real = root.string() + ".real";
         fs::create_directory(real);
         ::chmod(real.c_str(), 0777);
         fs::create_directory_symlink(real, root);
     },
     "is writable by others"},
};

class RootDirectory : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootDirectory, IsUsedOnlyWhenTheUsersOwn) {
    const RootCase& c = GetParam();
    if (c.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << "making a directory of another user needs root";
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path root = scratch.path / "root";
    c.prepare(root);
    const std::set<std::string> before = contents(root);
    const fs::path log = scratch.path / "stderr";
    const int code = run_on_root(root, log);
    const std::string said = kvt::testing::read_file(log.string());
    if (!c.reason) {
        EXPECT_EQ(code, 0) << said;
        EXPECT_TRUE(fs::exists(root / "platform.ini"));
        EXPECT_TRUE(fs::exists(root / "c/WINDOWS/ROOTUSE.INI"));
        return;
    }
    EXPECT_EQ(code, EXIT_FAILURE) << said;
    EXPECT_NE(said.find("not starting: the root directory " + root.string()), std::string::npos)
        << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(contents(root), before) << "something was made in the refused root";
    EXPECT_TRUE(contents(planted_drive(root)).empty()) << "the planted settings were followed";
}

INSTANTIATE_TEST_SUITE_P(Cases, RootDirectory, ::testing::ValuesIn(root_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The root is the one of the user the process started as: a server that gave up root still
// works in root's root.
TEST(RootDirectory, IsStillTheUsersAfterTheProcessGaveUpRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving up root needs root";
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path root = scratch.path / "root";
    fs::create_directory(root);
    ::chmod(root.c_str(), 0700);
    const std::string own = kvt::testing::root_dir();
    ::setenv("KVT_ROOT", root.c_str(), 1);
    const int code = kvt::testing::run_child("use_root_after_giving_up_root");
    ::setenv("KVT_ROOT", own.c_str(), 1);
    EXPECT_EQ(code, 0);
}

} // namespace
