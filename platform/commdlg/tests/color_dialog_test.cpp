// ChooseColor: the starting colour, typed channels and their limits, custom colours added by
// the user, the hook's view of the record, its SETRGBSTRING and COLOROKSTRING, and the errors.
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/commdlg.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using kvt::testing::answer_dialog;
using kvt::testing::DialogAnswer;

namespace {

// SendMessageA returns only after the dialog has handled the click, so the caller can read the
// effect on the next line. The button's handle goes in lParam, as in a real BN_CLICKED
// notification.
void click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Values go in as plain text and unclamped, so a test can type a channel above 255 and watch what
// the dialog makes of it.
void set_rgb(DialogAnswer& a, int r, int g, int b) {
    a.set_text(COLOR_RED, std::to_string(r));
    a.set_text(COLOR_GREEN, std::to_string(g));
    a.set_text(COLOR_BLUE, std::to_string(b));
}

class ColorDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // White marks a slot as untouched; a test can then tell the slots the dialog filled from
        // those it left alone.
        custom_.fill(RGB(255, 255, 255));
        cc_.lStructSize = sizeof cc_;
        cc_.lpCustColors = custom_.data();
    }
    std::array<COLORREF, 16> custom_{};
    CHOOSECOLORA cc_{};
};

TEST_F(ColorDialog, StartsFromTheCallersColourAndReturnsTheTypedOne) {
    cc_.Flags = CC_RGBINIT | CC_FULLOPEN;
    cc_.rgbResult = RGB(10, 20, 30);
    std::array<std::string, 3> shown;
    // The answer has to be set up before ChooseColorA, which returns only once the dialog has
    // closed. The starting texts are read before set_rgb overwrites them.
    answer_dialog("Color", [&](DialogAnswer& a) {
        shown = {a.text(COLOR_RED), a.text(COLOR_GREEN), a.text(COLOR_BLUE)};
        set_rgb(a, 200, 999, 0); // over the top is the top
        a.press(IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc_));
    EXPECT_EQ(shown, (std::array<std::string, 3>{"10", "20", "30"}));
    EXPECT_EQ(cc_.rgbResult, RGB(200, 255, 0));

    cc_.Flags = 0; // without CC_RGBINIT the dialog starts from black
    answer_dialog("Color", [&](DialogAnswer& a) {
        shown = {a.text(COLOR_RED), a.text(COLOR_GREEN), a.text(COLOR_BLUE)};
        a.press(IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc_));
    EXPECT_EQ(shown, (std::array<std::string, 3>{"0", "0", "0"}));
    EXPECT_EQ(cc_.rgbResult, RGB(0, 0, 0));
}

// The caller's array is written as colours are added and not on OK: Cancel returns FALSE with
// error 0, yet both colours are there. Additions fill slots 0 and 1 in order, and slot 2 keeps its
// white.
TEST_F(ColorDialog, AddedCustomColoursStayWithTheCallerEvenOnCancel) {
    answer_dialog("Color", [&](DialogAnswer& a) {
        set_rgb(a, 1, 2, 3);
        click(a.hwnd(), COLOR_ADD);
        set_rgb(a, 4, 5, 6);
        click(a.hwnd(), COLOR_ADD);
        a.press(IDCANCEL);
    });
    EXPECT_FALSE(ChooseColorA(&cc_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(custom_[0], RGB(1, 2, 3));
    EXPECT_EQ(custom_[1], RGB(4, 5, 6));
    EXPECT_EQ(custom_[2], RGB(255, 255, 255));
}

struct HookLog {
    CHOOSECOLORA* seen = nullptr;
    int ok_calls = 0;
};

// WM_INITDIALOG brings the record in lParam, and its lCustData leads to the test's log. The
// pointer is kept in a static because later messages don't carry the record in a form this hook
// reads, so the log must outlive the dialog.
UINT_PTR CALLBACK colour_hook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    static UINT colorok = RegisterWindowMessageA(COLOROKSTRINGA);
    static UINT setrgb = RegisterWindowMessageA(SETRGBSTRINGA);
    static HookLog* log = nullptr;
    if (msg == WM_INITDIALOG) {
        auto* cc = reinterpret_cast<CHOOSECOLORA*>(lParam);
        log = reinterpret_cast<HookLog*>(cc->lCustData);
        log->seen = cc;
        // Sent while the dialog is still initialising, so the boxes already show 7, 8, 9 when the
        // test reads them.
        SendMessageA(dlg, setrgb, 0, RGB(7, 8, 9));
        return TRUE;
    }
    // Nonzero keeps the dialog open. The first OK makes ok_calls 1 and is refused; the second
    // makes it 2, the comparison gives 0 and the dialog may close.
    if (msg == colorok) return ++log->ok_calls == 1; // the first OK is refused
    return FALSE;
}

TEST_F(ColorDialog, HookSetsTheColourAndCanRefuseOk) {
    HookLog log;
    cc_.Flags = CC_ENABLEHOOK;
    cc_.lpfnHook = colour_hook;
    cc_.lCustData = reinterpret_cast<LPARAM>(&log);
    // Differs from the hook's RGB(7, 8, 9), so the value read between the two clicks shows whether
    // the refused OK wrote a result.
    cc_.rgbResult = RGB(1, 1, 1);
    std::string red;
    COLORREF between = 0;
    answer_dialog("Color", [&](DialogAnswer& a) {
        red = a.text(COLOR_RED);
        click(a.hwnd(), IDOK);
        between = cc_.rgbResult;
        click(a.hwnd(), IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc_));
    EXPECT_EQ(log.seen, &cc_);
    EXPECT_EQ(red, "7");
    EXPECT_EQ(log.ok_calls, 2);
    EXPECT_EQ(between, RGB(1, 1, 1)); // a refused OK leaves the result alone
    EXPECT_EQ(cc_.rgbResult, RGB(7, 8, 9));
}

TEST_F(ColorDialog, BadRequestsFailWithTheirCodes) {
    struct Case {
        const char* what;
        std::function<void(CHOOSECOLORA&)> spoil;
        DWORD error;
    } cases[] = {
        {"size", [](CHOOSECOLORA& c) { c.lStructSize = 4; }, CDERR_STRUCTSIZE},
        {"hook", [](CHOOSECOLORA& c) { c.Flags = CC_ENABLEHOOK; }, CDERR_NOHOOK},
        {"custom colours", [](CHOOSECOLORA& c) { c.lpCustColors = nullptr; }, CDERR_INITIALIZATION},
        {"template", [](CHOOSECOLORA& c) { c.Flags = CC_ENABLETEMPLATE; }, CDERR_NOHINSTANCE},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy of the valid record, so one fault can't hide behind
        // another.
        CHOOSECOLORA cc = cc_;
        c.spoil(cc);
        EXPECT_FALSE(ChooseColorA(&cc)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
}

} // namespace
