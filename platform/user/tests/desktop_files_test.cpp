// Files planted in the desktop directory are not written through: a link or another user's
// file where the window-handle counter lives, links where the clipboard makes its data.
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char victim_text[] = "a file of ours that must stay as it is";

// Plants links to args[0] where the clipboard's data files are about to be made, then
// creates a window and puts text on the clipboard and reads it back.
KVT_CHILD_MAIN(use_planted_desktop) {
    std::string desktop = std::getenv("KVT_DESKTOP");
    for (int n = 0; n < 8; ++n) {
        std::string name = "/clipboard-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        ::symlink(args.at(0).c_str(), (desktop + name + ".new").c_str());
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PlantedOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "PlantedOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!owner) return 10;
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "hello", 6);
    GlobalUnlock(text);
    if (!OpenClipboard(owner) || !EmptyClipboard() || !SetClipboardData(CF_TEXT, text) ||
        !CloseClipboard())
        return 11;
    if (!OpenClipboard(nullptr)) return 12;
    HANDLE got = GetClipboardData(CF_TEXT);
    bool same = got && std::strcmp(static_cast<const char*>(GlobalLock(got)), "hello") == 0;
    CloseClipboard();
    return same ? 0 : 13;
}

struct PlantedCase {
    const char* label;
    bool needs_root;
    bool counter_is_a_link; // else a file of another user
};

class PlantedDesktopFiles : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedDesktopFiles, AreNotWrittenThrough) {
    const PlantedCase& c = GetParam();
    if (c.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    char pattern[] = "/tmp/kvt-planted-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::filesystem::path scratch = pattern;
    std::string desktop = scratch / "desktop", victim = scratch / "victim";
    ASSERT_EQ(::mkdir(desktop.c_str(), 0700), 0);
    std::ofstream(victim) << victim_text;
    std::string counter = desktop + "/window_handles";
    if (c.counter_is_a_link) {
        ASSERT_EQ(::symlink(victim.c_str(), counter.c_str()), 0);
    } else {
        std::filesystem::copy_file(victim, counter);
        ASSERT_EQ(::chown(counter.c_str(), 65534, 65534), 0);
    }

    std::string own = kvt::testing::desktop_dir();
    ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
    pid_t child = kvt::testing::spawn_child("use_planted_desktop", {victim});
    ::setenv("KVT_DESKTOP", own.c_str(), 1);
    EXPECT_EQ(kvt::testing::wait_child(child), 0);
    EXPECT_EQ(kvt::testing::read_file(victim), victim_text);
    EXPECT_EQ(kvt::testing::read_file(counter), victim_text);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

const PlantedCase planted_cases[] = {
    {"counter_is_a_link", false, true},
    {"counter_of_another_user", true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlantedDesktopFiles, ::testing::ValuesIn(planted_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
