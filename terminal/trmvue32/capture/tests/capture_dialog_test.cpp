// The Capture dialog in the running program and the capture it opens: the proposed file in
// the temporary directory, the kinds that screen and buffer captures allow, a final count of
// 0 refused with its message, an existing file kept in append mode and kept when overwriting
// is declined, the File menu item that follows a running capture, the final N characters and
// a screen capture that is finished once written; a file another terminal's capture holds,
// refused with a box that says so, and the default name that steps past it.
#include "app_state.h"
#include "capture_sink.h"
#include "capture_control.h"
#include "capture_ids.h"
#include "emu_facade.h"
#include "resource_ids.h"
#include "term_view.h"
#include "terminal_main.h"
#include "tests/program_run.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace trmvue32;

// Drives the running terminal through its Capture dialog and through CaptureStart, then checks the
// results, the boxes shown and the bytes left in the files. Dialog answers are registered before
// run(), because a dialog's callback runs inside the SendMessageA that opens it; the callback
// copies what it sees into locals that are checked after the run. Each run ends with a posted
// IDM_EXIT. Files are written and read under the test root, whose c/TEMP directory is the
// program's C:\TEMP. The held-file test adds a child process that signals through marker files in
// the same root.
class CaptureDialogTest : public test_support::ProgramRunTest {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        // The placeholder brings the directory into being, so that captures have a folder to go
        // to.
        kvt::testing::write_root_file("c/TEMP/.keep", "");
        // The settings live outside the fixture, so the amount or file chosen in one test could
        // otherwise carry over into the next.
        capture_settings() = CaptureSettings{};
    }
    // Hands the bytes straight to the current view's parser, with no connection involved. The view
    // is not checked for null, so call this only while one exists, as inside run().
    static void feed(std::string_view bytes) {
        EmuCurrentView()->parser().FeedBuffer(
            {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    }
    // Looks the item up by command id, so an id the menu does not hold at that moment gives an
    // empty string. The caption keeps its ampersand.
    static std::string menu_text(UINT id) {
        std::array<char, 64> text{};
        GetMenuStringA(app().main_menu, id, text.data(), int(text.size()), MF_BYCOMMAND);
        return text.data();
    }
    static std::string temp_file(const char* name) {
        return kvt::testing::read_file(kvt::testing::root_dir() + "/c/TEMP/" + name);
    }
};

bool enabled(const kvt::testing::DialogAnswer& d, int id) {
    return IsWindowEnabled(GetDlgItem(d.hwnd(), id)) != FALSE;
}

TEST_F(CaptureDialogTest, ProposesTheTemporaryFileAndFollowsTheAmount) {
    // These start as the opposite of what is expected, so the test fails if the dialog callback
    // never runs.
    std::string proposed, status;
    bool kinds_for_screen = true, translated_for_screen = false, ok_for_empty_count = true;
    int count_refusals = 0;
    // Registered ahead of time because the box comes up while the Capture callback is still inside
    // its own IDOK message.
    kvt::testing::answer_with_button("INVALID_PARAMETER - CAPTURE_FINAL (number of characters)",
                                     IDOK);
    kvt::testing::answer_dialog("Capture", [&](kvt::testing::DialogAnswer& d) {
        proposed = d.text(IDC_CAPTURE_FILE);
        // With only the id in wParam the notification code is 0, BN_CLICKED, so this acts as a
        // click. SendMessageA returns once it is handled, so the next lines read the new state.
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_BUFFER, 0);
        status = d.text(IDC_CAPTURE_STATUS);
        // True if either kind is enabled, so the check after the run demands that both are
        // disabled.
        kinds_for_screen = enabled(d, IDC_CAPTURE_ALL) || enabled(d, IDC_CAPTURE_HOST);
        translated_for_screen = d.checked(IDC_CAPTURE_TRANSLATED) == BST_CHECKED;
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_FINAL, 0);
        // An empty count and a count of 0 are stopped in different places: the empty one disables
        // OK, while 0 is refused with a message when the OK command arrives.
        d.set_text(IDC_CAPTURE_COUNT, "");
        ok_for_empty_count = enabled(d, IDOK);
        d.set_text(IDC_CAPTURE_COUNT, "0");
        d.set_text(IDC_CAPTURE_FILE, "C:\\TEMP\\count.cap");
        SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
        // Refused: the dialog stays for another answer.
        count_refusals = IsWindow(d.hwnd()) ? 1 : 0;
        // Closing the dialog lets the SendMessageA that opened it return, so that the exit can be
        // posted.
        d.press(IDCANCEL);
    });
    run([&] {
        SendMessageA(app().main_window, WM_COMMAND, IDM_CAPTURE, 0);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::string expected = temp;
    if (expected.back() != '\\') expected += '\\';
    EXPECT_EQ(proposed, expected + "default.cap");
    EXPECT_EQ(status, "Capture entire screen buffer to selected file");
    EXPECT_FALSE(kinds_for_screen);
    EXPECT_TRUE(translated_for_screen);
    EXPECT_FALSE(ok_for_empty_count);
    EXPECT_EQ(count_refusals, 1);
    bool count_message = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        count_message |=
            shown.message == "INVALID_PARAMETER - CAPTURE_FINAL (number of characters)";
    EXPECT_TRUE(count_message);
}

TEST_F(CaptureDialogTest, ContinuousCaptureAppendsAndTheMenuStopsIt) {
    // append.cap must grow behind its first five bytes, while asked.cap must not change at all.
    kvt::testing::write_root_file("c/TEMP/append.cap", "kept:");
    kvt::testing::write_root_file("c/TEMP/asked.cap", "untouched");
    kvt::testing::answer_with_button("Overwrite existing capture file?", IDNO);
    int round = 0;
    kvt::testing::answer_dialog("Capture", [&](kvt::testing::DialogAnswer& d) {
        ++round;
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_CONTINUOUS, 0);
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_ALL, 0);
        // Only the first opening goes through the declined file and the switch to append.
        if (round == 1) {
            // Overwriting declined: the dialog stays and the file is left alone.
            d.set_text(IDC_CAPTURE_FILE, "C:\\TEMP\\asked.cap");
            SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(IsWindow(d.hwnd()));
            d.set_text(IDC_CAPTURE_FILE, "C:\\TEMP\\append.cap");
            SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_APPEND, 0);
        }
        d.press(IDOK);
    });
    std::string menu_while_capturing, menu_after;
    run([&] {
        SendMessageA(app().main_window, WM_COMMAND, IDM_CAPTURE, 0);
        // The same menu item is found under IDM_CAPTURE_OFF while capturing and under IDM_CAPTURE
        // after the stop, so each lookup uses the id expected at that moment.
        menu_while_capturing = menu_text(IDM_CAPTURE_OFF);
        feed("one\x1b[1m two\r\n");
        SendMessageA(app().main_window, WM_COMMAND, IDM_CAPTURE_OFF, 0);
        menu_after = menu_text(IDM_CAPTURE);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(menu_while_capturing, "&Capture Off");
    EXPECT_EQ(menu_after, "&Capture...");
    // Capturing all characters keeps control sequences, so the escape stands in the file byte for
    // byte.
    EXPECT_EQ(temp_file("append.cap"), "kept:one\x1b[1m two\r\n");
    EXPECT_EQ(temp_file("asked.cap"), "untouched");
}

TEST_F(CaptureDialogTest, FinalCaptureKeepsTheLastCharactersAndScreenCaptureIsDoneAtOnce) {
    int ring = 0;
    bool running_after_screen = true;
    run([&] {
        // Thirteen characters are fed against a limit of ten: 0, 1 and 2 drop out and 3456789ABC
        // is left.
        ring = CaptureStart("C:\\TEMP\\final.cap", IDC_CAPTURE_FINAL, IDC_CAPTURE_ALL, 10,
                            kCaptureOverwrite);
        feed("0123456789ABC");
        // Stopping here keeps the clear-screen sequence of the next feed out of the last ten
        // characters.
        CaptureStop();
        feed("\x1b[2J\x1b[Hscreen line");
        CaptureStart("C:\\TEMP\\screen.cap", IDC_CAPTURE_SCREEN, IDC_CAPTURE_TRANSLATED, 0,
                     kCaptureOverwrite);
        // Read without a CaptureStop in between, to show that a screen capture ends by itself.
        running_after_screen = Capturing();
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(ring, kCaptureOpened);
    EXPECT_EQ(temp_file("final.cap"), "3456789ABC");
    const std::string saved = temp_file("screen.cap");
    // The text has 11 characters, so the two blanks after it, like the total of 1968 bytes, show
    // that rows are written at full width and not trimmed.
    EXPECT_EQ(saved.substr(0, 13), "screen line  ");
    EXPECT_EQ(saved.size(), 24u * 82u);
    EXPECT_FALSE(running_after_screen);
}

// Another terminal's continuous capture into C:\TEMP\default.cap, in a process of its own: it
// says when it holds the file and stops when told.
KVT_CHILD_MAIN(other_terminal_capture) {
    const std::string root = kvt::testing::root_dir();
    CaptureSink sink;
    // Without the file there is no marker either, so the parent's wait runs out and its assertion
    // fails.
    if (!sink.start("C:\\TEMP\\default.cap", CaptureAmount::continuous, CaptureKind::all)) return 2;
    for (char c : std::string("from-the-first")) sink.put(static_cast<unsigned char>(c));
    // Written only after the capture has opened its file, so a parent that sees the marker knows
    // the file is held.
    kvt::testing::write_root_file("holding", "1");
    // Gives up after about 20 seconds, so the child ends even if the parent never releases it.
    for (int i = 0; i < 1000 && !std::filesystem::exists(root + "/release"); ++i) Sleep(20);
    sink.stop();
    return 0;
}

TEST_F(CaptureDialogTest, AFileAnotherCaptureHoldsIsRefusedAndTheDefaultStepsPastIt) {
    const std::string root = kvt::testing::root_dir();
    const pid_t other = kvt::testing::spawn_child("other_terminal_capture");
    for (int i = 0; i < 500 && !std::filesystem::exists(root + "/holding"); ++i) Sleep(20);
    // The rest of the test means nothing unless the file is held, hence an assertion that ends it
    // here.
    ASSERT_TRUE(std::filesystem::exists(root + "/holding")) << "the other capture never started";

    std::string proposed;
    bool refused_dialog_stays = false;
    kvt::testing::answer_dialog("Capture", [&](kvt::testing::DialogAnswer& d) {
        // Must be read before the text is replaced below, as this is the name that stepped past
        // the held file.
        proposed = d.text(IDC_CAPTURE_FILE);
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_CAPTURE_CONTINUOUS, 0);
        d.set_text(IDC_CAPTURE_FILE, "C:\\TEMP\\default.cap");
        SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
        refused_dialog_stays = IsWindow(d.hwnd()) != FALSE;
        d.press(IDCANCEL);
    });
    const std::string held_text =
        "C:\\TEMP\\default.cap is the file of another capture, which is still running. Stop "
        "that capture first, or capture to another file.";
    // One registered answer serves both refusals, the dialog's and the direct call's.
    kvt::testing::answer_with_button(held_text, IDOK);
    int by_command = 0, own_again = 0;
    run([&] {
        SendMessageA(app().main_window, WM_COMMAND, IDM_CAPTURE, 0);
        // The DDE commands' way in is refused alike, even without asking first.
        by_command = CaptureStart("C:\\TEMP\\default.cap", IDC_CAPTURE_CONTINUOUS, IDC_CAPTURE_ALL,
                                  0, kCaptureOverwrite);
        // This terminal's own capture of a file may start again on it.
        CaptureStart("C:\\TEMP\\own.cap", IDC_CAPTURE_CONTINUOUS, IDC_CAPTURE_ALL, 0,
                     kCaptureOverwrite);
        feed("own-");
        // Starts while the first capture of own.cap is still running; append mode keeps its "own-"
        // in front of "again".
        own_again = CaptureStart("C:\\TEMP\\own.cap", IDC_CAPTURE_CONTINUOUS, IDC_CAPTURE_ALL, 0,
                                 kCaptureAppend);
        feed("again");
        CaptureStop();
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    // Released only after the run, so the child holds default.cap through every attempt above.
    kvt::testing::write_root_file("release", "1");
    // The child has stopped its capture once it exits with 0, so default.cap is complete when it
    // is read below. The limit is longer than the child's own 20 seconds.
    EXPECT_EQ(kvt::testing::wait_child(other, std::chrono::seconds(30)), 0);

    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::string folder = temp;
    if (folder.back() != '\\') folder += '\\';
    EXPECT_EQ(proposed, folder + "default2.cap");
    EXPECT_TRUE(refused_dialog_stays);
    EXPECT_EQ(by_command, kCaptureRefused);
    int held_boxes = 0;
    for (const auto& shown : kvt::testing::shown_dialogs())
        held_boxes += shown.message == held_text;
    EXPECT_EQ(held_boxes, 2);
    EXPECT_EQ(own_again, kCaptureOpened);
    EXPECT_EQ(temp_file("own.cap"), "own-again");
    // The other capture's file has its characters alone.
    EXPECT_EQ(temp_file("default.cap"), "from-the-first");
}

} // namespace
