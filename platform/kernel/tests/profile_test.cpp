// Profile functions against Win32's rules: names in any case, enumerations with null
// arguments, truncation and return values, defaults, deletion, missing and unreadable files,
// refused input, and two processes writing one file at once.
#include "dos_path.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using kvt::testing::read_file;
using kvt::testing::root_dir;
using kvt::testing::write_root_file;

std::string windows_file(const std::string& name) {
    return root_dir() + "/c/WINDOWS/" + name;
}

constexpr const char* sample_ini = "junk before any section\r\n"
                                   "Early=ignored\r\n"
                                   "[Alpha]\r\n"
                                   "Name = Value  \r\n"
                                   "Quoted=\"  spaced  \"\r\n"
                                   "Single='x'\r\n"
                                   "Mismatch=\"abc'\r\n"
                                   "Empty=\r\n"
                                   "NoEquals\r\n"
                                   "; comment=1\r\n"
                                   "Num=12abc\r\n"
                                   "Neg=-7\r\n"
                                   "Word=abc\r\n"
                                   "Huge=99999999999\r\n"
                                   "[beta]\r\n"
                                   "k=v\r\n"
                                   "[ALPHA]\r\n"
                                   "Dup=second\r\n";

class Profile : public ::testing::Test {
  protected:
    void SetUp() override { write_root_file("c/WINDOWS/SAMPLE.INI", sample_ini); }

    // Reads into a buffer of `size` bytes followed by guard bytes that must stay untouched.
    std::pair<DWORD, std::string> read(const char* section, const char* key, const char* fallback,
                                       DWORD size, const char* file = "sample.ini") {
        std::vector<char> buffer(size + 8, '#');
        DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file);
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "overflow";
        return {n, std::string(buffer.data(), std::min<size_t>(size, n + 2))};
    }
};

struct StringCase {
    const char* section;
    const char* key;
    const char* fallback;
    DWORD size;
    const char* expected;
    DWORD result;
};

TEST_F(Profile, StringRules) {
    const StringCase cases[] = {
        {"alpha", "NAME", "d", 64, "Value", 5},         // any case, blanks trimmed
        {"Alpha", "Quoted", "d", 64, "  spaced  ", 10}, // one pair of quotes removed
        {"Alpha", "Single", "d", 64, "x", 1},
        {"Alpha", "Mismatch", "d", 64, "\"abc'", 5}, // quotes that do not match stay
        {"Alpha", "Empty", "d", 64, "", 0},          // present but empty is a value
        {"Alpha", "NoEquals", "d", 64, "", 0},       // a line without '=' is a bare key
        {"Alpha", "; comment", "d", 64, "d", 1},     // comments are not keys
        {"Alpha", "Early", "d", 64, "d", 1},         // lines before any section are ignored
        {"Alpha", "Dup", "d", 64, "d", 1},           // the first of duplicate sections wins
        {"Alpha", "missing", "def  ", 64, "def", 3}, // default loses trailing blanks
        {"Alpha", "missing", nullptr, 64, "", 0},    // null default reads as ""
        {"gamma", "x", "dflt", 64, "dflt", 4},
        {"Alpha", "Name", "d", 3, "Va", 2}, // truncated: size-1
        {"Alpha", "Name", "d", 1, "", 0},
        {"Alpha", "missing", "default", 4, "def", 3}, // the default is truncated alike
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        auto [n, text] = read(c.section, c.key, c.fallback, c.size);
        EXPECT_EQ(n, c.result);
        EXPECT_STREQ(text.c_str(), c.expected);
    }
    char buffer[4] = "abc";
    EXPECT_EQ(GetPrivateProfileStringA("Alpha", "Name", "d", buffer, 0, "sample.ini"), 0u);
    EXPECT_STREQ(buffer, "abc"); // size 0 writes nothing
}

struct ListCase {
    const char* section; // null: the section names
    DWORD size;
    std::string expected; // the bytes up to and including the final NUL
    DWORD result;
};

TEST_F(Profile, EnumerationsAndTheirTruncation) {
    using namespace std::string_literals;
    const std::string keys =
        "Name\0Quoted\0Single\0Mismatch\0Empty\0NoEquals\0Num\0Neg\0Word\0Huge\0\0"s;
    const ListCase cases[] = {
        {nullptr, 64, "Alpha\0beta\0\0"s, 11}, // duplicates listed once
        {nullptr, 12, "Alpha\0beta\0\0"s, 11}, // exactly fits
        {nullptr, 11, "Alpha\0bet\0\0"s, 9},   // cut: two NULs, size-2
        {nullptr, 8, "Alpha\0\0\0"s, 6},
        {nullptr, 2, "\0\0"s, 0},
        {"ALPHA", 200, keys, DWORD(keys.size() - 1)},
        {"Alpha", 6, "Name\0\0"s, 4},
        {"beta", 64, "k\0\0"s, 2},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(sections)") + " size " +
                     std::to_string(c.size));
        std::vector<char> buffer(c.size + 8, '#');
        DWORD n =
            GetPrivateProfileStringA(c.section, nullptr, "d", buffer.data(), c.size, "SAMPLE.INI");
        EXPECT_EQ(n, c.result);
        EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
        for (size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#');
    }
    char names[64];
    EXPECT_EQ(GetPrivateProfileSectionNamesA(names, sizeof names, "SAMPLE.INI"), 11u);
    EXPECT_EQ(std::string(names, 12), "Alpha\0beta\0\0"s);

    // A missing section listed by key gives the default, a missing file no sections.
    auto [n, text] = read("gamma", nullptr, "none", 64);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(text.substr(0, 4), "none");
    EXPECT_EQ(GetPrivateProfileSectionNamesA(names, sizeof names, "NOFILE.INI"), 0u);
    EXPECT_EQ(names[0], 0);

    char section[64];
    EXPECT_EQ(GetPrivateProfileSectionA("BETA", section, sizeof section, "sample.ini"), 4u);
    EXPECT_EQ(std::string(section, 5), "k=v\0\0"s);
    EXPECT_EQ(GetPrivateProfileSectionA("nosuch", section, sizeof section, "sample.ini"), 0u);
}

TEST_F(Profile, Integers) {
    struct IntCase {
        const char* key;
        INT fallback;
        UINT expected;
    } cases[] = {
        {"Num", 5, 12},       // leading digits
        {"Neg", 5, UINT(-7)}, // a sign
        {"Word", 5, 0},       // no digits
        {"Empty", 5, 5},      // empty: the default
        {"missing", -3, UINT(-3)},
        {"Huge", 0, UINT(99999999999ull & 0xFFFFFFFF)}, // wraps as 32-bit arithmetic
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("ALPHA", c.key, c.fallback, "sample.ini"), c.expected)
            << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Num", 9, "NOFILE.INI"), 9u);
}

TEST_F(Profile, MissingAndUnreadableFiles) {
    SetLastError(0);
    auto [n, text] = read("a", "b", "def", 16, "NOFILE.INI");
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(text.c_str(), "def");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // A directory where the file should be cannot be read (not even by root): reads give
    // the default, writes fail with its error and leave it alone.
    std::filesystem::create_directories(windows_file("DIR.INI"));
    auto [m, dir_text] = read("a", "b", "def", 16, "DIR.INI");
    EXPECT_EQ(m, 3u);
    EXPECT_STREQ(dir_text.c_str(), "def");
    EXPECT_FALSE(WritePrivateProfileStringA("a", "b", "c", "DIR.INI"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::is_directory(windows_file("DIR.INI")));

    // A file in a directory that does not exist is not created.
    EXPECT_FALSE(WritePrivateProfileStringA("a", "b", "c", "C:\\NODIR\\X.INI"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(root_dir() + "/c/NODIR"));
}

// WIN.INI and a private profile (KVTPRO.INI) that are FIFOs nobody writes to: reads give the
// default at once, writes fail with the error a directory gives and leave the FIFO in place.
// Run in a child: an open that waited for a writer would never return.
KVT_CHILD_MAIN(read_fifo_profiles) {
    char buffer[16];
    if (GetProfileStringA("windows", "device", "def", buffer, sizeof buffer) != 3 ||
        std::strcmp(buffer, "def") != 0)
        return 2;
    if (GetPrivateProfileStringA("Paths", "KVT_CFG", "def", buffer, sizeof buffer,
                                 "KVTPRO.INI") != 3)
        return 3;
    if (GetPrivateProfileIntA("Paths", "Count", 7, "KVTPRO.INI") != 7) return 4;
    if (WritePrivateProfileStringA("Paths", "KVT_CFG", "C:\\CFG", "KVTPRO.INI") ||
        GetLastError() != ERROR_ACCESS_DENIED)
        return 5;
    return 0;
}

TEST(ProfileFifo, AFifoInAProfilesPlaceIsRefusedWithoutWaiting) {
    std::filesystem::create_directories(windows_file(""));
    for (const char* name : {"WIN.INI", "KVTPRO.INI"})
        ASSERT_EQ(::mkfifo(windows_file(name).c_str(), 0600), 0) << name;
    // 2-4: a read did not give the default; 5: the write did not fail as for a directory.
    EXPECT_EQ(kvt::testing::run_child("read_fifo_profiles", {}, std::chrono::seconds(20)), 0);
    for (const char* name : {"WIN.INI", "KVTPRO.INI"})
        EXPECT_EQ(std::filesystem::status(windows_file(name)).type(),
                  std::filesystem::file_type::fifo)
            << name;
}

TEST_F(Profile, WritesCreateUpdateAndDelete) {
    ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Key", "one", "NEW.INI"));
    EXPECT_EQ(read_file(windows_file("NEW.INI")), "[Sec]\r\nKey=one\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("SEC", "key", "two", "new.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("sec", "Other", "3", "NEW.INI"));
    EXPECT_EQ(read_file(windows_file("NEW.INI")), "[Sec]\r\nKey=two\r\nOther=3\r\n");

    EXPECT_TRUE(WritePrivateProfileStringA("Sec", "KEY", nullptr, "NEW.INI"));
    EXPECT_EQ(read_file(windows_file("NEW.INI")), "[Sec]\r\nOther=3\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Sec", "absent", nullptr, "NEW.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("sec", nullptr, nullptr, "NEW.INI"));
    EXPECT_EQ(read_file(windows_file("NEW.INI")), "");

    // Other lines of the file survive a rewrite untouched.
    ASSERT_TRUE(WritePrivateProfileStringA("Alpha", "Added", "yes", "sample.ini"));
    std::string after = read_file(windows_file("SAMPLE.INI"));
    std::string expected = sample_ini;
    expected.insert(expected.find("[beta]"), "Added=yes\r\n");
    EXPECT_EQ(after, expected);

    // A whole section at once.
    ASSERT_TRUE(WritePrivateProfileSectionA("beta", "a=1\0b=2\0", "sample.ini"));
    char section[32];
    EXPECT_EQ(GetPrivateProfileSectionA("beta", section, sizeof section, "sample.ini"), 8u);
    EXPECT_EQ(std::string(section, 9), std::string("a=1\0b=2\0\0", 9));
    ASSERT_TRUE(WritePrivateProfileSectionA("beta", nullptr, "sample.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("beta", "a", 7, "sample.ini"), 7u);
}

// Reads are spared a parse while the file is unchanged; every change must still show at the
// next read: one made in place within the file clock's tick with the same size, one made long
// after the last read, a file replaced by another and a file removed.
// Read under another spelling the file is looked up at every read; read under its own, a kept
// file is found again by its path: either way every change shows at the next read, the
// Windows directory replaced or the file left only under another spelling included.
TEST_F(Profile, EveryChangeOfTheFileShowsAtTheNextRead) {
    const std::string path = windows_file("CHANGED.INI");
    const std::string windows = root_dir() + "/c/WINDOWS";
    auto rewrite_in_place = [&](const char* value) {
        std::FILE* file = std::fopen(path.c_str(), "r+");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "[s]\nk=%s\n", value);
        std::fclose(file);
    };
    // Once a file has been left alone past any clock tick, a read may keep it.
    auto let_settle = [](const std::string& file) {
        auto changed_at = std::filesystem::last_write_time(file);
        for (int i = 0; i < 100 && std::filesystem::file_time_type::clock::now() - changed_at <
                                       std::chrono::milliseconds(200);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    for (const char* spelling : {"changed.ini", "CHANGED.INI", "C:\\WINDOWS\\CHANGED.INI"}) {
        SCOPED_TRACE(spelling);
        auto value = [spelling] {
            char text[16] = {};
            GetPrivateProfileStringA("s", "k", "gone", text, sizeof text, spelling);
            return std::string(text);
        };
        write_root_file("c/WINDOWS/CHANGED.INI", "[s]\nk=aaaa\n");
        EXPECT_EQ(value(), "aaaa");
        rewrite_in_place("bbbb");
        EXPECT_EQ(value(), "bbbb");
        let_settle(path);
        EXPECT_EQ(value(), "bbbb");
        EXPECT_EQ(value(), "bbbb");
        rewrite_in_place("cccc");
        EXPECT_EQ(value(), "cccc");
        write_root_file("c/WINDOWS/OTHER.INI", "[s]\nk=dddd\n");
        std::filesystem::rename(windows_file("OTHER.INI"), path);
        EXPECT_EQ(value(), "dddd");

        let_settle(path);
        EXPECT_EQ(value(), "dddd");
        std::filesystem::rename(windows, windows + ".KEPT");
        write_root_file("c/WINDOWS/CHANGED.INI", "[s]\nk=eeee\n");
        EXPECT_EQ(value(), "eeee");
        std::filesystem::remove_all(windows);
        std::filesystem::rename(windows + ".KEPT", windows);
        EXPECT_EQ(value(), "dddd");

        // A file under exactly the name read is the one a look-up finds.
        let_settle(path);
        EXPECT_EQ(value(), "dddd");
        write_root_file("c/WINDOWS/changed.ini", "[s]\nk=gggg\n");
        EXPECT_EQ(value(), spelling == std::string("changed.ini") ? "gggg" : "dddd");
        std::filesystem::remove(windows_file("changed.ini"));

        let_settle(path);
        EXPECT_EQ(value(), "dddd");
        std::filesystem::remove(path);
        write_root_file("c/WINDOWS/Changed.ini", "[s]\nk=ffff\n");
        EXPECT_EQ(value(), "ffff");
        std::filesystem::remove(windows_file("Changed.ini"));
        EXPECT_EQ(value(), "gone");
    }
}

// A drive the table maps elsewhere once it is read again names the file there at once.
TEST_F(Profile, AKeptNameFollowsItsDriveToWhereTheTableMapsItNow) {
    const std::string before = read_file(root_dir() + "/platform.ini");
    write_root_file("one/MOVED.INI", "[s]\nk=one\n");
    write_root_file("two/MOVED.INI", "[s]\nk=two\n");
    auto value = [] {
        char text[16] = {};
        GetPrivateProfileStringA("s", "k", "gone", text, sizeof text, "D:\\MOVED.INI");
        return std::string(text);
    };
    write_root_file("platform.ini", "[Drives]\r\nC=c\r\nD=one\r\n");
    kvt::reset_drive_state();
    auto changed_at = std::filesystem::last_write_time(root_dir() + "/one/MOVED.INI");
    for (int i = 0; i < 100 && std::filesystem::file_time_type::clock::now() - changed_at <
                                   std::chrono::milliseconds(200);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(value(), "one");
    EXPECT_EQ(value(), "one");
    write_root_file("platform.ini", "[Drives]\r\nC=c\r\nD=two\r\n");
    kvt::reset_drive_state();
    EXPECT_EQ(value(), "two");
    write_root_file("platform.ini", before);
    kvt::reset_drive_state();
}

TEST_F(Profile, RefusedInputChangesNothing) {
    const std::string before = read_file(windows_file("SAMPLE.INI"));
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Alpha", "k", "line\r\n[Evil]\r\nx=1"}, // a value may not start new lines
        {"Alpha", "a=b", "v"},                   // nor a key hold '='
        {"Al]pha", "k", "v"},
        {"Alpha", "", "v"},
        {nullptr, "k", "v"},
    };
    for (const Bad& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "sample.ini"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(WritePrivateProfileSectionA("Alpha", "ok=1\0[Evil]\0", "sample.ini"));
    EXPECT_EQ(read_file(windows_file("SAMPLE.INI")), before);
}

TEST_F(Profile, OverlongValueIsCutAtTheBuffer) {
    std::string value(100000, 'v');
    ASSERT_TRUE(WritePrivateProfileStringA("Long", "Value", value.c_str(), "sample.ini"));
    SetLastError(0);
    auto [n, text] = read("Long", "Value", "", 256);
    EXPECT_EQ(n, 255u);
    EXPECT_EQ(text.size(), 256u);
    EXPECT_EQ(text.back(), '\0');
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
    std::vector<char> whole(value.size() + 1);
    EXPECT_EQ(GetPrivateProfileStringA("Long", "Value", "", whole.data(), DWORD(whole.size()),
                                       "sample.ini"),
              DWORD(value.size()));
}

// A section of 100,000 keys (a settings file grown by a script) is read and edited as a small
// one is: its last key found, a new key put after it and not after the next section's, its
// keys listed once each.
TEST_F(Profile, AHundredThousandKeysInOneSection) {
    constexpr int keys = 100000;
    std::string text = "[Paths]\r\n";
    for (int i = 0; i < keys; ++i)
        text += "DIR" + std::to_string(i) + "=C:\\D\\" + std::to_string(i) + "\r\n";
    text += "[Next]\r\nk=1\r\n";
    write_root_file("c/WINDOWS/LARGE.INI", text);
    auto value = [](const char* key) {
        char out[32] = {};
        GetPrivateProfileStringA("Paths", key, "none", out, sizeof out, "LARGE.INI");
        return std::string(out);
    };
    EXPECT_EQ(value("dir0"), "C:\\D\\0");
    EXPECT_EQ(value("DIR99999"), "C:\\D\\99999");
    EXPECT_EQ(value("DIR100000"), "none");

    ASSERT_TRUE(WritePrivateProfileStringA("Paths", "Added", "yes", "LARGE.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Paths", "DIR99999", "changed", "LARGE.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Paths", "DIR0", nullptr, "LARGE.INI"));
    EXPECT_EQ(value("DIR99999"), "changed");
    EXPECT_EQ(value("Added"), "yes");
    EXPECT_EQ(value("DIR0"), "none");
    const std::string after = read_file(windows_file("LARGE.INI"));
    const std::string head = "[Paths]\r\nDIR1=C:\\D\\1\r\n";
    const std::string tail = "DIR99999=changed\r\nAdded=yes\r\n[Next]\r\nk=1\r\n";
    EXPECT_EQ(after.substr(0, head.size()), head);
    EXPECT_EQ(after.substr(after.size() - tail.size()), tail);

    std::vector<char> names(2 << 20);
    GetPrivateProfileStringA("Paths", nullptr, "", names.data(), DWORD(names.size()), "LARGE.INI");
    int listed = 0;
    for (const char* p = names.data(); *p; p += std::strlen(p) + 1) ++listed;
    EXPECT_EQ(listed, keys);
}

TEST(WinIni, ProfileFunctionsUseWinIniInTheWindowsDirectory) {
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "Printer,winspool,FILE:"));
    EXPECT_EQ(read_file(windows_file("WIN.INI")), "[windows]\r\ndevice=Printer,winspool,FILE:\r\n");
    char buffer[64];
    EXPECT_EQ(GetProfileStringA("Windows", "Device", "", buffer, sizeof buffer), 22u);
    EXPECT_STREQ(buffer, "Printer,winspool,FILE:");
    EXPECT_EQ(GetPrivateProfileStringA("windows", "device", "", buffer, sizeof buffer, nullptr),
              22u);
    ASSERT_TRUE(WriteProfileSectionA("intl", "iCountry=49\0"));
    EXPECT_EQ(GetProfileIntA("INTL", "iCountry", 1), 49u);
    EXPECT_EQ(GetProfileSectionA("intl", buffer, sizeof buffer), 12u); // "iCountry=49\0"
    ASSERT_TRUE(WriteProfileStringA("intl", nullptr, nullptr));
    EXPECT_EQ(GetProfileIntA("intl", "iCountry", 1), 1u);
}

constexpr int keys_per_writer = 200;

KVT_CHILD_MAIN(profile_writer) {
    const std::string& prefix = args.at(0);
    for (int i = 0; i < keys_per_writer; ++i) {
        std::string key = prefix + std::to_string(i);
        if (!WritePrivateProfileStringA("Race", key.c_str(), key.c_str(),
                                        "C:\\WINDOWS\\RACE.INI")) {
            std::fprintf(stderr, "writing %s failed: error %lu\n", key.c_str(),
                         static_cast<unsigned long>(GetLastError()));
            return 1;
        }
    }
    return 0;
}

TEST(ProfileAcrossProcesses, TwoWritersAtOnceLoseNoKey) {
    write_root_file("c/WINDOWS/RACE.INI", "");
    pid_t a = kvt::testing::spawn_child("profile_writer", {"a"});
    pid_t b = kvt::testing::spawn_child("profile_writer", {"b"});
    // Each write waits for the disk twice (the file and its directory): on a machine busy
    // writing, the writers take far longer than their few seconds. The bound only stops a hang.
    EXPECT_EQ(kvt::testing::wait_child(a, std::chrono::seconds(100)), 0);
    EXPECT_EQ(kvt::testing::wait_child(b, std::chrono::seconds(100)), 0);
    std::vector<char> keys(64 * 1024);
    GetPrivateProfileStringA("Race", nullptr, "", keys.data(), DWORD(keys.size()), "RACE.INI");
    int count = 0;
    for (const char* p = keys.data(); *p; p += std::strlen(p) + 1) ++count;
    EXPECT_EQ(count, 2 * keys_per_writer);
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < keys_per_writer; i += 37) {
            std::string key = prefix + std::to_string(i);
            char value[16];
            GetPrivateProfileStringA("Race", key.c_str(), "", value, sizeof value, "RACE.INI");
            EXPECT_EQ(std::string(value), key);
        }
}

} // namespace
