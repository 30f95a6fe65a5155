// The font setup against a real Fonts popup (face items, checks, size items) and the Fonts
// dialog driven headless over the system's faces.
#include "font_setup.h"
#include "fonts_dialog.h"
#include "fonts_dialog_ids.h"
#include "view_fixture.h"

#include "testing/dialog_answer.h"

#include <string>

namespace trmvue32::testing {
namespace {

// Checks that the Fonts menu, the font lists and the working profile stay in step. The menu tests
// fill the face and size lists by hand, call FontSetup directly and read the result back from the
// menu and the profile. The dialog tests enumerate the system's faces instead, register an answer
// for the dialog and then run it. The fixture's profiles are shared with FontSetup, so a choice
// shows up in the working one without being copied back.
std::string item_text(HMENU menu, UINT id) {
    char text[64] = {};
    GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

bool checked(HMENU menu, UINT id) {
    // GetMenuState returns -1 for an id the menu lacks, which has this bit set too, so ask only
    // about items that exist.
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool greyed(HMENU menu, UINT id) {
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// The Setup window's menu with its Fonts popup as the resources make it.
class FontsMenuTest : public ::testing::Test {
  protected:
    // The popup starts with six entries, counting the separator; the item counts in the tests
    // build on that number.
    void SetUp() override {
        working = default_profile();
        applied = default_profile();
        bar = CreateMenu();
        fonts = CreatePopupMenu();
        AppendMenuA(fonts, MF_STRING, kMenuFirstFace, "Font 0");
        AppendMenuA(fonts, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(fonts, MF_STRING, kMenuAdjustToFit, "&Adjust to Fit");
        AppendMenuA(fonts, MF_STRING, kMenuReduceFont, "&Reduce Font");
        AppendMenuA(fonts, MF_STRING, kMenuEnlargeFont, "&Enlarge Font");
        AppendMenuA(fonts, MF_STRING, kMenuFontsDialog, "&Fonts...");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fonts), "F&onts");
    }
    // Destroying the bar also destroys the popup attached to it, so the popup needs no call of its
    // own.
    void TearDown() override { DestroyMenu(bar); }
    // Faces f0..f(n-1), face k of character set k.
    void list_faces(int n) {
        // Since the character set equals the index, a test can tell from the charset alone which
        // face was chosen.
        for (int k = 0; k < n; ++k)
            setup.lists().faces().push_back({"f" + std::to_string(k), std::uint8_t(k)});
    }

    SessionProfile working{};
    SessionProfile applied{};
    // Must stay below the two profiles: members are built in declaration order, and this one is
    // built from them.
    FontSetup setup{working, applied};
    HMENU bar = nullptr;
    HMENU fonts = nullptr;
};

TEST_F(FontsMenuTest, TwelveFacesAtMostAndTheCurrentOneChecked) {
    list_faces(14);
    setup.BuildFaceMenu(bar, "F3");
    // The name matches whatever its case: "F3" finds f3 at index 3, and 147 + 3 is 150.
    EXPECT_EQ(setup.face_menu_id(), 150);
    EXPECT_EQ(item_text(bar, kMenuFirstFace), "f0");
    EXPECT_EQ(item_text(bar, kMenuLastFace), "f11");
    // Twelve faces add only eleven items, because the first one takes over the "Font 0" item.
    EXPECT_EQ(GetMenuItemCount(fonts), 6 + 11);
    // Each later face goes in just before the first face's item.
    EXPECT_EQ(GetMenuItemID(fonts, 0), 148u);
    EXPECT_EQ(GetMenuItemID(fonts, 10), 158u);
    EXPECT_EQ(GetMenuItemID(fonts, 11), kMenuFirstFace);
    EXPECT_TRUE(checked(bar, 150));
    EXPECT_FALSE(checked(bar, kMenuFirstFace));

    // Checking another face must also clear the previous check, so that one face item at a time is
    // marked.
    setup.CheckFaceItem(bar, 148);
    EXPECT_TRUE(checked(bar, 148));
    EXPECT_FALSE(checked(bar, 150));

    setup.RemoveFaceItems(bar);
    // Removal takes out the eleven added items and keeps the first, which still shows f0 rather
    // than its starting text.
    EXPECT_EQ(GetMenuItemCount(fonts), 6);
    EXPECT_EQ(item_text(bar, kMenuFirstFace), "f0");
}

TEST_F(FontsMenuTest, AFaceOutsideTheMenuHasNoItem) {
    HDC dc = GetDC(nullptr);
    setup.EnumFaces(dc); // marks the faces as enumerated
    ReleaseDC(nullptr, dc);
    // The system's faces give way to fifteen known ones, so that indexes 13 and 14 lie beyond the
    // twelve menu items.
    setup.lists().faces().clear();
    list_faces(15);
    setup.BuildFaceMenu(bar, "f13");
    EXPECT_EQ(setup.face_menu_id(), -1);
    // Building the menu also resets the enumerated mark that EnumFaces set above.
    EXPECT_FALSE(setup.faces_enumerated());
    for (UINT id = kMenuFirstFace; id <= kMenuLastFace; ++id) EXPECT_FALSE(checked(bar, id));

    // Face 14 would land on the Adjust to Fit item: it gets no menu id at all.
    std::uint8_t charset = 0;
    EXPECT_EQ(setup.SelectFace("F14", charset), 14);
    EXPECT_EQ(charset, 14);
    EXPECT_EQ(setup.face_menu_id(), -1);
    setup.CheckFaceItem(bar, setup.face_menu_id());
    EXPECT_FALSE(checked(bar, kMenuAdjustToFit));

    // Index 2 is inside the menu again, so the id returns: 147 + 2 is 149.
    EXPECT_EQ(setup.SelectFace("f2", charset), 2);
    EXPECT_EQ(setup.face_menu_id(), 149);
    EXPECT_EQ(field_text(working.font_face), "f2");
    // An unlisted name yields -1 and character set 0, yet it is still stored in the working
    // profile.
    EXPECT_EQ(setup.SelectFace("unknown", charset), -1);
    EXPECT_EQ(charset, 0);
    EXPECT_EQ(field_text(working.font_face), "unknown");
}

TEST_F(FontsMenuTest, SizeItemsFollowTheIndexAndAdjustToFit) {
    setup.lists().sizes() = {cell_size(12, 8), cell_size(16, 8), cell_size(20, 10)};
    struct Case {
        std::uint16_t working_size;
        bool fit;
        bool reduce_greyed, enlarge_greyed, fit_checked;
    };
    // The ends of the list grey one step each. The last row uses the middle size, where both steps
    // would be possible, to show that Adjust to Fit alone greys them.
    const Case cases[] = {
        {cell_size(12, 8), false, true, false, false},
        {cell_size(16, 8), false, false, false, false},
        {cell_size(20, 10), false, false, true, false},
        {cell_size(16, 8), true, true, true, true},
    };
    for (const Case& c : cases) {
        // MatchSize moves the list's current index, and the size items follow that index: the
        // working profile's cell size is not set here.
        setup.MatchSize(c.working_size);
        working.fit_font_to_window = c.fit ? 1 : 0;
        setup.UpdateSizeItems(bar);
        EXPECT_EQ(greyed(bar, kMenuReduceFont), c.reduce_greyed) << std::hex << c.working_size;
        EXPECT_EQ(greyed(bar, kMenuEnlargeFont), c.enlarge_greyed) << std::hex << c.working_size;
        EXPECT_EQ(checked(bar, kMenuAdjustToFit), c.fit_checked) << std::hex << c.working_size;
    }
}

TEST_F(FontsMenuTest, StepsStoreIntoTheWorkingProfileAndStopAtTheEnds) {
    setup.lists().sizes() = {cell_size(12, 8), cell_size(16, 8)};
    // MatchSize places the index on 12x8 and returns the size to store; the steps below start from
    // that index.
    working.font_cell_size = setup.MatchSize(cell_size(12, 8));
    EXPECT_TRUE(setup.NextSize());
    EXPECT_EQ(working.font_cell_size, cell_size(16, 8));
    // At the last size the step reports false and leaves the stored size alone.
    EXPECT_FALSE(setup.NextSize());
    EXPECT_EQ(working.font_cell_size, cell_size(16, 8));
    EXPECT_TRUE(setup.PrevSize());
    EXPECT_FALSE(setup.PrevSize());
    EXPECT_EQ(working.font_cell_size, cell_size(12, 8));

    working.fit_font_to_window = 0;
    // The result is false when the call switches the fit on and true when it switches it off.
    EXPECT_FALSE(setup.ToggleAdjustToFit());
    EXPECT_EQ(working.fit_font_to_window, 1);
    EXPECT_TRUE(setup.ToggleAdjustToFit());
    EXPECT_EQ(working.fit_font_to_window, 0);
}

TEST_F(FontsMenuTest, ProfileFaceFollowsTheCodeSetLibraryAndTheCharacterSet) {
    list_faces(4);
    set_field_text(working.font_face, "f1");
    working.font_charset = 0;
    setup.SelectProfileFace();
    // Without the code-set library the profile's own face is replaced by the line-drawing one,
    // even though f1 is listed.
    EXPECT_EQ(field_text(working.font_face), kLineDrawingFace); // no code-set library

    setup.set_code_set_library(true);
    set_field_text(working.font_face, "f1");
    working.font_charset = 3;
    // The character set outweighs the name: the profile says f1 but set 3, so f3 at index 3 is
    // chosen and stored.
    EXPECT_EQ(setup.SelectProfileFace(), 3);
    EXPECT_EQ(field_text(working.font_face), "f3");
    EXPECT_EQ(working.font_charset, 3);
}

// ---- the Fonts dialog over the system's faces ----------------------------------------------

class FontsDialogTest : public FontsMenuTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, since it resets both profiles and creates the menu that the
        // face items go into.
        FontsMenuTest::SetUp();
        set_field_text(working.font_face, kLineDrawingFace);
        working.font_cell_size = cell_size(16, 8);
        working.fit_font_to_window = 0;
        // Cancel goes back to the applied face, so the applied profile must start equal to the
        // working one.
        applied = working;
        HDC dc = GetDC(nullptr);
        setup.EnumFaces(dc);
        ReleaseDC(nullptr, dc);
        setup.BuildFaceMenu(bar, kLineDrawingFace);
        setup.EnumSizes(kLineDrawingFace);
        // The tests pick among several sizes; a failure here is fatal in SetUp, so the test body
        // does not run.
        ASSERT_GE(setup.lists().sizes().size(), 3u);
    }
    INT_PTR run() {
        FontsDialogArgs args{&setup, bar, "TRMVUE32.HLP"};
        const INT_PTR result = RunFontsDialog(GetModuleHandleA(nullptr), nullptr, args);
        // A result of -1 means that the dialog could not be run, unlike 0 for Cancel and 1 for OK;
        // the failure records the system error.
        if (result == -1) ADD_FAILURE() << "error " << GetLastError();
        return result;
    }
};

void pick(const kvt::testing::DialogAnswer& d, int id, const std::string& text, WORD code) {
    HWND list = GetDlgItem(d.hwnd(), id);
    const auto index =
        SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    // A failed assertion leaves only this helper; the calling lambda goes on with its next step.
    ASSERT_GE(index, 0) << text;
    // LB_SETCURSEL sends the parent no notification, so the WM_COMMAND a user's click would cause
    // is sent by hand.
    SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(list));
}

TEST_F(FontsDialogTest, OpensOnTheWorkingChoiceAndOkKeepsAPickedSize) {
    // The answer has to be registered before run(), which returns only once the dialog has closed.
    kvt::testing::answer_dialog("FONTS", [](kvt::testing::DialogAnswer& d) {
        EXPECT_EQ(d.shown().caption, "Fonts");
        EXPECT_EQ(d.text(IDC_FONTS_FACE), "Host Termora");
        EXPECT_EQ(d.text(IDC_FONTS_SIZE), "16x8");
        HWND sizes = GetDlgItem(d.hwnd(), IDC_FONTS_SIZES);
        char selected[16] = {};
        SendMessageA(sizes, LB_GETTEXT, WPARAM(SendMessageA(sizes, LB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(selected));
        EXPECT_STREQ(selected, "16x8");
        EXPECT_EQ(GetFocus(), GetDlgItem(d.hwnd(), IDC_FONTS_FACES));
        pick(d, IDC_FONTS_SIZES, "20x10", LBN_SELCHANGE);
        EXPECT_EQ(d.text(IDC_FONTS_SIZE), "20x10");
        d.press(IDOK);
    });
    CheckMenuItem(bar, kMenuFirstFace, MF_BYCOMMAND | MF_UNCHECKED);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(working.font_cell_size, cell_size(20, 10));
    EXPECT_EQ(setup.lists().current_size(), cell_size(20, 10));
    // The dialog must leave the menu's check on the current face as well as storing the size.
    EXPECT_TRUE(checked(bar, UINT(setup.face_menu_id())));
}

TEST_F(FontsDialogTest, ChangingTheFaceRefillsTheSizesAndDoubleClickCloses) {
    ASSERT_GE(setup.lists().FindFace("Terminal"), 0);
    kvt::testing::answer_dialog("FONTS", [](kvt::testing::DialogAnswer& d) {
        // The double-click code is the only notification sent, so it must both take the face and
        // close the dialog as OK does.
        pick(d, IDC_FONTS_FACES, "Terminal", LBN_DBLCLK);
    });
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(field_text(working.font_face), "Terminal");
    EXPECT_EQ(working.font_charset, OEM_CHARSET);
    EXPECT_EQ(working.font_cell_size, cell_size(16, 8)); // listed for that face too
    EXPECT_EQ(setup.face_menu_id(), int(kMenuFirstFace) + setup.lists().FindFace("Terminal"));
}

TEST_F(FontsDialogTest, CancelRestoresTheAppliedFaceAndTheOpeningSize) {
    kvt::testing::answer_dialog("FONTS", [](kvt::testing::DialogAnswer& d) {
        pick(d, IDC_FONTS_FACES, "Terminal", LBN_SELCHANGE);
        // Face and size are both changed before Cancel, so the checks below show that each is put
        // back.
        pick(d, IDC_FONTS_SIZES, "8x6", LBN_SELCHANGE);
        EXPECT_EQ(d.text(IDC_FONTS_FACE), "Terminal");
        d.press(IDCANCEL);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(field_text(working.font_face), kLineDrawingFace);
    EXPECT_EQ(working.font_charset, applied.font_charset);
    EXPECT_EQ(working.font_cell_size, cell_size(16, 8));
    EXPECT_TRUE(checked(bar, kMenuFirstFace + UINT(setup.lists().FindFace(kLineDrawingFace))));
}

TEST_F(FontsDialogTest, AdjustToFitDisablesTheSizesAndHelpOpensItsContext) {
    working.fit_font_to_window = 1;
    kvt::testing::answer_dialog("FONTS", [](kvt::testing::DialogAnswer& d) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_FONTS_SIZES)));
        // Help leaves the dialog open, so OK is still needed to end it with 1.
        d.press(IDC_FONTS_HELP);
        d.press(IDOK);
    });
    EXPECT_EQ(run(), 1);
    const auto help = kvt::testing::help_requests();
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back().data, 58382u);
}

} // namespace
} // namespace trmvue32::testing
