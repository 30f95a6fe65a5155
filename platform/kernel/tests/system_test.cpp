// The reported Windows version and the computer and user names, by default and as
// platform.ini sets them.
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// The version, the names and the machine's properties are read back through the Win32 calls, some
// of them after new settings are put in place. This helper replaces the whole platform.ini, so it
// writes the drives again and drops the sections of an earlier call; the reload must follow the
// write for the next queries to see the new text. Tests of the defaults write nothing and rely on
// a platform.ini that does not set the values they check.
void write_platform_ini(const std::string& sections) {
    kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n" + sections);
    kvt::reload_platform_settings();
}

TEST(Version, DefaultsToWindowsNt4) {
    OSVERSIONINFOEXA ex{};
    // The size field tells the call which of the two records it got; the extended one also carries
    // the service pack numbers.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 4u);
    EXPECT_EQ(ex.dwMinorVersion, 0u);
    EXPECT_EQ(ex.dwBuildNumber, 1381u);
    EXPECT_EQ(ex.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_STREQ(ex.szCSDVersion, "Service Pack 6");
    EXPECT_EQ(ex.wServicePackMajor, 6);
}

TEST(Version, ComesFromPlatformIni) {
    write_platform_ini("[Version]\r\nPlatform=95\r\nMajor=4\r\nMinor=10\r\nBuild=1998\r\n"
                       "CSDVersion= A\r\n");
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_WINDOWS));
    // Major 4 and minor 10 form the bytes 04 and 0A, and build 1998 is 07CE, which gives 040A07CE.
    // The NT cases expect the plain build number instead.
    EXPECT_EQ(info.dwBuildNumber, 0x040A07CEu) << "version in the high word, build in the low";
    EXPECT_EQ(info.dwMinorVersion, 10u);

    // Each value falls back by itself: the word "five" and a build of 99999, more than 16 bits
    // hold, give the defaults, while the minor version of 1 is kept.
    write_platform_ini("[Version]\r\nPlatform=NT\r\nMajor=five\r\nMinor=1\r\nBuild=99999\r\n");
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 4u) << "bad numbers fall back";
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 1381u);
}

TEST(Version, ChecksTheRecordSize) {
    OSVERSIONINFOA info{};
    // The size must match exactly: zero, one byte short and one byte over are refused alike.
    for (DWORD size : {0u, DWORD(sizeof info - 1), DWORD(sizeof info + 1)}) {
        info.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExA(&info));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
}

TEST(ComputerName, IsTheHostNameInUpperCaseAtMost15Characters) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    // Goes in as the buffer's capacity and comes back as the length of the name.
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_LE(size, DWORD(MAX_COMPUTERNAME_LENGTH));
    for (char c : std::string(name)) {
        EXPECT_FALSE(c >= 'a' && c <= 'z');
        // A dot would mean that the domain part of the host name was kept.
        EXPECT_NE(c, '.');
    }
}

TEST(ComputerName, ComesFromPlatformIniWithWin32Sizes) {
    // The name has 21 characters; it is cut to 15 and put in upper case, so 16 bytes are needed
    // with the terminator.
    write_platform_ini("[Names]\r\nComputerName=workstation-long-name\r\nUserName=alice\r\n");
    char name[32];
    DWORD size = 10;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 16u) << "the size needed, with the terminator";
    // The failed call left 16 in size, and that is the capacity passed here.
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "WORKSTATION-LON");
    EXPECT_EQ(size, 15u) << "without the terminator";

    // The user name follows other rules than the computer name: the error is a different one, and
    // the size counts the terminator on success too, so "alice" gives 6 both times.
    size = 5;
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 6u);
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_STREQ(name, "alice");
    EXPECT_EQ(size, 6u) << "with the terminator";
}

TEST(UserName, IsTheLoginName) {
    char name[UNLEN + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    // A user id without a passwd entry gives null; the name is then not compared, but its length
    // still is.
    if (passwd* entry = ::getpwuid(::geteuid())) {
        EXPECT_STREQ(name, entry->pw_name);
    }
    EXPECT_EQ(size, std::strlen(name) + 1);
}

TEST(SystemInfo, DescribesTheMachine) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, DWORD(::sysconf(_SC_PAGESIZE)));
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
}

} // namespace
