// The capture ring: the final N characters, continuous flushing every 100, what each kind takes,
// and the trace lines that go straight to the file.
#include "capture_sink.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace trmvue32 {
namespace {

class CaptureSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/TEMP");
    }
    static std::string captured() {
        const std::string path = kvt::testing::root_dir() + "/c/TEMP/CAP.TXT";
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
    feed("0123456789ABC");
    EXPECT_EQ(captured(), "");
    sink.stop();
    EXPECT_EQ(captured(), "3456789ABC");
    EXPECT_FALSE(sink.active());

    std::filesystem::remove(kvt::testing::root_dir() + "/c/TEMP/CAP.TXT");
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 10));
    feed("0123");
    sink.stop();
    EXPECT_EQ(captured(), "0123");
    EXPECT_FALSE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 0));
}

TEST_F(CaptureSinkTest, ContinuousCaptureWritesEveryHundredAndTheRestWhenStopped) {
    ASSERT_TRUE(sink.start(path, CaptureAmount::continuous, CaptureKind::all));
    std::string bytes;
    for (int i = 0; i < 250; ++i) bytes += char('a' + i % 26);
    feed(bytes);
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
        if (c.kind == CaptureKind::host) expected = "[trace]U\r";
        EXPECT_EQ(captured(), expected);
    }
}

TEST_F(CaptureSinkTest, RestartingWritesTheRunningCaptureFirst) {
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 4));
    feed("abcdef");
    ASSERT_TRUE(sink.start(path, CaptureAmount::final_characters, CaptureKind::all, 2));
    feed("x");
    sink.stop();
    EXPECT_EQ(captured(), "cdefx");
}

} // namespace
} // namespace trmvue32
