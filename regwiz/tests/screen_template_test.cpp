// Screen templates read back with the dialog manager's template reader (written apart from
// the writer the builder uses); expected classes and styles are the keyword table's values.
#include "screens/screen_template.h"

#include "resource_format/dialog_template.h"

#include <gtest/gtest.h>

using namespace regwiz;
using kvt::resource_format::Dialog;
using kvt::resource_format::read_dialog;

namespace {

// Keeps the builder's result beside the same bytes as the reader understood them: parsed shows
// what a dialog would get, screen_template the ids and messages that are not part of the bytes.
struct Built {
    ScreenTemplate screen_template;
    Dialog parsed;
};

// Takes a screen file's text through reading, building and reading back. Without ids each call
// numbers from a fresh counter, so one build cannot shift the automatic ids of another.
Built build(const std::string& file, ScreenMode mode = ScreenMode::plain,
            AutomaticIds* ids = nullptr) {
    AutomaticIds local;
    auto screen =
        read_screen_file(ProfileText::parse("C:\\WIZ\\T.FRM", file).value(), ids ? *ids : local);
    EXPECT_TRUE(screen) << screen.error().describe();
    Built b;
    // Stands in for the disk when the builder asks whether a slide show exists: SHOW.DAT~1 does,
    // and any other name counts as missing.
    b.screen_template = build_screen_template(
        screen.value(), mode, [](const std::string& name) { return name == "SHOW.DAT~1"; });
    EXPECT_EQ(b.screen_template.bytes.size() % 4, 0u);
    auto parsed = read_dialog(b.screen_template.bytes);
    EXPECT_TRUE(parsed);
    // If the bytes cannot be read, parsed stays empty and the caller's checks fail on default
    // values instead of using a missing result.
    if (parsed) b.parsed = *parsed;
    return b;
}

} // namespace

TEST(ScreenTemplate, HeaderFollowsTheDialogKeysAndTheMode) {
    Built plain = build(
        "[Misc]\nTitle=Hello\nFontName=Arial\nFontSize=10\nHorz=5\nVert=6\nWidth=200\nHeight=90\n");
    EXPECT_TRUE(plain.parsed.extended);
    // The first number is a visible popup with a font (WS_POPUP, WS_VISIBLE, DS_SETFONT), the
    // second its caption bar (WS_CAPTION) and the third the modal frame (DS_MODALFRAME).
    EXPECT_EQ(plain.parsed.style, 0x90000040u | 0x00C00000u | 0x80u);
    EXPECT_EQ(plain.parsed.caption, u"Hello");
    EXPECT_EQ(plain.parsed.x, 5);
    EXPECT_EQ(plain.parsed.y, 6);
    EXPECT_EQ(plain.parsed.cx, 200);
    EXPECT_EQ(plain.parsed.cy, 90);
    EXPECT_TRUE(plain.parsed.has_font);
    EXPECT_EQ(plain.parsed.font.point_size, 10);
    EXPECT_EQ(plain.parsed.font.face, u"Arial");
    EXPECT_TRUE(plain.parsed.controls.empty());

    // Border=0 takes away the last two parts of that style. The keys left out also show the
    // defaults for font and width.
    Built bare = build("[Misc]\nBorder=0\n");
    EXPECT_EQ(bare.parsed.style, 0x90000040u) << "no caption bar, no frame";
    EXPECT_EQ(bare.parsed.font.face, u"MS Sans Serif");
    EXPECT_EQ(bare.parsed.font.point_size, 8);
    EXPECT_EQ(bare.parsed.cx, 100);

    // A tabbed screen is a child window (0x40000000) instead of a popup. It carries no font, and
    // its own Horz and Vert give way to the fixed position 0,16.
    Built tabbed = build("[Misc]\nHorz=50\nVert=60\n", ScreenMode::tabbed);
    EXPECT_EQ(tabbed.parsed.style, 0x50000080u);
    EXPECT_FALSE(tabbed.parsed.has_font);
    EXPECT_EQ(tabbed.parsed.x, 0);
    EXPECT_EQ(tabbed.parsed.y, 16);
}

TEST(ScreenTemplate, KeywordsBecomeClassesStylesAndCaptions) {
    struct Case {
        const char* field;
        const char16_t* window_class;
        std::uint32_t style; // without child and visible
        const char16_t* caption;
    };
    // The row order matters: the checks below refer to the picture by its index 13, and the first
    // of the two MESSAGEBUTTON rows becomes the real button, while the second keeps its keyword as
    // class name and is reported.
    const Case cases[] = {
        {"Name,ALPHANUM,20", u"EDIT", 0x00830080, u""},
        {"Info,SYSINFO,21", u"EDIT", 0x00B20884, u""},
        {"Stat,FTPSTAT,22", u"EDIT", 0x00A20884, u""},
        {"Agree,RCHECKBOX,23", u"Button", 0x00030023, u"Agree"},
        {"Mail,checkbox,24", u"Button", 0x00030003, u"Mail"},
        {"Second,CHECKBOX,32", u"Button", 0x00000003, u"Second"},
        {"City,COMBOBOX,25", u"COMBOBOX", 0x00230042, u""},
        {"List,LISTBOX,26", u"LISTBOX", 0x00230100, u""},
        {"Country,COUNTRYX25,27", u"COMBOBOX", 0x00230003, u""},
        {"Go,DEFPUSHBUTTON,1", u"Button", 0x00030001, u"Go"},
        {"Art,DEFOWNERDRAWBUTTON,2", u"Button", 0x0001000B, u"Art"},
        {"Box,GROUPBOX,28", u"Button", 7, u"Box"},
        {"Right,RTEXT,29", u"static", 2, u"Right"},
        {"LOGO.BMP,PICTURE,0", u"picture", 7, u"LOGO.BMP"},
        {"REGWIZ,ICON,30", u"NewIcon", 7, u"REGWIZ"},
        {"Copies,SPIN,31", u"spinctrl", 0x00030000, u"Copies"},
        {"0,SPINBOX,33", u"StaticText", 0x82, u"0"},
        {"Help,MESSAGEBUTTON,34", u"Button", 0x00010000, u"Help"},
        {"More,MESSAGEBUTTON,35", u"MESSAGEBUTTON", 0, u""},
        {"SHOW.DAT~1,SLIDESHOW,36", u"SlideShow", 0, u"SHOW.DAT~1"},
        {"Line\\nTwo,CTEXT,37", u"static", 1, u"Line\nTwo"},
        {"x,MYCLASS,38", u"MYCLASS", 0, u""},
    };
    // Putting 32 second in a group strips its group and tab stop bits: Second has style 3 where
    // Mail, the same kind of control outside a group, has 0x00030003.
    std::string file = "[Radio Groups]\nGroup1=31,32\n[Field Profile]\n";
    int n = 0;
    for (const auto& c : cases)
        file += "Field" + std::to_string(++n) + "=" + c.field + ",1,2,3,4\n";
    AutomaticIds ids;
    Built b = build(file, ScreenMode::plain, &ids);
    // The loop below indexes the controls by case number, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(b.parsed.controls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& item = b.parsed.controls[i];
        EXPECT_EQ(item.window_class.name, cases[i].window_class) << cases[i].field;
        // The table leaves out the child and visible bits that all these controls share; they are
        // added here.
        EXPECT_EQ(item.style, cases[i].style | 0x50000000u) << cases[i].field;
        EXPECT_EQ(item.text.name, cases[i].caption) << cases[i].field;
        EXPECT_EQ(item.x, 1);
        EXPECT_EQ(item.cy, 4);
    }
    // The picture row gives id 0, which asks for a number from the counter, and a fresh one hands
    // out 1001.
    EXPECT_EQ(b.parsed.controls[13].id, 1001u) << "the picture took the next automatic id";
    const ScreenTemplate& t = b.screen_template;
    EXPECT_EQ(t.first_focus, 20);
    EXPECT_EQ(t.message_button_id, 34);
    EXPECT_EQ(t.slide_show_id, 36);
    EXPECT_EQ(t.access_number_ids, std::vector<std::uint16_t>{27});
    EXPECT_TRUE(t.has_system_report);
    EXPECT_EQ(t.messages, (std::vector<std::string>{"Invalid Control: MESSAGEBUTTON",
                                                    "Invalid Control: MYCLASS"}));
}

TEST(ScreenTemplate, RadioGroupsAndMissingSlideShows) {
    Built b =
        build("[Radio Groups]\nGroup1=40,41\n[Field Profile]\nField1=Label,LTEXT,0,1,1,1,1\n"
              "Field2=A,RADIO,40,1,1,1,1\nField3=B,RADIO,41,1,1,1,1\nField4=Lone,RADIO,42,1,1,1,1\n"
              "Field5=GONE.DAT~2,SLIDESHOW,43,1,1,1,1\nField6=X,SLIDESHOW,44,1,1,1,1\n");
    ASSERT_EQ(b.parsed.controls.size(), 6u);
    // The first radio button of a group carries the group and tab stop bits (0x00030000), and the
    // second, 41, does not. Button 42 is in no listed group, so it starts one of its own and is
    // reported.
    EXPECT_EQ(b.parsed.controls[1].style, 0x50030009u);
    EXPECT_EQ(b.parsed.controls[2].style, 0x50000009u);
    EXPECT_EQ(b.parsed.controls[3].style, 0x50030009u);
    // A missing slide show file does not drop the field: a button takes its place and tells the
    // user in its caption, with no entry in messages. Field6 instead keeps the keyword as its
    // class name and is reported.
    EXPECT_EQ(b.parsed.controls[4].window_class.name, u"Button");
    EXPECT_EQ(b.parsed.controls[4].text.name, u"Slideshow file GONE.DAT~2 not found!");
    EXPECT_EQ(b.parsed.controls[5].window_class.name, u"SLIDESHOW");
    EXPECT_EQ(b.screen_template.first_focus, 40) << "a label cannot take the focus";
    EXPECT_EQ(b.screen_template.messages,
              (std::vector<std::string>{"No Group Description for RADIO Control 42",
                                        "Invalid Control: SLIDESHOW"}));
}
