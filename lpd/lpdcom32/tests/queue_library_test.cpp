// The queue library: job blocks and their two transports, listing lines (expected texts
// worked out by hand from the column rules), spool names, the queue and access checks, and the
// worker's facts block read as one snapshot.
#include "kvtacc32.h"
#include "kvtut32.h"
#include "lpdcom32.h"
#include "panel_window.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

class QueueLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
        CreateDirectoryA("C:\\CFG", nullptr);
        SetAccessContext("LPDAccessFile", "LPD.ACC");
    }
};

LRESULT CALLBACK plain_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The panel is the frame of the framework's class with the panel's title, bare or naming a
// maximised queue; a message box or another program's window with that title is not it.
TEST(PanelWindow, IsTheFrameOfThePanelsClassAndTitle) {
    for (const char* name : {LPD_PANEL_CLASS, "PanelLookalike"}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = plain_window_proc;
        wc.lpszClassName = name;
        ASSERT_TRUE(RegisterClassA(&wc));
    }
    auto make = [](const char* class_name, const char* title) {
        return CreateWindowExA(0, class_name, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    };
    struct Case {
        const char* class_name;
        const char* title;
        bool is_panel;
    };
    constexpr Case cases[] = {
        {"PanelLookalike", LPD_PANEL_TITLE, false},
        {LPD_PANEL_CLASS, "Another program", false},
        {LPD_PANEL_CLASS, LPD_PANEL_TITLE "s", false},
        {LPD_PANEL_CLASS, LPD_PANEL_TITLE, true},
        {LPD_PANEL_CLASS, LPD_PANEL_TITLE " - [lp]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.class_name) + " " + c.title);
        HWND hwnd = make(c.class_name, c.title);
        ASSERT_NE(hwnd, nullptr);
        // A window titled as the panel, made after it: first in a lookup by title.
        HWND box = make("PanelLookalike", LPD_PANEL_TITLE);
        EXPECT_EQ(FindPanelWindow(), c.is_panel ? hwnd : nullptr);
        DestroyWindow(box);
        DestroyWindow(hwnd);
    }
}

TEST_F(QueueLibrary, RanksFollowTheirSuffixRules) {
    struct Case {
        int rank;
        const char* text;
    };
    constexpr Case cases[] = {{0, "active"}, {1, "1st"},    {2, "2nd"},   {3, "3rd"},
                              {4, "4th"},    {11, "11th"},  {13, "13th"}, {21, "21st"},
                              {22, "22nd"},  {111, "111st"}};
    for (const Case& c : cases) {
        std::array<char, 16> text{};
        PrintRank(text.data(), c.rank);
        EXPECT_STREQ(text.data(), c.text) << c.rank;
    }
}

TEST_F(QueueLibrary, ShortMessageCutsLongFileNamesAndAlignsTheSize) {
    PRINT_CONTROL_BLOCK job{};
    std::strcpy(job.owner, "bob");
    job.client_job_number = 12;
    job.server_job_number = 7;
    job.total_bytes = 1234;
    std::array<char, 256> line{};

    std::strcpy(job.file_names, std::string(37, 'n').c_str());
    BuildShortMessage(line.data(), 1, &job, TRUE);
    EXPECT_EQ(std::string(line.data()), "1st    bob        12   " + std::string(37, 'n') +
                                            std::string(1, ' ') + "1234 bytes\n");

    std::strcpy(job.file_names, std::string(38, 'n').c_str());
    BuildShortMessage(line.data(), 0, &job, FALSE);
    EXPECT_EQ(std::string(line.data()), "bob        7    " + std::string(34, 'n') + "..." +
                                            std::string(61 - 16 - 37, ' ') + "1234 bytes\n");

    std::array<char, 16> blanks{"ab"};
    FillBlanks(blanks.data(), 3);
    FillBlanks(blanks.data(), -1);
    EXPECT_STREQ(blanks.data(), "ab   ");
}

TEST_F(QueueLibrary, SpoolNamesGetOneSeparator) {
    std::array<char, MAX_PATH> name{};
    EXPECT_EQ(GetFileNameFromNumberKVT("C:\\SPOOL", 12, 7, 'a', name.data(), "cf"), 16);
    EXPECT_STREQ(name.data(), "C:\\SPOOL\\cfa12.7");
    GetFileNameFromNumberKVT("C:\\SPOOL\\", 12, 7, 'b', name.data(), "df");
    EXPECT_STREQ(name.data(), "C:\\SPOOL\\dfb12.7");
    EXPECT_EQ(GetFileNameFromNumberKVT(std::string(300, 'd').c_str(), 1, 1, 'a', name.data(), "cf"),
              0);
}

TEST_F(QueueLibrary, OnlyTheExactNameNoneGivesAMemoryBlock) {
    HANDLE memory = GetPrintControlBlock("None");
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), sizeof(PRINT_CONTROL_BLOCK));
    auto* block = static_cast<PRINT_CONTROL_BLOCK*>(GlobalLock(memory));
    EXPECT_STREQ(block->block_name, "None");
    EXPECT_EQ(block->print_as_text, 1);
    EXPECT_EQ(block->banner, 1);
    EXPECT_EQ(block->form_feed, 1);
    EXPECT_EQ(block->page_header, 0);
    GlobalUnlock(memory);
    GlobalFree(memory);

    HANDLE mapping = GetPrintControlBlock("NoneSuch");
    ASSERT_NE(mapping, nullptr);
    HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "NoneSuch");
    ASSERT_NE(opened, nullptr);
    auto* view = static_cast<const PRINT_CONTROL_BLOCK*>(
        MapViewOfFile(opened, FILE_MAP_READ, 0, 0, sizeof(PRINT_CONTROL_BLOCK)));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->block_name, "NoneSuch");
    EXPECT_EQ(view->form_feed, 1);
    UnmapViewOfFile(view);
    CloseHandle(opened);
    CloseHandle(mapping);
}

LRESULT CALLBACK idle_worker(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(QueueLibrary, AQueueNeedsASpoolDirectoryAndARunningWorker) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = idle_worker;
    wc.lpszClassName = LPD_WORKER_CLASS;
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND worker = CreateWindowExA(0, LPD_WORKER_CLASS, "lp", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(worker, nullptr);
    std::array<char, 256> directory{};
    EXPECT_EQ(DoesQueueExists("lp", directory.data()), nullptr);
    WriteProfileStringKVT("lp", "SpoolDirectory", "C:\\SPOOL\\LP");
    WriteProfileStringKVT("other", "SpoolDirectory", "C:\\SPOOL\\OTHER");
    EXPECT_EQ(DoesQueueExists("LP", directory.data()), worker);
    EXPECT_STREQ(directory.data(), "C:\\SPOOL\\LP");
    EXPECT_EQ(DoesQueueExists("other", directory.data()), nullptr);
    DestroyWindow(worker);
}

TEST_F(QueueLibrary, RestrictedQueuesAskTheAccessList) {
    // Open queue: no access file is read (there is none that could answer).
    EXPECT_EQ(IsClientNameOK("lp", "anyhost", "C:\\SPOOL\\LP", TRUE, 0), 1);
    WriteProfileIntKVT("lp", "HostRestriction", 1);
    EXPECT_EQ(IsClientNameOK("lp", "anyhost", "C:\\SPOOL\\LP", TRUE, 0), 0);
    EXPECT_EQ(IsClientNameOK("lp", "anyhost", "C:\\SPOOL\\LP", FALSE, 0), 1);
    AddAccessToName("goodhost", ACCESS_LPD_QUEUES);
    EXPECT_EQ(IsClientNameOK("lp", "GOODHOST", "C:\\SPOOL\\LP", TRUE, 0), 0);
    AddNameRightsToDir("goodhost", RIGHTS_LPD_GRANTED, "C:\\SPOOL\\LP");
    EXPECT_EQ(IsClientNameOK("lp", "GOODHOST", "c:\\spool\\lp", TRUE, 0), 1);
    AddNameRightsToDir("righthost", RIGHTS_LPD_GRANTED, "C:\\SPOOL\\LP");
    EXPECT_EQ(IsClientNameOK("lp", "righthost", "C:\\SPOOL\\LP", TRUE, 0), 0);
}

} // namespace

namespace {

// A worker's facts change while the command processor reads them: every snapshot read is one
// the worker published whole. Each published state has every field equal, so a snapshot that
// mixes two states shows two values.
TEST(QueueFacts, ASnapshotIsNeverAMixOfTwoStates) {
    QUEUE_FACTS shared{};
    auto state = [](int32_t k) {
        QUEUE_FACTS facts{};
        auto* fields = reinterpret_cast<int32_t*>(&facts);
        for (size_t i = 0; i < queue_facts_fields; ++i) fields[i] = k;
        return facts;
    };
    QueueFactsPublish(shared, state(0));
    std::atomic<bool> reading{true};
    // The worker publishes as fast as it can, so that reads meet writes, and gives way now and
    // then: one that never paused could leave a slowed reader (a sanitizer build on a busy
    // machine) no moment between two writes.
    std::thread worker([&] {
        for (int32_t k = 1; reading; ++k) {
            QueueFactsPublish(shared, state(k));
            if (k % 64 == 0) std::this_thread::yield();
        }
    });
    // Read while the worker goes through many states, and until a read was whole.
    int mixed = 0, whole = 0;
    int32_t newest = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((newest < 100000 || whole == 0) && std::chrono::steady_clock::now() < give_up) {
        QUEUE_FACTS seen{};
        if (!QueueFactsRead(shared, seen)) continue;
        ++whole;
        const auto* fields = reinterpret_cast<const int32_t*>(&seen);
        newest = std::max(newest, fields[0]);
        for (size_t f = 1; f < queue_facts_fields; ++f)
            if (fields[f] != fields[0]) {
                ++mixed;
                break;
            }
    }
    reading = false;
    worker.join();
    EXPECT_GT(whole, 0);
    EXPECT_EQ(mixed, 0);
}

} // namespace
