// Media copy driven through the parser: the print extents, auto print, the printer controller's
// pass-through and its exit sequences, and the print capture's raw and text printing.
#include "media_copy.h"
#include "print_capture.h"

#include "screen_feed_site.h"
#include "seq_parser.h"
#include "vt_engine.h"

#include "testing/testing.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Wires the engine and the parser's feed to media copy, as the view does, and records what
// reaches the printing side.
class MediaFixture : public ::testing::Test,
                     public MediaSite,
                     public CaptureAdviseSink,
                     public PrinterKeySink,
                     public FeedSite {
  protected:
    // The capture file goes to C:\TEMP, which the test platform maps below its root directory, so
    // that directory has to exist before the first capture starts.
    void SetUp() override {
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/TEMP");
        screen.load_mode_words({0x0040, 0x1001, 0x0034});
        // The fixture itself is the engine's capture and printer-key sink. The parser then takes
        // ownership of the engine, while the screen stays a member that both refer to.
        auto owned =
            std::make_unique<VtEngine>(screen, EngineSinks{.capture = this, .printer_keys = this});
        parser = std::make_unique<VtParser>(*this, std::move(owned));
    }
    // Bytes go in one at a time, as from a host. The cast keeps a byte such as \x9b at 155, where
    // a signed char would make it negative.
    void feed(std::string_view bytes) {
        for (char c : bytes) parser->Feed(static_cast<unsigned char>(c), 0);
    }
    // Maps the DOS name to the Linux one by keeping what follows the last backslash, here
    // PRINT.TMP. A missing file reads as "", so an empty result does not show that a capture ran.
    std::string collected() const {
        const std::string linux_path =
            kvt::testing::root_dir() + "/c/TEMP/" + sink_file.substr(sink_file.rfind('\\') + 1);
        return std::filesystem::exists(linux_path) ? kvt::testing::read_file(linux_path) : "";
    }

    // MediaSite: a print capture into a known file.
    void ContinuousPrintStart() override {
        // Recorded before the capture is tried, so a refused start is listed in calls as well.
        calls.push_back("continuous start");
        start_capture(CaptureKind::pc);
    }
    void PrinterControllerStart() override {
        calls.push_back("controller start");
        start_capture(CaptureKind::all);
    }
    void ContinuousPrintStop() override { stop_capture("continuous stop"); }
    void PrinterControllerStop() override { stop_capture("controller stop"); }
    bool print_capture_running() const override { return capture_running; }
    void print_ring_lines(int first, int last) override { printed.push_back({first, last}); }
    void reset_parser() override { ++parser_resets; }

    // The engine's sinks and the parser's site.
    void media_copy(Action action, std::span<const int> params) override {
        // Closes the loop: the parsed sequence goes to media copy, which calls back into the
        // start, stop and print methods above.
        media.perform(action, params);
    }
    void capture_translated(unsigned char byte) override { sink.take_translated(byte); }
    bool printer_controller_takes(unsigned char byte) override { return media.pass_through(byte); }
    bool vt220_operation() const override { return true; }

    // Refuses silently, as the program does while another capture runs. The caller sees the
    // refusal only through print_capture_running().
    void start_capture(CaptureKind kind) {
        if (user_capture || capture_running) return;
        sink.start(sink_file, CaptureAmount::continuous, kind);
        capture_running = true;
    }
    void stop_capture(const char* call) {
        calls.push_back(call);
        // The modes end before the check for a running capture, so a stop whose start was refused
        // still ends them.
        media.EndPrintModes();
        if (!capture_running) return;
        sink.stop();
        capture_running = false;
    }

    ScreenModel screen;
    CaptureSink sink;
    // Built from the screen and the sink, so it has to be declared after both; members are
    // constructed in declaration order and destroyed in reverse.
    MediaCopy media{screen, *this, sink};
    std::unique_ptr<SeqParser> parser;
    const std::string sink_file = "C:\\TEMP\\PRINT.TMP";
    bool capture_running = false;
    // Set by a test to act as a capture the user started, which makes start_capture refuse.
    bool user_capture = false;
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> printed;
    int parser_resets = 0;
};

// Masks within the second mode word, for the print extent, auto print and the printer controller.
constexpr std::uint16_t kPrintRegion = 0x0040;
constexpr std::uint16_t kAutoPrint = 0x0200;
constexpr std::uint16_t kController = 0x0400;

TEST_F(MediaFixture, PrintScreenFollowsTheExtentAndTheCursorLinePrintsAlone) {
    // The scrolling region is set first to show that it does not narrow the print: the extent is
    // still the full screen of 24 lines.
    feed("\x1b[5;20r\x1b[i");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].second - printed[0].first + 1, 24);
    // With the extent reset to the region, rows 5 to 20 of the sequence become the zero-based pair
    // 4 to 19.
    feed("\x1b[?19l\x1b[0i");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(screen.mode_bit(ModeWord::second, kPrintRegion));
    EXPECT_EQ(printed[1], std::make_pair(4, 19)); // 16 lines
    // The cursor is put on row 7, index 6, and the cursor-line print gives that row as both first
    // and last.
    feed("\x1b[7;3H\x1b[?1i");
    EXPECT_EQ(printed.back(), std::make_pair(6, 6));
    // Parameters without a print meaning are ignored in both the plain and the private form, so
    // the count stays at 3.
    feed("\x1b[9i\x1b[?9i");
    EXPECT_EQ(printed.size(), 3u);
}

TEST_F(MediaFixture, PrinterControllerTakesTextUntilItsExitSequence) {
    feed("\x1b[5i");
    EXPECT_TRUE(screen.mode_bit(ModeWord::second, kController));
    // The attribute change and the auto print request are passed on as plain bytes and not carried
    // out. The X after them shows that the controller is still on, and CSI 4 i alone ends it
    // without being collected.
    feed("ABC\x1b[3m\x1b[?5iX\x1b[4i");
    EXPECT_EQ(collected(), "ABC\x1b[3m\x1b[?5iX");
    EXPECT_FALSE(screen.mode_bit(ModeWord::second, kController));
    EXPECT_FALSE(media.printer_controller());
    // The text lands at column 0, so nothing sent to the printer has moved the cursor.
    feed("shown");
    EXPECT_EQ(screen.row_text(0).substr(0, 5), "shown");
    EXPECT_EQ(collected(), "ABC\x1b[3m\x1b[?5iX");
}

TEST_F(MediaFixture, EightBitExitAndAutoPrintOffEndTheController) {
    // The digit 4 is written as \x34 because a hex escape runs on over every hex digit: "\x9b4"
    // would be a single, larger value.
    feed("\x1b[5iab\x9b\x34i");
    EXPECT_EQ(collected(), "ab");
    EXPECT_FALSE(media.printer_controller());
    // Removed so that the second half reads only what its own controller run collected.
    std::filesystem::remove(kvt::testing::root_dir() + "/c/TEMP/PRINT.TMP");

    // Auto print off ends the controller too, and it arrives through ContinuousPrintStop, as the
    // last recorded call shows.
    feed("\x1b[5icd\x1b[?4i");
    EXPECT_EQ(collected(), "cd");
    EXPECT_EQ(calls.back(), "continuous stop");
    EXPECT_FALSE(media.printer_controller());
    EXPECT_FALSE(screen.mode_bit(ModeWord::second, kController | kAutoPrint));
    feed("ef");
    EXPECT_EQ(screen.row_text(0).substr(0, 2), "ef");
}

TEST_F(MediaFixture, AutoPrintCollectsShownTextAndItsBitIsSetEvenWhenRefused) {
    // Unlike the controller, auto print copies the text: it is both collected and shown.
    feed("\x1b[?5ihello\x1b[?4i");
    EXPECT_EQ(collected(), "hello");
    EXPECT_EQ(screen.row_text(0).substr(0, 5), "hello");
    EXPECT_FALSE(screen.mode_bit(ModeWord::second, kAutoPrint));
    user_capture = true;
    feed("\x1b[?5i");
    EXPECT_TRUE(screen.mode_bit(ModeWord::second, kAutoPrint));
    EXPECT_FALSE(capture_running);
}

// A refused printer controller leaves the bit set: the text is parsed but not shown until MC 4.
TEST_F(MediaFixture, RefusedControllerHidesTextUntilMc4) {
    user_capture = true;
    feed("\x1b[5ihidden\x1b[4ishown");
    // Six characters are compared because column 5 would hold the n of "hidden" had that text been
    // shown.
    EXPECT_EQ(screen.row_text(0).substr(0, 6), "shown ");
}

// ---- the print capture ---------------------------------------------------------------------

TEST(PrintCaptureTest, ControllerOutputPrintsRawWithoutItsExitSequence) {
    CaptureSink sink;
    int mode_ends = 0, raw_done = 0;
    PrintHooks printer; // the default printer of the profile: the root's file printer
    int collecting = 0;
    // The counter goes up on each start and down on each stop, so 1 during the capture and 0 after
    // it prove that the notices are paired.
    PrintCapture capture(sink, {.end_print_modes = [&] { ++mode_ends; },
                                .printer = [&]() -> PrintHooks& { return printer; },
                                .collecting_changed = [&](bool on) { collecting += on ? 1 : -1; },
                                .raw_print_done = [&] { ++raw_done; }});
    capture.set_bypass_printer(true);
    capture.PrinterControllerStart();
    ASSERT_TRUE(sink.active());
    EXPECT_EQ(collecting, 1);
    EXPECT_EQ(sink.kind(), CaptureKind::all);
    // Taken while the capture is active, for the check at the end that the temporary file is gone.
    const std::string temp = sink.path();
    for (char c : std::string("\x1b(0raw bytes\x1b[4i")) sink.put(static_cast<unsigned char>(c));
    capture.ContinuousPrintStart(); // refused while the capture runs
    capture.PrinterControllerStop();
    EXPECT_EQ(mode_ends, 1);
    EXPECT_EQ(raw_done, 1);
    EXPECT_EQ(collecting, 0);
    EXPECT_FALSE(sink.active());
    const std::filesystem::path printed = kvt::testing::root_dir() + "/printed";
    ASSERT_TRUE(std::filesystem::exists(printed));
    std::vector<std::string> jobs;
    for (const auto& entry : std::filesystem::directory_iterator(printed))
        jobs.push_back(kvt::testing::read_file(entry.path().string()));
    ASSERT_EQ(jobs.size(), 1u);
    // Only the closing CSI 4 i is cut off; the escape sequence at the front belongs to the data
    // and stays.
    EXPECT_EQ(jobs[0], "\x1b(0raw bytes");
    EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES); // deleted
}

TEST(PrintCaptureTest, AutoPrintPrintsTextOnADrawnPage) {
    CaptureSink sink;
    PrintHooks printer;
    PrintCapture::Hooks hooks;
    // Only the printer is supplied and bypass is not set, so the print takes the text path.
    hooks.printer = [&]() -> PrintHooks& { return printer; };
    PrintCapture capture(sink, hooks);
    capture.ContinuousPrintStart();
    ASSERT_TRUE(capture.continuous_print());
    EXPECT_EQ(sink.kind(), CaptureKind::pc);
    for (char c : std::string("line one\r\nline two\r\n")) sink.put(static_cast<unsigned char>(c));
    capture.ContinuousPrintStop();
    EXPECT_FALSE(capture.continuous_print());
    const std::filesystem::path printed = kvt::testing::root_dir() + "/printed";
    ASSERT_TRUE(std::filesystem::exists(printed));
    int jobs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(printed)) {
        ++jobs;
        // A raw job would begin with "line"; the PDF header shows that the text was drawn on a
        // page.
        EXPECT_EQ(kvt::testing::read_file(entry.path().string()).substr(0, 4), "%PDF");
    }
    EXPECT_EQ(jobs, 1);
}

} // namespace
} // namespace trmvue32
