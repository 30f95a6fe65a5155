// ChooseFont: the faces it offers under the caller's flags, the starting LOGFONT, sizes within
// limits, styles, effects and scripts coming back in LOGFONT and CHOOSEFONT, the hook, and the
// errors.
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/commdlg.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using kvt::testing::answer_dialog;
using kvt::testing::DialogAnswer;

namespace {

// Describes one face by what the tests compare with the dialog: its pitch bits, and each character
// set once.
struct FaceInfo {
    BYTE pitch_and_family = 0;
    std::vector<BYTE> charsets;
};

// Enumeration can report a face more than once. The first report creates the map entry, later ones
// add character sets not seen before, and the pitch of the last one stays. Returning 0 would stop
// the enumeration.
int CALLBACK note_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
    auto& faces = *reinterpret_cast<std::map<std::string, FaceInfo>*>(data);
    FaceInfo& f = faces[lf->lfFaceName];
    f.pitch_and_family = lf->lfPitchAndFamily;
    if (std::find(f.charsets.begin(), f.charsets.end(), lf->lfCharSet) == f.charsets.end())
        f.charsets.push_back(lf->lfCharSet);
    return 1;
}

// The screen's faces as GDI reports them, to judge the dialog's list by.
std::map<std::string, FaceInfo> screen_faces() {
    std::map<std::string, FaceInfo> faces;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, nullptr, note_face, reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(nullptr, dc);
    return faces;
}

// Font heights depend on this value, so the tests work out what they expect from the real screen.
// 96 steps in if the device reports none, which keeps the heights from becoming 0.
int screen_dpi() {
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// A failed count is negative and a missing control gives 0; both skip the loop and return an empty
// list.
std::vector<std::string> combo_items(HWND dlg, int id) {
    std::vector<std::string> out;
    LRESULT n = SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[64] = {};
        SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// The click is handled before this returns, including any message box it brings up, which the
// test's handler answers in the meantime.
void click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

class FontDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        faces_ = screen_faces();
        // The tests take the first face of the map, so an empty one has to stop them here, before
        // begin() is dereferenced.
        ASSERT_FALSE(faces_.empty());
        cf_.lStructSize = sizeof cf_;
        cf_.lpLogFont = &lf_;
        cf_.Flags = CF_SCREENFONTS;
    }

    // Every message box of the font dialog has its caption; the handler takes both kinds.
    std::map<std::string, FaceInfo> faces_;
    LOGFONTA lf_{};
    CHOOSEFONTA cf_{};
};

TEST_F(FontDialog, StartsFromTheLogFontAndReturnsTheChoice) {
    // The first face by name, whatever the machine has, so the test relies on no particular font
    // being installed.
    const std::string face = faces_.begin()->first;
    // lf_ starts as zeros and at most LF_FACESIZE - 1 bytes are copied, so the last byte stays
    // null even for the longest name.
    std::strncpy(lf_.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    // Points become pixels at dpi / 72: 12 points at 96 dpi give 16. The minus sign asks for
    // character height and not cell height. The 14 points typed later give 18.67, rounded to -19.
    lf_.lfHeight = -LONG(std::lround(12 * screen_dpi() / 72.0));
    lf_.lfWeight = FW_BOLD;
    lf_.lfCharSet = faces_.begin()->second.charsets.front();
    cf_.Flags |= CF_INITTOLOGFONTSTRUCT | CF_USESTYLE;
    // CF_USESTYLE has the dialog write the chosen style's name here. It goes in empty, and the
    // starting style shown, "Bold", then agrees with lfWeight.
    char style[LF_FACESIZE] = {};
    cf_.lpszStyle = style;
    std::string shown_face, shown_size, shown_style;
    answer_dialog("Font", [&](DialogAnswer& a) {
        shown_face = a.text(cmb1);
        shown_size = a.text(cmb3);
        shown_style = a.text(cmb2);
        a.set_text(cmb2, "Bold Italic");
        a.set_text(cmb3, "14");
        a.press(IDOK);
    });
    ASSERT_TRUE(ChooseFontA(&cf_)) << CommDlgExtendedError();
    EXPECT_EQ(shown_face, face);
    EXPECT_EQ(shown_size, "12");
    EXPECT_EQ(shown_style, "Bold");
    EXPECT_STREQ(lf_.lfFaceName, face.c_str());
    EXPECT_EQ(lf_.lfHeight, -LONG(std::lround(14 * screen_dpi() / 72.0)));
    EXPECT_EQ(lf_.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf_.lfItalic);
    EXPECT_FALSE(lf_.lfUnderline); // no effects asked for
    EXPECT_EQ(lf_.lfPitchAndFamily, faces_.begin()->second.pitch_and_family);
    // iPointSize counts tenths of a point, so 14 points come back as 140.
    EXPECT_EQ(cf_.iPointSize, 140);
    EXPECT_EQ(cf_.nFontType, BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE);
    EXPECT_STREQ(style, "Bold Italic");
}

TEST_F(FontDialog, FixedPitchOnlyOffersOnlyFixedPitchFaces) {
    size_t fixed = 0;
    // The low two bits of lfPitchAndFamily hold the pitch and the others the font family, hence
    // the mask with 3 before comparing.
    for (const auto& [name, info] : faces_) fixed += (info.pitch_and_family & 3) == FIXED_PITCH;
    cf_.Flags |= CF_FIXEDPITCHONLY;
    std::vector<std::string> listed;
    std::string proportional;
    // Any face that isn't fixed pitch will do, and the last one found is kept. On a machine
    // without one the name stays empty, and the steps that type it are skipped.
    for (const auto& [name, info] : faces_)
        if ((info.pitch_and_family & 3) != FIXED_PITCH) proportional = name;
    std::vector<std::string> complaints;
    answer_dialog("Font", [&](DialogAnswer& a) {
        // The refused OK below raises a message box with the same caption, so the handler is
        // entered again for it while the first entry waits inside click.
        if (a.shown().message_box) {
            complaints.push_back(a.shown().message);
            a.press(IDOK);
            return;
        }
        listed = combo_items(a.hwnd(), cmb1);
        if (!proportional.empty()) {
            a.set_text(cmb1, proportional); // typed past the list: refused
            click(a.hwnd(), IDOK);
        }
        a.set_text(cmb1, listed.front());
        a.press(IDOK);
    });
    // Without a single fixed pitch face there is nothing to offer. The call is expected to fail
    // with CFERR_NOFONTS, and the checks on the list don't apply.
    if (fixed == 0) {
        EXPECT_FALSE(ChooseFontA(&cf_));
        EXPECT_EQ(CommDlgExtendedError(), DWORD(CFERR_NOFONTS));
        return;
    }
    ASSERT_TRUE(ChooseFontA(&cf_));
    // The equal count shows that no fixed pitch face was left out, and the loop below that nothing
    // else got in.
    EXPECT_EQ(listed.size(), fixed);
    for (const std::string& name : listed)
        EXPECT_EQ(faces_[name].pitch_and_family & 3, FIXED_PITCH) << name;
    EXPECT_EQ(lf_.lfPitchAndFamily & 3, FIXED_PITCH);
    if (!proportional.empty()) {
        EXPECT_EQ(complaints, std::vector<std::string>{
                                  "There is no font with that name.\nChoose a font from the "
                                  "list of fonts."});
    }
}

TEST_F(FontDialog, SizesStayWithinTheLimits) {
    cf_.Flags |= CF_LIMITSIZE;
    cf_.nSizeMin = 9;
    cf_.nSizeMax = 12;
    std::vector<std::string> sizes, complaints;
    answer_dialog("Font", [&](DialogAnswer& a) {
        if (a.shown().message_box) {
            complaints.push_back(a.shown().message);
            a.press(IDOK);
            return;
        }
        sizes = combo_items(a.hwnd(), cmb3);
        // One size above the limit, one that isn't a number and one below the limit. Each click is
        // refused with a message and leaves the dialog open for the next, so the complaints arrive
        // in this order.
        for (const char* typed : {"20", "big", "8"}) {
            a.set_text(cmb3, typed);
            click(a.hwnd(), IDOK);
        }
        // Half points are allowed within the limits, and 10.5 comes back as 105 tenths.
        a.set_text(cmb3, "10.5");
        a.press(IDOK);
    });
    ASSERT_TRUE(ChooseFontA(&cf_));
    EXPECT_EQ(sizes, (std::vector<std::string>{"9", "10", "11", "12"}));
    EXPECT_EQ(complaints, (std::vector<std::string>{"Size must be between 9 and 12 points.",
                                                    "Size must be a number.",
                                                    "Size must be between 9 and 12 points."}));
    EXPECT_EQ(cf_.iPointSize, 105);

    // The minimum of 20 now exceeds the maximum of 12. The call fails on the record alone, so no
    // answer is prepared for a dialog.
    cf_.nSizeMin = 20;
    EXPECT_FALSE(ChooseFontA(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CFERR_MAXLESSTHANMIN));
}

TEST_F(FontDialog, EffectsAndScriptComeBackOnlyWhenOffered) {
    // The pass with effects comes first and leaves underline and strikeout set in lf_. The second
    // pass therefore also checks that the dialog clears them when effects aren't offered.
    for (bool effects : {true, false}) {
        cf_.Flags = CF_SCREENFONTS | (effects ? CF_EFFECTS : 0);
        // Reset each time, or the red from the first pass would still be there in the second.
        cf_.rgbColors = RGB(0, 0, 0);
        bool visible = false;
        std::vector<std::string> scripts;
        std::string face;
        answer_dialog("Font", [&](DialogAnswer& a) {
            visible = IsWindowVisible(GetDlgItem(a.hwnd(), chx2)) != FALSE;
            face = a.text(cmb1);
            scripts = combo_items(a.hwnd(), cmb5);
            // The boxes are ticked and the colour is picked even when the controls are hidden, to
            // show that their state doesn't reach the caller then.
            a.check(chx2, BST_CHECKED);
            a.check(chx1, BST_CHECKED);
            // WPARAM(-1) starts the search at the first entry.
            SendDlgItemMessageA(a.hwnd(), cmb4, CB_SELECTSTRING, WPARAM(-1),
                                reinterpret_cast<LPARAM>("Red"));
            a.press(IDOK);
        });
        ASSERT_TRUE(ChooseFontA(&cf_));
        EXPECT_EQ(visible, effects);
        EXPECT_EQ(lf_.lfUnderline != 0, effects);
        EXPECT_EQ(lf_.lfStrikeOut != 0, effects);
        EXPECT_EQ(cf_.rgbColors, effects ? RGB(255, 0, 0) : RGB(0, 0, 0));
        // One script entry for each character set the face has, and the result in one of them.
        EXPECT_EQ(scripts.size(), faces_[face].charsets.size()) << face;
        const auto& sets = faces_[face].charsets;
        EXPECT_NE(std::find(sets.begin(), sets.end(), lf_.lfCharSet), sets.end());
    }
}

// The empty face name in current doubles as the mark that the hook hasn't read the choice yet.
struct FontHookLog {
    CHOOSEFONTA* seen = nullptr;
    LOGFONTA current{};
};

// The record comes only with WM_INITDIALOG, so the pointer to the log is kept in a static for the
// commands that follow. The log must outlive the dialog.
UINT_PTR CALLBACK font_hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    static FontHookLog* log = nullptr;
    if (msg == WM_INITDIALOG) {
        auto* cf = reinterpret_cast<CHOOSEFONTA*>(lParam);
        log = reinterpret_cast<FontHookLog*>(cf->lCustData);
        log->seen = cf;
        return TRUE;
    }
    // The hook takes OK itself the first time: it reads the choice and keeps the dialog up.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK && !log->current.lfFaceName[0]) {
        // The dialog fills in the LOGFONT for what its controls show now, face name included. That
        // name makes the condition above false, so the second OK goes through to the dialog.
        // Returning TRUE keeps the first one from it.
        SendMessageA(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&log->current));
        return TRUE;
    }
    return FALSE;
}

TEST_F(FontDialog, HookSeesTheRecordAndTheCurrentChoice) {
    FontHookLog log;
    cf_.Flags |= CF_ENABLEHOOK;
    cf_.lpfnHook = font_hook;
    cf_.lCustData = reinterpret_cast<LPARAM>(&log);
    bool stayed = false;
    answer_dialog("Font", [&](DialogAnswer& a) {
        a.set_text(cmb3, "20");
        click(a.hwnd(), IDOK);
        // Taken between the clicks, to show that the OK the hook swallowed didn't close the
        // dialog.
        stayed = IsWindow(a.hwnd()) != FALSE;
        click(a.hwnd(), IDOK);
    });
    ASSERT_TRUE(ChooseFontA(&cf_));
    EXPECT_EQ(log.seen, &cf_);
    EXPECT_TRUE(stayed);
    // The hook saw the size just typed and not the one the dialog started with: 20 points at 96
    // dpi are 26.67 pixels, so -27.
    EXPECT_EQ(log.current.lfHeight, -LONG(std::lround(20 * screen_dpi() / 72.0)));
    EXPECT_STREQ(log.current.lfFaceName, lf_.lfFaceName);
}

TEST_F(FontDialog, BadRequestsFailWithTheirCodes) {
    // The copy is taken anew from cf_ before each case, so each call has just one thing wrong with
    // it.
    CHOOSEFONTA cf = cf_;
    cf.lStructSize = 8;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    cf = cf_;
    cf.Flags |= CF_ENABLEHOOK;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
    cf = cf_;
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
    kvt::testing::answer_with_button("Font", IDCANCEL);
    // Cancel fails like the calls above, but it leaves 0 as the error, which also means that the
    // code from the call before was cleared.
    EXPECT_FALSE(ChooseFontA(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

} // namespace
