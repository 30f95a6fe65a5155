// Settings files near the size cap cost a small multiple of their size to read and rewrite, and
// a larger platform.ini is refused as a larger profile is, with a message saying why. What a
// read costs is measured in a child of its own, whose peak resident size nothing else raised.
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using kvt::testing::root_dir;

constexpr long long file_size = 60LL << 20;

long long peak_resident_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (long long)usage.ru_maxrss * 1024;
}

// Short lines in one section, the shape that costs a line-by-line reader the most per byte;
// the settings a reader looks for come first, and a section after the filler ends it.
// Each line is made in a small buffer of its own: a sanitizer build spends its time elsewhere.
void write_large_settings(const std::string& path, const std::string& head) {
    std::string text = head + "[Filler]\r\n";
    text.reserve(size_t(file_size) + 64);
    char line[64];
    for (long long i = 0; (long long)text.size() < file_size; ++i) {
        char* at = line;
        *at++ = 'F';
        at = std::to_chars(at, line + 24, i).ptr;
        std::memcpy(at, "=C:\\D\\", 6);
        at = std::to_chars(at + 6, line + 56, i).ptr;
        *at++ = '\r';
        *at++ = '\n';
        text.append(line, size_t(at - line));
    }
    text += "[Last]\r\nKey=1\r\n";
    std::ofstream(path, std::ios::binary) << text;
}

// The child's exit code: the growth of its peak resident size in MiB (at most 199), or 250
// when the settings read were not the file's.
int growth_in_mib(long long before) {
    return int(std::min<long long>((peak_resident_bytes() - before) >> 20, 249));
}

KVT_CHILD_MAIN(read_and_write_large_profile) {
    const long long before = peak_resident_bytes();
    char value[64] = {};
    GetPrivateProfileStringA("Paths", "KVT_CFG", "", value, sizeof value, "BIG.INI");
    if (std::string(value) != "C:\\CFG") return 250;
    if (!WritePrivateProfileStringA("Last", "Added", "yes", "BIG.INI")) return 251;
    GetPrivateProfileStringA("Last", "Added", "", value, sizeof value, "BIG.INI");
    if (std::string(value) != "yes") return 252;
    return growth_in_mib(before);
}

KVT_CHILD_MAIN(read_large_platform_ini) {
    kvt::reload_platform_settings();
    const long long before = peak_resident_bytes();
    if (kvt::platform_setting("Devices", "COM1", "none") != args.at(0)) return 250;
    return growth_in_mib(before);
}

// The address sanitizer keeps freed memory aside for a while: the child's must count it freed.
int run_measured_child(const std::string& name, const std::vector<std::string>& args) {
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string saved = options ? options : "";
    ::setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(),
             1);
    const int code = kvt::testing::run_child(name, args, std::chrono::seconds(120));
    if (options)
        ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    return code;
}

class SettingsSize : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::root_dir(); // made with its platform.ini at first use
        std::filesystem::create_directories(root_dir() + "/c/WINDOWS");
        saved_ = kvt::testing::read_file(platform_ini());
    }
    void TearDown() override {
        kvt::testing::write_root_file("platform.ini", saved_);
        kvt::reload_platform_settings();
    }
    static std::string platform_ini() { return root_dir() + "/platform.ini"; }

  private:
    std::string saved_;
};

TEST_F(SettingsSize, AFileAtTheCapCostsASmallMultipleOfItsSize) {
    // The text itself, its index of lines and, during a write, the file read again.
    constexpr long long bound_mib = 3 * file_size >> 20;
    write_large_settings(root_dir() + "/c/WINDOWS/BIG.INI", "[Paths]\r\nKVT_CFG=C:\\CFG\r\n");
    EXPECT_LE(run_measured_child("read_and_write_large_profile", {}), bound_mib);
    write_large_settings(platform_ini(),
                         "[Drives]\r\nC=c\r\nZ=/\r\n[Devices]\r\nCOM1=/dev/big\r\n");
    EXPECT_LE(run_measured_child("read_large_platform_ini", {"/dev/big"}), bound_mib);
}

TEST_F(SettingsSize, APlatformIniOverTheCapIsRefusedAndSaysSo) {
    // 100 MB of zeros: not one line of settings, and nothing to read whole. The defaults of a
    // fresh root stand in for it.
    std::filesystem::resize_file(platform_ini(), 100 << 20);
    EXPECT_LE(run_measured_child("read_large_platform_ini", {"/dev/ttyS0"}), 8);

    ::testing::internal::CaptureStderr();
    kvt::reload_platform_settings();
    EXPECT_EQ(kvt::platform_setting("Devices", "COM1", "none"), "/dev/ttyS0");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("platform.ini is not read: it is larger than 64 MB"), std::string::npos)
        << said;
}

} // namespace
