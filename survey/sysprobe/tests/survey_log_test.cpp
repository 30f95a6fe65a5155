// The survey log (backup, CR LF lines, commit by reopening), the traffic-light dialog's buttons
// and results, and the warning and error notes that log and ask the user.
#include "survey_fixture.h"

#include <filesystem>

using namespace sysprobe_test;
using kvt::testing::root_dir;
using kvt::testing::write_root_file;

// Drives the exported log and dialog functions and judges them by return values, by the log as it
// lies on disk and by what the dialogs showed. The log is shared state: opening it again returns
// the same handle, and text printed while none is open is lost. Dialog answers have to be
// registered before the call that shows the dialog, since they run while that call is still
// waiting for a button.
TEST(SurveyLog, OpeningKeepsTheLastLogAsBackupAndWritesCrLf) {
    // Both files exist beforehand, so the backup has to replace an older one: "last run" ends up
    // in SURVEY.001, "older run" is gone and the new log starts empty.
    write_root_file("c/SURVEY.LOG", "last run");
    write_root_file("c/SURVEY.001", "older run");
    HFILE log = OpenLogFile(log_path);
    ASSERT_GE(log, 0);
    EXPECT_EQ(OpenLogFile(log_path), log) << "an open log is returned as it is";
    EXPECT_EQ(GetErrorCount(), 0);
    EXPECT_EQ(kvt::testing::read_file(root_dir() + "/c/SURVEY.001"), "last run");
    EXPECT_EQ(log_contents(), "");

    // The results count bytes as written: "a\nb" grows from 3 to 4 through the added CR, and the
    // note is 4 spaces, 10 characters and CR LF, which makes 16.
    EXPECT_EQ(fPrint("a\nb"), 4);
    EXPECT_EQ(fNote("100%s done"), 16) << "exported texts are not formats";
    EXPECT_EQ(UpdateLogFile(), 4 + 16);
    // 511 characters and a terminating null make 512 bytes. The rest of the 600 is dropped, not
    // carried over into a second write.
    EXPECT_EQ(fPrint(std::string(600, 'x').c_str()), 511) << "lines are cut to their buffer";
    CloseLogFile(log);
    EXPECT_EQ(log_contents(), "a\r\nb    100%s done\r\n" + std::string(511, 'x'));

    EXPECT_EQ(fPrint("dropped"), 0) << "no log open";
    EXPECT_EQ(UpdateLogFile(), -1);
    EXPECT_EQ(log_contents().find("dropped"), std::string::npos);
}

TEST(SurveyLog, ALogThatCannotBeCreatedIsReportedOnce) {
    kvt::testing::answer_with_button("PC-Ombrix Configuration Survey", IDOK);
    EXPECT_EQ(OpenLogFile("C:\\NO\\SUCH\\DIR\\SURVEY.LOG"), HFILE_ERROR);
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].message_box);
    EXPECT_EQ(shown[0].message, "Could not open log file C:\\NO\\SUCH\\DIR\\SURVEY.LOG\n");
    EXPECT_TRUE(shown[0].message_box_type & MB_ICONERROR);
    EXPECT_EQ(fPrint("x"), 0);
}

TEST(TrafficLight, ButtonsFocusAndResults) {
    struct Case {
        // Buttons are counted from 1 in default_button and result, while press and focused are
        // control ids: 1705 is the single button, 1704 and 1706 the first and second of a pair.
        // The last case focuses 1704 but presses 1706, so its result 2 must come from the press.
        int buttons;
        int default_button;
        int press;
        int result;
        int focused;
    };
    const Case cases[] = {
        {1, 1, 1705, 1, 1705},
        {2, 1, 1704, 1, 1704},
        {2, 2, 1706, 2, 1706},
        {2, 1, 1706, 2, 1704},
    };
    for (const Case& c : cases) {
        // The answer from the previous round holds a reference to that round's seen vector, which
        // no longer exists, so it has to go before a new dialog opens.
        kvt::testing::clear_dialog_answers();
        std::vector<SeenNote> seen;
        answer_notes(c.press, seen);
        TRAFFIC_LIGHT_PARAMS p{
            "Title", "Body", SEVERITY_WARNING, nullptr, c.buttons, c.default_button, "One", "Two"};
        EXPECT_EQ(TrafficLightDialog(&p), c.result) << "press " << c.press;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Title");
        EXPECT_EQ(seen[0].text, "Body");
        EXPECT_EQ(seen[0].focused, c.focused);
        if (c.buttons == 1) {
            EXPECT_EQ(seen[0].single, "One");
            // A hidden button is recorded as "-", so "--" means that both buttons of the pair were
            // hidden.
            EXPECT_EQ(seen[0].first + seen[0].second, "--");
        } else {
            EXPECT_EQ(seen[0].single, "-");
            EXPECT_EQ(seen[0].first + seen[0].second, "OneTwo");
        }
    }
}

TEST(TrafficLight, UnknownSeverityShowsNothing) {
    TRAFFIC_LIGHT_PARAMS p{"Title", "Body", 3, nullptr, 1, 1, "OK", nullptr};
    // Real buttons give 1 or 2, so 0 tells the caller that no choice was made.
    EXPECT_EQ(TrafficLightDialog(&p), 0);
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
}

TEST(TrafficLight, SitsCentredAThirdDownItsParent) {
    HWND parent = CreateWindowA("STATIC", "parent", WS_POPUP | WS_VISIBLE, 100, 50, 600, 450,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT dialog{};
    // The rectangle is taken inside the answer because the dialog's window is gone once fNoteOk
    // returns.
    kvt::testing::answer_dialog("#1700", [&](kvt::testing::DialogAnswer& a) {
        GetWindowRect(a.hwnd(), &dialog);
        a.press(1705);
    });
    EXPECT_EQ(fNoteOk(parent, "Ok", SEVERITY_OK, "fine"), 1);
    int w = dialog.right - dialog.left, h = dialog.bottom - dialog.top;
    // The dialog's size is measured, not assumed. A 300x150 dialog, for example, would belong at
    // 100 + 300 / 2 = 250 and 50 + 300 / 3 = 150.
    EXPECT_EQ(dialog.left, 100 + (600 - w) / 2);
    EXPECT_EQ(dialog.top, 50 + (450 - h) / 3);
    DestroyWindow(parent);
}

TEST(Notes, WarningAndErrorLogTheirTitleAndComposeTheirText) {
    ASSERT_GE(OpenLogFile(log_path), 0);
    std::vector<SeenNote> seen;
    answer_notes(1704, seen); // Continue
    // The note functions return whether to go on, 1 for Continue and 0 for Exit Survey, unlike the
    // button numbers 1 and 2 of TrafficLightDialog.
    EXPECT_EQ(fNoteWarning(nullptr, "Slow Disk", "- Defragmenting", "Disk is slow."), 1);
    answer_notes(1706, seen); // Exit Survey
    // Without advice the "You might try" part is left out, while the closing sentence of an error
    // stays.
    EXPECT_EQ(fNoteError(nullptr, "No Disk", nullptr, "Disk is gone."), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Disk is slow.\n\nYou might try:\n- Defragmenting");
    EXPECT_EQ(seen[0].first + "|" + seen[0].second, "Continue|Exit Survey");
    EXPECT_EQ(seen[0].focused, 1704);
    EXPECT_EQ(seen[1].text,
              "Disk is gone.\n\nPC-Ombrix will not function until this is corrected.");
    EXPECT_EQ(seen[1].focused, 1706) << "an error offers leaving first";
    // Each note is committed to the log before the user sees it.
    EXPECT_EQ(log_contents(), "*** WARNING: Slow Disk ***\r\n*** ERROR: No Disk ***\r\n");
}

// Each severity shows its own lamp lit: the bitmaps are traffic lights with red on top, amber
// in the middle and green below, drawn centred on the anchor control's top-left corner.
TEST(TrafficLight, EachSeverityLightsItsLamp) {
    struct Case {
        int severity;
        int lamp_offset_y; // from the bitmap's centre to the lit lamp's centre
        COLORREF lit;
    };
    const Case cases[] = {
        {SEVERITY_OK, 26, RGB(0, 200, 0)},
        {SEVERITY_WARNING, 0, RGB(255, 190, 0)},
        {SEVERITY_ERROR, -26, RGB(220, 0, 0)},
    };
    for (const Case& c : cases) {
        COLORREF seen = 0;
        kvt::testing::answer_dialog("#1700", [&](kvt::testing::DialogAnswer& a) {
            // Painting is forced now, since a pending WM_PAINT would otherwise leave the pixel
            // read below without the bitmap.
            UpdateWindow(a.hwnd());
            SendMessageA(a.hwnd(), WM_USER + 50, 0, 0);
            RECT anchor{};
            GetWindowRect(GetDlgItem(a.hwnd(), 1703), &anchor);
            POINT at{anchor.left, anchor.top + c.lamp_offset_y};
            // The anchor is in screen coordinates, but the device context's origin is the client
            // area's corner, so the point is converted before GetPixel uses it.
            ScreenToClient(a.hwnd(), &at);
            HDC dc = GetDC(a.hwnd());
            seen = GetPixel(dc, at.x, at.y);
            ReleaseDC(a.hwnd(), dc);
            a.press(1705);
        });
        EXPECT_EQ(fNoteOk(nullptr, "Lamp", c.severity, "text"), 1);
        EXPECT_EQ(seen, c.lit) << "severity " << c.severity;
    }
}
