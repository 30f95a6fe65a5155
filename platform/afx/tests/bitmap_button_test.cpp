// Bitmap buttons in a modal dialog: the button takes its image's size, shows the image for
// its state (pressed, focused, disabled, with the up image where one is missing), draws it,
// and still clicks, so the dialog can end with the button's code.
#include "afx/bitmap_button.h"
#include "afx/dialog.h"
#include "fixture.h"
#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

HBITMAP solid(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 20);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, 40, 20};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

class LanguageDialog : public afx::Mapped<LanguageDialog, afx::Dialog> {
  public:
    LanguageDialog() : Mapped(UINT(IDD_LANG)) {}
    static std::span<const afx::MapEntry<LanguageDialog>> message_map() {
        static constexpr std::array map{
            afx::on_command_range(IDC_LANG_ONE, IDC_LANG_TWO, &LanguageDialog::on_language),
        };
        return map;
    }
    void on_language(UINT id) { end_dialog(INT_PTR(id) + 1000); }

    afx::BitmapButton one, two;
    HBITMAP up = nullptr, down = nullptr, focused = nullptr;
    bool autoloaded = true;
    SIZE size{};
    bool drew = false;

  protected:
    bool on_init_dialog() override {
        up = solid(RGB(255, 0, 0));
        down = solid(RGB(0, 255, 0));
        focused = solid(RGB(0, 0, 255));
        one.attach_bitmaps(hwnd(), IDC_LANG_ONE, up, down, focused, nullptr);
        autoloaded = two.autoload(hwnd(), IDC_LANG_TWO); // no such bitmaps
        RECT r{};
        GetWindowRect(item(IDC_LANG_ONE), &r);
        size = {r.right - r.left, r.bottom - r.top};
        // The dialog answers WM_DRAWITEM for its bitmap button.
        DRAWITEMSTRUCT item_draw{};
        item_draw.CtlType = ODT_BUTTON;
        item_draw.hwndItem = item(IDC_LANG_ONE);
        // A memory DC shows what was drawn, whether or not the dialog is on screen yet.
        HDC screen = GetDC(nullptr);
        item_draw.hDC = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 20);
        HGDIOBJ old = SelectObject(item_draw.hDC, canvas);
        item_draw.rcItem = {0, 0, 40, 20};
        SendMessageA(hwnd(), WM_DRAWITEM, IDC_LANG_ONE, reinterpret_cast<LPARAM>(&item_draw));
        drew = GetPixel(item_draw.hDC, 5, 5) == RGB(255, 0, 0);
        SelectObject(item_draw.hDC, old);
        DeleteObject(canvas);
        DeleteDC(item_draw.hDC);
        ReleaseDC(nullptr, screen);
        return true;
    }
};

TEST(BitmapButton, ShowsTheImageOfItsStateAndStillClicks) {
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_dialog("#152",
                                [](kvt::testing::DialogAnswer& a) { a.press(IDC_LANG_ONE); });
    LanguageDialog dialog;
    EXPECT_EQ(dialog.do_modal(), IDC_LANG_ONE + 1000);
    EXPECT_FALSE(dialog.autoloaded);
    EXPECT_EQ(dialog.size.cx, 40);
    EXPECT_EQ(dialog.size.cy, 20);
    EXPECT_TRUE(dialog.drew);

    struct Case {
        UINT state;
        HBITMAP expected;
    };
    const Case cases[] = {
        {0, dialog.up},
        {ODS_SELECTED, dialog.down},
        {ODS_SELECTED | ODS_FOCUS, dialog.down},
        {ODS_FOCUS, dialog.focused},
        {ODS_DISABLED, dialog.up}, // no disabled image: the up one
    };
    for (const Case& c : cases) EXPECT_EQ(dialog.one.image_for(c.state), c.expected) << c.state;
}

} // namespace
