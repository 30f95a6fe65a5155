// The font setup's face and size lists, the attribute fonts the colour options choose, and the
// Terminal Color Selection dialog driven headless.
#include "colors_dialog.h"
#include "colors_dialog_ids.h"
#include "font_lists.h"
#include "view_fixture.h"

#include "testing/dialog_answer.h"

#include <cstring>

namespace trmvue32::testing {
namespace {

// Fills the list by hand, without any font enumeration, and keeps the order given, which the
// matching tests pass in ascending.
FontLists with_sizes(std::initializer_list<std::uint16_t> sizes) {
    FontLists lists;
    lists.sizes().assign(sizes);
    return lists;
}

TEST(FontSizes, MatchSize) {
    struct Case {
        std::uint16_t requested;
        std::uint16_t expected;
    };
    // For 40 by 20 the same sum at height 20 gives 20 x 20/40 + 1 = 11, which is enough for the
    // width of 10.
    const Case cases[] = {
        {cell_size(17, 9), cell_size(16, 8)},   // 16 x 9/17 + 1 = 9.47 -> 9 >= 8
        {cell_size(18, 9), cell_size(18, 9)},   // listed: unchanged
        {cell_size(0, 9), cell_size(16, 8)},    // no height: the first
        {cell_size(8, 4), cell_size(16, 8)},    // below the first
        {cell_size(40, 20), cell_size(20, 10)}, // above all: the last candidate
    };
    for (const Case& c : cases) {
        // Built anew for each case because MatchSize also moves the current index.
        FontLists lists = with_sizes({cell_size(16, 8), cell_size(18, 9), cell_size(20, 10)});
        EXPECT_EQ(lists.MatchSize(c.requested), c.expected) << std::hex << c.requested;
    }
}

TEST(FontSizes, StepsStopAtTheEnds) {
    FontLists lists = with_sizes({cell_size(16, 8), cell_size(18, 9)});
    // Called for its side effect: it makes the matching entry, index 1, the current one from which
    // the steps start.
    lists.MatchSize(cell_size(18, 9));
    EXPECT_EQ(lists.size_index(), 1);
    // At an end the step reports false and the index stays where it is, so repeated calls can't
    // leave the list.
    EXPECT_FALSE(lists.NextSize());
    EXPECT_EQ(lists.size_index(), 1);
    EXPECT_TRUE(lists.PrevSize());
    EXPECT_FALSE(lists.PrevSize());
}

TEST(FontSizes, FitSizeTakesTheLargestThatFits) {
    FontLists lists =
        with_sizes({cell_size(8, 6), cell_size(12, 8), cell_size(16, 8), cell_size(16, 10)});
    // 800/80 leaves 10 pixels a column and 400/24 about 16.7 a row, so 16 by 10 just fits. At 700
    // wide only 8.75 remain and the width drops to 8. At 100 by 100 nothing fits, and the smallest
    // size is returned.
    EXPECT_EQ(lists.FitSize(800, 400, 80, 24), cell_size(16, 10));
    EXPECT_EQ(lists.FitSize(700, 400, 80, 24), cell_size(16, 8));
    EXPECT_EQ(lists.FitSize(100, 100, 80, 24), cell_size(8, 6));
}

TEST(FontSizes, SortIsAscendingByHeightThenWidth) {
    // The two sizes of height 16 are given with the wider one first, so the width has to decide
    // between them.
    FontLists lists =
        with_sizes({cell_size(20, 10), cell_size(8, 6), cell_size(16, 10), cell_size(16, 8)});
    lists.SortSizes();
    EXPECT_EQ(lists.sizes(), (std::vector<std::uint16_t>{cell_size(8, 6), cell_size(16, 8),
                                                         cell_size(16, 10), cell_size(20, 10)}));
}

// Fields not set here are zero. The name must fit lfFaceName, which holds 32 characters with the
// terminator.
LOGFONTA font_named(const char* name, int pitch, int height = 0, int width = 0) {
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, name);
    font.lfPitchAndFamily = static_cast<BYTE>(pitch);
    font.lfHeight = height;
    font.lfWidth = width;
    return font;
}

TEST(FontFaces, ListsFixedFacesOnceAndNoVerticalFaces) {
    FontLists lists;
    const TEXTMETRICA metrics{};
    // Five fonts go in and two stay. The "@" face and the variable-pitch one are left out, and
    // "host termora" counts as a repeat because case is ignored; the spelling seen first is kept.
    for (const LOGFONTA& f :
         {font_named("Host Termora", FIXED_PITCH), font_named("@Mincho", FIXED_PITCH),
          font_named("Proportional", VARIABLE_PITCH), font_named("host termora", FIXED_PITCH),
          font_named("Terminal", FIXED_PITCH)})
        lists.OnFont(f, metrics, RASTER_FONTTYPE, 0);
    ASSERT_EQ(lists.faces().size(), 2u);
    EXPECT_EQ(lists.faces()[0].name, "Host Termora");
    EXPECT_EQ(lists.faces()[1].name, "Terminal");
    // The lookup ignores case as well, and gives -1 for a face that was not listed.
    EXPECT_EQ(lists.FindFace("TERMINAL"), 1);
    EXPECT_EQ(lists.FindFace("@Mincho"), -1);
}

TEST(FontFaces, ScalableFaceOffersTheFixedSizes) {
    FontLists lists;
    // The last argument is 1 here, which collects sizes, where 0 collected faces. The font has no
    // height or width of its own, so the 14 sizes come from a fixed list.
    lists.OnFont(font_named("Scalable", FIXED_PITCH), TEXTMETRICA{}, TRUETYPE_FONTTYPE, 1);
    EXPECT_EQ(lists.sizes().size(), 14u);
    EXPECT_EQ(lists.sizes().front(), cell_size(8, 4));
    EXPECT_EQ(lists.sizes().back(), cell_size(72, 36));
    FontLists raster;
    // A raster font offers the size it reports, and reporting it twice still gives one entry.
    raster.OnFont(font_named("R", FIXED_PITCH, 12, 8), TEXTMETRICA{}, RASTER_FONTTYPE, 1);
    raster.OnFont(font_named("R", FIXED_PITCH, 12, 8), TEXTMETRICA{}, RASTER_FONTTYPE, 1);
    EXPECT_EQ(raster.sizes(), std::vector<std::uint16_t>{cell_size(12, 8)});
}

TEST(FontFaces, EnumeratesTheSystemFaces) {
    FontLists lists;
    // The screen's DC, so the faces are those installed on the system; the test needs "Host
    // Termora" among them.
    HDC dc = GetDC(nullptr);
    lists.EnumFaces(dc);
    EXPECT_GE(lists.FindFace("Host Termora"), 0);
    lists.EnumSizes(dc, "Host Termora");
    EXPECT_FALSE(lists.sizes().empty());
    EXPECT_TRUE(std::is_sorted(lists.sizes().begin(), lists.sizes().end()));
    ReleaseDC(nullptr, dc);
}

TEST(AttributeFonts, ColourOptionsDecideBoldAndItalic) {
    ViewRig<> rig;
    // Each attribute adds its own bit to the index, so all three give 7.
    EXPECT_EQ(rig.view->AttrFontIndex(kAttrBold | kAttrUnderline | kAttrBlink), 7);
    rig.profile.bold_in_colour = 1;
    rig.profile.blink_in_colour = 1;
    rig.view->ViewApplyColours(rig.profile);
    // An attribute shown by colour no longer picks a font, so bold and blink fall back to 0, while
    // underline still adds its 2.
    EXPECT_EQ(rig.view->AttrFontIndex(kAttrBold), 0);
    EXPECT_EQ(rig.view->AttrFontIndex(kAttrBlink), 0);
    EXPECT_EQ(rig.view->AttrFontIndex(kAttrBold | kAttrUnderline), 2);
}

TEST(ColoursDialog, NamesMatchTheirValues) {
    EXPECT_EQ(ColourOfName("Yellow"), long(RGB(255, 255, 0)));
    EXPECT_EQ(ColourOfName("Brown"), long(RGB(128, 128, 0)));
    // Names are matched with their case. A COLORREF made by RGB is never above 0x00FFFFFF, so -1
    // can't be mistaken for a colour.
    EXPECT_EQ(ColourOfName("yellow"), -1);
}

class ColoursDialogTest : public ::testing::Test {
  protected:
    // Fixed colours that have names in the dialog's lists, so the tests can check the boxes by
    // name.
    void SetUp() override {
        profile = default_profile();
        profile.system_colours = 0;
        profile.text_colour = RGB(255, 255, 255);
        profile.background_colour = RGB(0, 0, 0);
    }
    // The dialog runs modally, so answer_dialog must have been called before this. A result of -1
    // is reported as a failure with the system's error, apart from OK (1) and Cancel (0).
    INT_PTR run(bool palette_offered) {
        ColorsDialogArgs args{&profile, palette_offered, nullptr};
        const INT_PTR result = RunColorsDialog(GetModuleHandleA(nullptr), nullptr, args);
        if (result == -1) ADD_FAILURE() << "error " << GetLastError();
        return result;
    }
    SessionProfile profile{};
};

bool enabled(const kvt::testing::DialogAnswer& d, int id) {
    return IsWindowEnabled(GetDlgItem(d.hwnd(), id)) != FALSE;
}

// CB_SETCURSEL sends no notification of its own, so CBN_SELCHANGE is sent by hand, as a user's
// choice would cause. The search wants the whole name, so "Blue" would not find "Light Blue".
void choose(const kvt::testing::DialogAnswer& d, int id, const char* name) {
    HWND combo = GetDlgItem(d.hwnd(), id);
    const auto index =
        SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

TEST_F(ColoursDialogTest, OkWritesTheChosenValues) {
    kvt::testing::answer_dialog("COLORS", [](kvt::testing::DialogAnswer& d) {
        EXPECT_EQ(d.text(IDC_COLORS_TEXT), "White");
        EXPECT_EQ(d.text(IDC_COLORS_BACKGROUND), "Black");
        // While bold is shown by a font, its colour can't be chosen; clearing the check box below
        // frees the list.
        EXPECT_FALSE(enabled(d, IDC_COLORS_BOLD));
        EXPECT_EQ(d.checked(IDC_COLORS_BOLD_FONT), UINT(BST_CHECKED));
        choose(d, IDC_COLORS_BACKGROUND, "Light Blue");
        d.check(IDC_COLORS_BOLD_FONT, BST_UNCHECKED);
        // Setting a check mark doesn't notify the dialog either. A zero high word in WM_COMMAND
        // means BN_CLICKED, and the dialog then updates what is enabled.
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_COLORS_BOLD_FONT, 0);
        EXPECT_TRUE(enabled(d, IDC_COLORS_BOLD));
        choose(d, IDC_COLORS_BOLD, "Red");
        d.check(IDC_COLORS_EXTENDED16, BST_CHECKED);
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_COLORS_EXTENDED16, 0);
        // With a palette chosen the text colour comes from the host.
        EXPECT_FALSE(enabled(d, IDC_COLORS_TEXT));
        d.press(IDOK);
    });
    EXPECT_EQ(run(true), 1);
    EXPECT_EQ(profile.background_colour, RGB(0, 0, 128));
    // The check box asks for a bold font and the field for a bold colour, so clearing the box
    // stores 1.
    EXPECT_EQ(profile.bold_in_colour, 1);
    EXPECT_EQ(profile.bold_colour, RGB(255, 0, 0));
    EXPECT_EQ(profile.colour_palette, 2);
}

TEST_F(ColoursDialogTest, WindowsDefaultsDisableBothColourBoxesAndCancelKeepsAll) {
    const SessionProfile before = profile;
    kvt::testing::answer_dialog("COLORS", [](kvt::testing::DialogAnswer& d) {
        EXPECT_FALSE(enabled(d, IDC_COLORS_EXTENDED16)); // no palette offered
        d.check(IDC_COLORS_WINDOWS, BST_CHECKED);
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_COLORS_WINDOWS, 0);
        EXPECT_FALSE(enabled(d, IDC_COLORS_TEXT));
        EXPECT_FALSE(enabled(d, IDC_COLORS_BACKGROUND));
        d.press(IDCANCEL);
    });
    EXPECT_EQ(run(false), 0);
    // Compares the whole structure, so a change to a field that the test doesn't name is caught
    // too.
    EXPECT_EQ(std::memcmp(&before, &profile, sizeof profile), 0);
}

} // namespace
} // namespace trmvue32::testing
