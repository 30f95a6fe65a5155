// A screen shown as a real dialog on the headless desktop: rules, field loading and
// linking, validation on Next, and saving with the Exitcode on the way out. Expected
// answers are those the field and rule rules give for the small screen below.
#include "controls/spin_control.h"
#include "controls/static_text.h"
#include "screens/screen_dialog.h"

#include "testing/dialog_answer.h"
#include "win/gdi.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

using namespace regwiz;
using kvt::testing::DialogAnswer;

namespace {

// Field 20 needs 3 characters, check box 30 governs field 31, and the ONINIT item can disable
// field 32. The ONEXIT item writes Done=yes only when Exitcode is 1, so Exitcode must already be
// in the answers file when that item is tested. The quotes keep the comma inside the first field's
// name.
constexpr const char* details_screen =
    "[Misc]\r\nTitle=Details\r\nWidth=200\r\nHeight=100\r\n"
    "[Field Profile]\r\n"
    "Field1=\"Name, please\",LTEXT,0,5,5,60,10\r\n"
    "Field2=Name,EDIT,20,70,5,100,12\r\n"
    "Field3=Newsletter,CHECKBOX,30,5,25,80,10\r\n"
    "Field4=Email,EDIT,31,90,25,100,12\r\n"
    "Field5=Note,EDIT,32,5,45,100,12\r\n"
    "Field6=< Back,PUSHBUTTON,10,80,80,50,14\r\n"
    "Field7=Next >,DEFPUSHBUTTON,1,140,80,50,14\r\n"
    "[Edit Info]\r\n20=NAME,20,3\r\n"
    "[Inclusion]\r\n30=31\r\n"
    "[ONINIT]\r\nItem1=Defaults,Name,@,DISABLE,32\r\n"
    "[ONEXIT]\r\nItem1=Defaults,Exitcode,1,WRITEDAT,Defaults,Done,yes\r\n";

// The first two entries name the same directory, with and without the closing backslash; the tests
// put their screen files and MARLDLG.DAT there. comms is left unset, and the one test that needs
// it fills it in.
SequenceState wizard_state() {
    SequenceState state;
    state.directories = {"C:\\D\\", "C:\\D", "C:\\PROG"};
    return state;
}

} // namespace

// run_screen_dialog returns only when the screen closes, so the answers to the screen and to its
// message box are set up before the call.
TEST(ScreenDialog, ValidatesSavesAndRecordsTheButton) {
    kvt::testing::write_root_file("c/D/DETAILS.FRM", details_screen);
    // Al is loaded into field 20 and is one character short of the minimum of 3. Name=set is what
    // the ONINIT item looks at, and 30=No leaves the check box clear.
    kvt::testing::write_root_file("c/D/MARLDLG.DAT",
                                  "[Defaults]\r\n20=Al\r\nName=set\r\n30=No\r\n");
    // Both start as true, so the checks below fail if the answer never runs.
    bool email_enabled = true, note_enabled = true;
    std::string loaded;
    kvt::testing::answer_dialog("Details", [&](DialogAnswer& a) {
        // The field and the enabled states are read before the press, while they still show what
        // loading and ONINIT made of them.
        loaded = a.text(20);
        email_enabled = IsWindowEnabled(GetDlgItem(a.hwnd(), 31)) != FALSE;
        note_enabled = IsWindowEnabled(GetDlgItem(a.hwnd(), 32)) != FALSE;
        a.press(1);
    });
    // The short name fails validation; the message box's answer mends it and presses Next.
    kvt::testing::answer_dialog("Validation Failed", [](DialogAnswer& a) {
        // The message box is owned by the screen, which is how the answer reaches the field to be
        // mended.
        HWND screen = GetWindow(a.hwnd(), GW_OWNER);
        SetDlgItemTextA(screen, 20, "Alice");
        a.press(IDOK);
        // Posted and not sent, so the second Next waits in the queue; sent, it would validate the
        // screen again while the message box was still being answered. The value 1 is the id of
        // the Next button.
        PostMessageA(screen, WM_COMMAND, 1, 0);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    // The result is the id of the button that closed the screen.
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\DETAILS.FRM", state, ids, {}), 1);
    EXPECT_EQ(loaded, "Al");
    EXPECT_FALSE(email_enabled) << "the unchecked check box keeps its included field disabled";
    EXPECT_FALSE(note_enabled) << "ONINIT disabled it";

    std::vector<std::string> boxes;
    // shown_dialogs also lists the screen itself, so only the message boxes are kept.
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) boxes.push_back(shown.message);
    // Exactly one box: the second Next found Alice, 5 characters, and passed.
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Field: Name\n\nReason: Minimum length of 3 not reached."});

    // The answers are read back from the file, which shows that they were saved and not merely
    // held in the state. Field values are stored under their ids.
    IniFile answers("C:\\D\\MARLDLG.DAT");
    EXPECT_EQ(answers.read("Defaults", "20"), "Alice");
    EXPECT_EQ(answers.read("Defaults", "30"), "No");
    EXPECT_EQ(answers.read("Defaults", "Exitcode"), "1");
    EXPECT_EQ(answers.read("Defaults", "Done"), "yes");
}

TEST(ScreenDialog, BackSkipsValidation) {
    kvt::testing::write_root_file("c/D/DETAILS.FRM", details_screen);
    // x is shorter than the minimum of 3, so Next would be refused with a message box. No answer
    // for such a box is set up here, since Back must not raise one.
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n20=x\r\n");
    kvt::testing::answer_dialog("Details", [](DialogAnswer& a) { a.press(back_button); });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\DETAILS.FRM", state, ids, {}), back_button);
    IniFile answers("C:\\D\\MARLDLG.DAT");
    // Exitcode is recorded for Back too, as the button's id.
    EXPECT_EQ(answers.read("Defaults", "Exitcode"), "10");
    EXPECT_EQ(answers.read("Defaults", "20"), "x");
    // The ONEXIT item asks for Exitcode 1 and finds 10, so Done is not written, and the missing
    // key reads as empty text.
    EXPECT_EQ(answers.read("Defaults", "Done"), "");
}

TEST(ScreenDialog, ASpinnerLoadsStepsShowsItsReferenceAndSaves) {
    // Both window classes have to exist before the screen opens, because a dialog cannot be
    // created from a template that names an unregistered control class.
    ASSERT_TRUE(RegisterSpinCtrlClass(nullptr));
    ASSERT_TRUE(RegisterStaticTextClass(nullptr));
    // [Spin Range] limits spinner 41 to 1 through 9, and [Spin Reference] names control 40 as the
    // one that displays its value.
    kvt::testing::write_root_file("c/D/COPIES.FRM",
                                  "[Misc]\r\nTitle=Copies\r\nWidth=200\r\nHeight=80\r\n"
                                  "[Field Profile]\r\n"
                                  "Field1=Count,SPINBOX,40,5,5,30,12\r\n"
                                  "Field2=Copies,SPIN,41,36,5,10,12\r\n"
                                  "Field3=Next >,DEFPUSHBUTTON,1,140,60,50,14\r\n"
                                  "[Spin Range]\r\n41=1,9\r\n[Spin Reference]\r\n41=40\r\n");
    // Starting at the maximum of 9 leaves Down a step to take: 9 becomes 8.
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n41=9\r\n");
    std::string shown_after_step;
    kvt::testing::answer_dialog("Copies", [&](DialogAnswer& a) {
        HWND spin = GetDlgItem(a.hwnd(), 41);
        SetFocus(spin);
        // A sent message is handled before the call returns, so the reference control can be read
        // on the next line.
        SendMessageA(spin, WM_KEYDOWN, VK_DOWN, 0);
        shown_after_step = a.text(40);
        a.press(1);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\COPIES.FRM", state, ids, {}), 1);
    EXPECT_EQ(shown_after_step, "8") << "the reference control follows the spinner";
    // The value is saved under the spinner's own id, 41, and not under that of the control showing
    // it.
    EXPECT_EQ(IniFile("C:\\D\\MARLDLG.DAT").read("Defaults", "41"), "8");
}

TEST(ScreenDialog, TheMessageButtonShowsItsText) {
    kvt::testing::write_root_file(
        "c/D/INFO.FRM", "[Misc]\r\nTitle=Info\r\nWidth=200\r\nHeight=60\r\n"
                        "[Field Profile]\r\nField1=Why register?,MESSAGEBUTTON,40,5,5,80,14\r\n"
                        "Field2=Next >,DEFPUSHBUTTON,1,140,40,50,14\r\n"
                        "[Values]\r\n40=Registered users hear of updates first.\r\n");
    // This answer is matched by the text of the box, which the screen takes from the [Values]
    // entry for the button's id.
    kvt::testing::answer_with_button("Registered users hear of updates first.", IDOK);
    kvt::testing::answer_dialog("Info", [](DialogAnswer& a) {
        // The message button leaves the screen open, so Next can still be pressed after it.
        a.press(40);
        a.press(1);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\INFO.FRM", state, ids, {}), 1);
    std::vector<std::string> captions;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) captions.push_back(shown.caption);
    // The box carries the field's name as its caption.
    EXPECT_EQ(captions, std::vector<std::string>{"Why register?"});
}

// [Font Profile] fonts go to the controls [Font Info] names them for; a font number the
// profile lacks, or no entry, leaves the dialog's own font.
TEST(ScreenDialog, FieldsGetTheFontsTheirScreenNames) {
    // The four fields cover the four cases: 20 has a font and a colour, 21 a font number alone, 22
    // no entry, and 23 asks for font 5 where the profile ends at 2.
    kvt::testing::write_root_file("c/D/FONTS.FRM",
                                  "[Misc]\r\nTitle=Fonts\r\nWidth=200\r\nHeight=80\r\n"
                                  "[Field Profile]\r\n"
                                  "Field1=Name,EDIT,20,5,5,100,12\r\n"
                                  "Field2=Phone,EDIT,21,5,20,100,12\r\n"
                                  "Field3=Town,EDIT,22,5,35,100,12\r\n"
                                  "Field4=Street,EDIT,23,5,50,100,12\r\n"
                                  "Field5=Next >,DEFPUSHBUTTON,1,140,60,50,14\r\n"
                                  "[Font Profile]\r\nFont1=-12,0,700,0,0,0,Arial\r\n"
                                  "Font2=-10,0,400,1,1,0,Courier New\r\n"
                                  "[Font Info]\r\n20=2,255,0,0\r\n21=1\r\n23=5\r\n");
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n");
    // The elements start zeroed, so an empty face name afterwards means that the control kept the
    // dialog's font.
    std::vector<LOGFONTA> fonts(4);
    HFONT dialog_font = nullptr;
    kvt::testing::answer_dialog("Fonts", [&](DialogAnswer& a) {
        dialog_font = reinterpret_cast<HFONT>(SendMessageA(a.hwnd(), WM_GETFONT, 0, 0));
        for (int i = 0; i < 4; ++i) {
            auto font =
                reinterpret_cast<HFONT>(SendDlgItemMessageA(a.hwnd(), 20 + i, WM_GETFONT, 0, 0));
            // A control using the dialog's own font returns the same handle and is skipped. Fonts
            // are read while the screen is open, as their handles need not outlive it.
            if (font != dialog_font) GetObjectA(font, sizeof(LOGFONTA), &fonts[size_t(i)]);
        }
        a.press(1);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\FONTS.FRM", state, ids, {}), 1);
    // Index 0 is field 20, which asks for font 2, and index 1 is field 21, which asks for font 1.
    // Numbering follows the fields and not the profile.
    EXPECT_STREQ(fonts[0].lfFaceName, "Courier New");
    EXPECT_EQ(fonts[0].lfHeight, -10);
    EXPECT_TRUE(fonts[0].lfItalic);
    EXPECT_TRUE(fonts[0].lfUnderline);
    EXPECT_STREQ(fonts[1].lfFaceName, "Arial");
    EXPECT_EQ(fonts[1].lfWeight, 700);
    EXPECT_STREQ(fonts[2].lfFaceName, "") << "no [Font Info] entry: the dialog's font";
    EXPECT_STREQ(fonts[3].lfFaceName, "") << "font 5 is not in the profile";
}

// Characters typed into a field pass its type's rule as they come: refused ones beep and are
// dropped, the capitals' rules upper-case what they take, control characters (Backspace) pass,
// and the masked fields and a type not written in capitals take anything while typed.
TEST(ScreenDialog, TypedCharactersPassTheirFieldsRule) {
    // typed is sent one character at a time, shown is the text left in the field, and beeps counts
    // the refusals. For 7Al1ice the 7 and the 1 are refused, giving Alice and 2 beeps. For ab1
    // with a Backspace the 1 beeps, then Backspace removes the b, leaving a.
    struct Case {
        const char* type;
        const char* typed;
        const char* shown;
        size_t beeps;
    } cases[] = {
        {"NAME", "7Al1ice", "Alice", 2},       {"CHARCAPS", "a1b", "AB", 1},
        {"NUMCAPS", "ab-1/?", "AB-1/", 1},     {"PHONE", "(555)q x", "(555) x", 1},
        {"SSNO", "12 3-4", "123-4", 1},        {"AREACODE", "+44a", "+44", 1},
        {"MONEY", "1.5$", "1.5", 1},           {"DATE", "1/2 x", "1/2 ", 1},
        {"ALPHANUM", "a1 _", "a1 ", 1},        {"CHAR", "ab1\b", "a", 1},
        {"EDIT", "any!thing", "any!thing", 0}, {"numeric", "abc", "abc", 0},
        {"EDITMASK", "x1", "x1", 0},           {"DATEMASK", "zz", "zz", 0},
    };
    std::string screen = "[Misc]\r\nTitle=Typing\r\nWidth=200\r\nHeight=250\r\n[Field Profile]\r\n";
    int n = 0;
    for (const Case& c : cases) {
        // Each case becomes one edit field with id 40 + n, placed 14 units below the one before.
        // The 14 cases take ids 40 to 53, and the last field starts at 5 + 14 * 13 = 187, above
        // the button at 230.
        screen += "Field" + std::to_string(n + 1) + "=F" + std::to_string(n) + "," + c.type + "," +
                  std::to_string(40 + n) + ",5," + std::to_string(5 + 14 * n) + ",100,12\r\n";
        ++n;
    }
    // Masks are keyed by id: 52 is the EDITMASK case at index 12 and 53 the DATEMASK case at index
    // 13. Adding or moving a case above them shifts these ids.
    screen += "Field99=Next >,DEFPUSHBUTTON,1,140,230,50,14\r\n[Masks]\r\n52=###\r\n53=M/D/Y\r\n";
    kvt::testing::write_root_file("c/D/TYPING.FRM", screen);
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n");
    std::vector<std::string> shown;
    std::vector<size_t> beeps;
    kvt::testing::answer_dialog("Typing", [&](DialogAnswer& a) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            HWND edit = GetDlgItem(a.hwnd(), int(40 + i));
            SetFocus(edit);
            // Clearing for each field makes the beep count belong to that field alone.
            kvt::testing::clear_stand_in_records();
            for (const char* p = cases[i].typed; *p; ++p)
                SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
            shown.push_back(a.text(int(40 + i)));
            beeps.push_back(kvt::testing::beeps().size());
        }
        // Back skips validation; Next would be refused, since x1 does not fit the mask ###.
        a.press(back_button);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\TYPING.FRM", state, ids, {}), back_button);
    // The loop below indexes shown and beeps by case, so the test stops here if the answer did not
    // run to its end.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(shown[i], cases[i].shown);
        EXPECT_EQ(beeps[i], cases[i].beeps);
    }
}

namespace {

// The communications library as far as a screen reaches it: how the application was
// registered, and the system information file it was asked for.
struct RegistrationRecord : CommsLibrary {
    // One entry for each registration call, so the test sees the number of calls as well as the
    // flag passed.
    std::vector<bool> registered_with_system_info;
    void register_application(const std::string&, bool with) override {
        registered_with_system_info.push_back(with);
    }
    bool file_exists(const std::string&) override { return false; }
    std::string resolve_path(const std::string& path) override { return path; }
    std::string comms_ini_file() override { return ""; }
    // Stands in for the library's report by writing two fixed keys to the path it is given; the
    // expected text further down is built from these values.
    void write_system_information(const std::string& path) override {
        WritePrivateProfileStringA("System", "OS", "Linux", path.c_str());
        WritePrivateProfileStringA("System", "CPU", "586", path.c_str());
    }
    void show_graphic(HWND, const std::string&) override {}
    int print_form(HWND, const std::string&, const std::string&, int) override { return 0; }
    bool print_was_cancelled(const std::string&) override { return false; }
    void set_screen_option(int) override {}
    std::uintptr_t begin_session(HWND, const std::string&) override { return 0; }
    void end_session() override {}
    void abort_session() override {}
    void send_registration(HWND) override {}
    void send_feedback(HWND, const std::string&) override {}
    void run_modem_diagnostics(HWND) override {}
    int session_result() override { return 0; }
    void store_pin_id(const std::string&) override {}
};

} // namespace

// A SYSINFO field shows the system report written as the screen opens, in the fixed OEM font,
// and its screen has the application registered again with the system information.
TEST(ScreenDialog, TheSystemReportFieldShowsTheReportInTheOemFont) {
    kvt::testing::write_root_file("c/D/SYSTEM.FRM",
                                  "[Misc]\r\nTitle=System\r\nWidth=200\r\nHeight=100\r\n"
                                  "[Field Profile]\r\nField1=Report,SYSINFO,40,5,5,190,60\r\n"
                                  "Field2=Next >,DEFPUSHBUTTON,1,140,80,50,14\r\n");
    // The saved 40=old text must lose to the report. COMM PORT supplies the report's last line,
    // which does not come from the library.
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n40=old text\r\n"
                                                     "[Modem Diagnostics]\r\nCOMM PORT=COM2\r\n");
    // A file left by an earlier run must be replaced, as none of its text may appear in the field.
    kvt::testing::write_root_file("c/D/system.inf", "a report of an earlier run\r\n");
    std::string text;
    HFONT font = nullptr;
    kvt::testing::answer_dialog("System", [&](DialogAnswer& a) {
        text = a.text(40);
        font = reinterpret_cast<HFONT>(SendDlgItemMessageA(a.hwnd(), 40, WM_GETFONT, 0, 0));
        a.press(1);
    });
    RegistrationRecord comms;
    SequenceState state = wizard_state();
    // comms is declared before state, so it is destroyed after it and the pointer stays valid
    // throughout.
    state.comms = &comms;
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\SYSTEM.FRM", state, ids, {}), 1);
    // Labels are padded on the left so that the colons line up. The CPU comes first although it
    // was written second, and the OS line is expected twice.
    EXPECT_EQ(text, std::string("                           CPU : 586\r\n"
                                "                            OS : Linux\r\n"
                                "                            OS : Linux\r\n"
                                "                     Comm Port : COM2\r\n"));
    // GetStockObject gives the same handle for the same stock font, so comparing handles is
    // enough.
    EXPECT_EQ(font, reinterpret_cast<HFONT>(GetStockObject(OEM_FIXED_FONT)));
    EXPECT_EQ(comms.registered_with_system_info, std::vector<bool>{true});
}

// [Misc] BackColor paints the screen's face, its labels and buttons; a field's [Font Info]
// colour, else ForeColor, colours a control's text; edit fields keep the window colour.
TEST(ScreenDialog, TheScreensColoursPaintItsFaceAndText) {
    // Colours come in two forms: BackColor=0,128,0 as red, green and blue, and ForeColor=255 as a
    // single number with red in the low byte. In [Font Info] the colour follows the font number,
    // so 42=1,0,0,255 is font 1 in blue.
    kvt::testing::write_root_file("c/D/COLOURS.FRM",
                                  "[Misc]\r\nTitle=Colours\r\nWidth=200\r\nHeight=80\r\n"
                                  "BackColor=0,128,0\r\nForeColor=255\r\n"
                                  "[Field Profile]\r\n"
                                  "Field1=Label,LTEXT,40,5,5,60,10\r\n"
                                  "Field2=Name,EDIT,41,70,5,100,12\r\n"
                                  "Field3=Town,EDIT,42,70,20,100,12\r\n"
                                  "Field4=Next >,DEFPUSHBUTTON,1,140,60,50,14\r\n"
                                  "[Font Profile]\r\nFont1=-12,0,400,0,0,0,Arial\r\n"
                                  "[Font Info]\r\n42=1,0,0,255\r\n");
    kvt::testing::write_root_file("c/D/MARLDLG.DAT", "[Defaults]\r\n");
    struct Seen {
        COLORREF text = 0, brush = 0;
    };
    std::vector<Seen> seen;
    kvt::testing::answer_dialog("Colours", [&](DialogAnswer& a) {
        HDC dc = GetDC(a.hwnd());
        // Asks the dialog for colours as Windows does before a control is painted: the handler
        // sets the text colour on the device context and returns the background brush. Both are
        // recorded, the brush by its colour.
        auto ask = [&](UINT msg, HWND control) {
            auto brush =
                reinterpret_cast<HBRUSH>(SendMessageA(a.hwnd(), msg, WPARAM(dc), LPARAM(control)));
            LOGBRUSH log{};
            GetObjectA(brush, sizeof log, &log);
            seen.push_back({GetTextColor(dc), log.lbColor});
        };
        // The order of these calls fixes the indices used in the checks below.
        ask(WM_CTLCOLORDLG, a.hwnd());
        ask(WM_CTLCOLORSTATIC, GetDlgItem(a.hwnd(), 40));
        ask(WM_CTLCOLOREDIT, GetDlgItem(a.hwnd(), 41));
        ask(WM_CTLCOLOREDIT, GetDlgItem(a.hwnd(), 42));
        ask(WM_CTLCOLORBTN, GetDlgItem(a.hwnd(), 1));
        ReleaseDC(a.hwnd(), dc);
        a.press(1);
    });
    SequenceState state = wizard_state();
    AutomaticIds ids;
    EXPECT_EQ(run_screen_dialog(nullptr, "C:\\D\\COLOURS.FRM", state, ids, {}), 1);
    ASSERT_EQ(seen.size(), 5u);
    const COLORREF green = RGB(0, 128, 0), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(seen[0].brush, green) << "the face";
    EXPECT_EQ(seen[1].brush, green) << "the label";
    EXPECT_EQ(seen[1].text, red) << "the label's text in ForeColor";
    // BackColor does not reach edit fields, though ForeColor still colours their text.
    EXPECT_EQ(seen[2].brush, GetSysColor(COLOR_WINDOW)) << "an edit field";
    EXPECT_EQ(seen[2].text, red);
    EXPECT_EQ(seen[3].text, blue) << "the field's own colour";
    EXPECT_EQ(seen[4].brush, green) << "a button";
}
