// A platform.ini that cannot serve as settings (a directory, a FIFO, a file the user may not
// read, one over the size cap, one that is no text) is named on standard error with why, and the layer
// runs on the defaults a fresh root is given: drive C: in the root, Z: at /, the serial devices.
// The file itself is left as it was.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// Run in a root of its own with stderr to args[0]; as nobody when args[1] says so (the root is
// then nobody's): what root may read whatever its mode, an ordinary user may not.
KVT_CHILD_MAIN(use_platform_defaults) {
    if (!std::freopen(args.at(0).c_str(), "w", stderr)) return 20;
    if (args.at(1) == "nobody" &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
         ::setresuid(nobody, nobody, nobody) != 0))
        return 21;
    if (GetDriveTypeA("C:\\") != DRIVE_FIXED) return 30;
    if (GetDriveTypeA("Z:\\") != DRIVE_FIXED) return 31;
    // Drive C: is the root's c, as a fresh root maps it.
    if (!CreateDirectoryA("C:\\PROBE", nullptr)) return 32;
    return 0;
}

struct ScratchRoot {
    fs::path scratch, root;
    ScratchRoot() {
        char pattern[] = "/tmp/kvt-platform-defaults-XXXXXX";
        if (::mkdtemp(pattern)) scratch = pattern;
        root = scratch / "root";
        fs::create_directories(root);
        ::chmod(root.c_str(), 0700);
    }
    ~ScratchRoot() {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
};

std::string random_bytes(size_t size) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(byte(generator));
    return bytes;
}

struct UnreadableCase {
    const char* label;
    std::function<void(const fs::path& ini)> make;
    bool as_nobody; // when the test runs as root
    const char* reason;
};

const UnreadableCase unreadable_cases[] = {
    {"a_directory", [](const fs::path& ini) { fs::create_directory(ini); }, false,
     "it is a directory"},
    // Nothing ever writes to it: an open that waited for a writer would never return.
    {"a_fifo", [](const fs::path& ini) { ::mkfifo(ini.c_str(), 0600); }, false,
     "it is not a regular file (a FIFO)"},
    {"mode_000",
     [](const fs::path& ini) {
         std::ofstream(ini) << "[Drives]\r\nC=elsewhere\r\n";
         ::chmod(ini.c_str(), 0);
     },
     true, "it cannot be read (Permission denied)"},
    {"over_the_size_cap",
     [](const fs::path& ini) {
         std::ofstream(ini).close();
         fs::resize_file(ini, 65 << 20);
     },
     false, "it is larger than 64 MB"},
    {"not_text",
     [](const fs::path& ini) { std::ofstream(ini, std::ios::binary) << random_bytes(4096); }, false,
     "it is not text"},
};

class UnreadablePlatformIni : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePlatformIni, IsNamedAndTheDefaultsOfAFreshRootAreUsed) {
    const UnreadableCase& c = GetParam();
    ScratchRoot scratch;
    ASSERT_FALSE(scratch.scratch.empty());
    const fs::path ini = scratch.root / "platform.ini";
    c.make(ini);
    const bool drop = c.as_nobody && ::geteuid() == 0;
    if (drop) {
        for (const fs::path& p : {scratch.scratch, scratch.root, ini})
            ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0) << p;
    }
    std::error_code error;
    const auto size_before = fs::is_regular_file(ini) ? fs::file_size(ini, error) : 0;

    const std::string log = (scratch.scratch / "stderr").string();
    const std::string own_root = kvt::testing::root_dir();
    ::setenv("KVT_ROOT", scratch.root.c_str(), 1);
    const int code =
        kvt::testing::run_child("use_platform_defaults", {log, drop ? "nobody" : "same"});
    ::setenv("KVT_ROOT", own_root.c_str(), 1);

    const std::string said = kvt::testing::read_file(log);
    EXPECT_EQ(code, 0) << said;
    EXPECT_TRUE(fs::is_directory(scratch.root / "c/PROBE")) << "drive C: is not the root's c";
    EXPECT_NE(said.find(ini.string() + " is not read: " + c.reason + "; the defaults are used"),
              std::string::npos)
        << said;
    if (fs::is_regular_file(ini)) {
        EXPECT_EQ(fs::file_size(ini, error), size_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePlatformIni, ::testing::ValuesIn(unreadable_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
