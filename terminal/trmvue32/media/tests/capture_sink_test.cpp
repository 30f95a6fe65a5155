// The capture ring: the final N characters, continuous flushing every 100, what each kind takes,
// the trace lines that go straight to the file, and a full disk that stops the capture.
#include "capture_sink.h"

#include "testing/small_disk.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace trmvue32 {
namespace {

// Drives a capture sink through starts, feeds and stops and compares the file it leaves on disk
// with the expected characters. The sink is given a Windows path, while the checks read the same
// file through its place under the test root. Because a start appends to a file that is already
// there, a test that captures several times either removes the file in between or counts on the
// earlier text.
class CaptureSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory has to exist before a start can create the capture file in it.
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/TEMP");
    }
    static std::string captured() {
        const std::string path = kvt::testing::root_dir() + "/c/TEMP/CAP.TXT";
        // A missing file reads as empty, so a check for no output holds whether or not the file
        // has been created.
        return std::filesystem::exists(path) ? kvt::testing::read_file(path) : std::string();
    }
    void feed(std::string_view bytes) {
        for (char c : bytes) sink.put(static_cast<unsigned char>(c));
    }
    const std::string path = "C:\\TEMP\\CAP.TXT";
    CaptureSink sink;
};

TEST_F(CaptureSinkTest, FinalCaptureKeepsTheLastCharacters) {
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 10));
    // Thirteen characters into a ring of ten: 0, 1 and 2 drop out, and the file gets the other ten
    // only at the stop.
    feed("0123456789ABC");
    EXPECT_EQ(captured(), "");
    sink.stop();
    EXPECT_EQ(captured(), "3456789ABC");
    EXPECT_FALSE(sink.active());

    // Without the removal the second capture would follow the first one's text in the file.
    std::filesystem::remove(kvt::testing::root_dir() + "/c/TEMP/CAP.TXT");
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 10));
    feed("0123");
    sink.stop();
    EXPECT_EQ(captured(), "0123");
    // A final capture of zero characters has nothing to keep, and the start is refused.
    EXPECT_FALSE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 0));
}

TEST_F(CaptureSinkTest, ContinuousCaptureWritesEveryHundredAndTheRestWhenStopped) {
    ASSERT_TRUE(sink.start(path, CaptureAmount::continuous, CaptureKind::all));
    std::string bytes;
    for (int i = 0; i < 250; ++i) bytes += char('a' + i % 26);
    feed(bytes);
    // Two full hundreds have been written by now; the last 50 characters wait in the ring until
    // the stop.
    EXPECT_EQ(captured(), bytes.substr(0, 200));
    sink.stop();
    EXPECT_EQ(captured(), bytes);
    sink.put('z'); // a stopped sink takes nothing
    EXPECT_EQ(captured(), bytes);
}

TEST_F(CaptureSinkTest, EachKindTakesItsOwnFeeds) {
    struct Case {
        CaptureKind kind;
        std::string expected;
    };
    // Every kind gets the same five feeds, so the file shows which ones it takes: all keeps the
    // received byte, pc the translated character and the control, and host the untranslated
    // character, the control and the trace line.
    for (const Case& c : {Case{CaptureKind::all, "R"}, Case{CaptureKind::host, "U\r[trace]"},
                          Case{CaptureKind::pc, "T\r"}}) {
        std::filesystem::remove(kvt::testing::root_dir() + "/c/TEMP/CAP.TXT");
        ASSERT_TRUE(sink.start(path, CaptureAmount::continuous, c.kind));
        sink.take_received('R');
        sink.take_untranslated('U');
        sink.take_translated('T');
        sink.take_control('\r');
        sink.take_trace_line("[trace]"); // ahead of the ring's characters
        sink.stop();
        std::string expected = c.expected;
        // The trace line reaches the file at once, while U and the carriage return wait in the
        // ring for the stop, so it comes first.
        if (c.kind == CaptureKind::host) expected = "[trace]U\r";
        EXPECT_EQ(captured(), expected);
    }
}

TEST_F(CaptureSinkTest, RestartingWritesTheRunningCaptureFirst) {
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 4));
    feed("abcdef");
    // The second start writes out the ring of four, cdef, before it takes over; the x is then
    // appended, which makes cdefx.
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 2));
    feed("x");
    sink.stop();
    EXPECT_EQ(captured(), "cdefx");
}

// On a disk of 64 KiB the host's 588,890 characters do not fit: the first write that fails
// stops the capture and is reported once, with the file and the disk-full code, and what was
// written before stays in the file. Continuous captures fail while running, final ones when
// stopped.
TEST_F(CaptureSinkTest, AFullDiskStopsTheCaptureAndReportsIt) {
    constexpr std::size_t disk = 65536;
    const std::string full = kvt::testing::root_dir() + "/c/FULL";
    const std::string findings = kvt::testing::root_dir() + "/c/TEMP/findings";
    struct Case {
        const char* name;
        CaptureAmount amount;
        int count;
        bool active_before_stop;
    };
    // The final capture keeps 100000 characters, more than the 65536 the disk holds, so its one
    // write at the stop has to fail. The continuous capture meets the full disk during the feed
    // and is inactive before the stop.
    for (const Case& c : {Case{"continuous", CaptureAmount::continuous, 0, false},
                          Case{"final", CaptureAmount::final_characters, 100000, true}}) {
        std::string why;
        const int status = kvt::testing::run_on_small_disk(
            full, disk,
            [&] {
                std::string reports;
                sink.on_write_failed([&](const std::string& file, DWORD error) {
                    reports += file + " " + std::to_string(error) + ";";
                });
                if (!sink.start("C:\\FULL\\CAP.TXT", c.amount, CaptureKind::all, c.count)) return 1;
                for (int i = 0; i < 588890; ++i) sink.put(static_cast<unsigned char>('a' + i % 26));
                // Taken before the stop, since this is where the two cases differ: 0 for the
                // continuous capture, 1 for the final one.
                const bool active = sink.active();
                sink.stop();
                std::error_code error;
                const auto size = std::filesystem::file_size(full + "/CAP.TXT", error);
                // The results go to a file outside the small disk, where there is still room for
                // them, and are compared after the run.
                std::ofstream(findings)
                    << active << " " << sink.write_failed() << " " << size << " " << reports;
                return 0;
            },
            &why);
        // Where the system does not permit the separate mount, the test is skipped instead of
        // failing.
        if (status == -1 && why.find("unshare") != std::string::npos)
            GTEST_SKIP() << "no mount namespace for the full disk: " << why;
        ASSERT_EQ(status, 0) << c.name << ": " << why;
        // For the continuous case the line reads 0 1 65536, then the path, the disk-full code and
        // one semicolon; a second report would add another entry and fail the comparison.
        EXPECT_EQ(kvt::testing::read_file(findings),
                  std::string(c.active_before_stop ? "1" : "0") + " 1 " + std::to_string(disk) +
                      " C:\\FULL\\CAP.TXT " + std::to_string(ERROR_DISK_FULL) + ";")
            << c.name << ": running before the stop, failed, the file's size, the reports";
    }
}

} // namespace
} // namespace trmvue32
