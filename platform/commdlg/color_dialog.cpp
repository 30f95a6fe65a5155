// ChooseColor: sixteen basic colours, the caller's sixteen custom colours, red, green and blue
// fields for any colour, "Add to Custom Colors", and the hook's COLOROKSTRING veto.
#include "common_dialog.h"
#include "dialog_buttons.h"
#include "record_checks.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kvt::commdlg {
namespace {

// The order is also the order on screen, and a swatch's id is its index here added to
// first_basic_swatch.
constexpr std::array<COLORREF, 16> basic_colours{
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// The swatches are owner-drawn buttons; their ids are the dialog's own.
constexpr int first_basic_swatch = 0x0A00;
// Must stay clear of the basic range: sixteen ids from 0x0A00 end at 0x0A0F, and these run from
// 0x0A20 to 0x0A2F. handle and draw_swatch tell the two groups apart by range alone.
constexpr int first_custom_swatch = 0x0A20;
constexpr int custom_colour_count = 16;

// Works directly on the caller's CHOOSECOLORA. current_ holds the colour shown, the three edit
// fields are read again on OK, and rgbResult is written only then. Custom colours are stored as
// soon as they are added, so they remain even if the dialog is cancelled.
class ColorDialog final : public CommonDialog {
  public:
    explicit ColorDialog(CHOOSECOLORA& cc)
        : CommonDialog((cc.Flags & CC_ENABLEHOOK) ? cc.lpfnHook : nullptr,
                       reinterpret_cast<LPARAM>(&cc)),
          cc_(cc) {
        // Both messages are registered by name, so their numbers are known only at run time and
        // are compared with `if`, not `switch`.
        colorok_message_ = RegisterWindowMessageA(COLOROKSTRINGA);
        setrgb_message_ = RegisterWindowMessageA(SETRGBSTRINGA);
        // Without CC_RGBINIT the caller's rgbResult is not looked at and the dialog starts at
        // black. The mask drops the top byte, which is not part of an RGB value.
        current_ = (cc.Flags & CC_RGBINIT) ? (cc.rgbResult & 0x00FFFFFF) : RGB(0, 0, 0);
    }

    INT_PTR show() {
        TemplateChoice choice{(cc_.Flags & CC_ENABLETEMPLATE) != 0,
                              (cc_.Flags & CC_ENABLETEMPLATEHANDLE) != 0,
                              reinterpret_cast<HINSTANCE>(cc_.hInstance), cc_.lpTemplateName};
        TemplateBuilder t("Color", 226, 150);
        t.item(ItemClass::static_text, -1, "&Basic colors:", 4, 4, 100, 9, SS_LEFT);
        // Lays out two rows of eight, 13 units apart: swatch 9 is in column 1 of row 1, at x = 4 +
        // 13 = 17 and y = 14 + 13 = 27. The custom swatches use the same grid, starting at y = 54.
        for (int i = 0; i < int(basic_colours.size()); ++i)
            t.item(ItemClass::button, first_basic_swatch + i, "", short(4 + (i % 8) * 13),
                   short(14 + (i / 8) * 13), 11, 11, BS_OWNERDRAW | WS_TABSTOP);
        t.item(ItemClass::static_text, -1, "&Custom colors:", 4, 44, 100, 9, SS_LEFT);
        for (int i = 0; i < custom_colour_count; ++i)
            t.item(ItemClass::button, first_custom_swatch + i, "", short(4 + (i % 8) * 13),
                   short(54 + (i / 8) * 13), 11, 11, BS_OWNERDRAW | WS_TABSTOP);
        t.item(ItemClass::static_text, -1, "&Red:", 116, 14, 30, 9, SS_LEFT)
            .item(ItemClass::edit, COLOR_RED, "", 150, 12, 24, 12,
                  WS_BORDER | WS_TABSTOP | ES_NUMBER)
            .item(ItemClass::static_text, -1, "&Green:", 116, 30, 30, 9, SS_LEFT)
            .item(ItemClass::edit, COLOR_GREEN, "", 150, 28, 24, 12,
                  WS_BORDER | WS_TABSTOP | ES_NUMBER)
            .item(ItemClass::static_text, -1, "Bl&ue:", 116, 46, 30, 9, SS_LEFT)
            .item(ItemClass::edit, COLOR_BLUE, "", 150, 44, 24, 12,
                  WS_BORDER | WS_TABSTOP | ES_NUMBER)
            .item(ItemClass::button, COLOR_CURRENT, "", 180, 12, 40, 44, BS_OWNERDRAW)
            .item(ItemClass::button, COLOR_ADD, "&Add to Custom Colors", 116, 64, 104, 14,
                  BS_PUSHBUTTON | WS_TABSTOP);
        add_dialog_buttons(t, {4, 130}, {52, 130}, {100, 130}, 44, (cc_.Flags & CC_SHOWHELP) != 0);
        return run(cc_.hwndOwner, choice, t.get());
    }

  protected:
    void init(HWND dlg) override {
        for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE})
            SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 3, 0);
        show_colour(dlg, current_);
    }

    // Returning true means the message is finished and `result` is the answer. On false
    // CommonDialog::dialog_proc ignores `result` and goes on to its own handling of OK and Cancel,
    // so setting it early does no harm.
    bool handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        // RegisterWindowMessage gives 0 on failure, which is also WM_NULL; without the second test
        // a plain WM_NULL would then be taken as a request to set the colour.
        if (msg == setrgb_message_ && msg != 0) {
            show_colour(dlg, COLORREF(lParam) & 0x00FFFFFF);
            result = TRUE;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            draw_swatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            return true;
        }
        if (msg != WM_COMMAND) return false;
        int id = LOWORD(wParam);
        result = TRUE;
        if (id >= first_basic_swatch && id < first_basic_swatch + int(basic_colours.size())) {
            show_colour(dlg, basic_colours[size_t(id - first_basic_swatch)]);
            return true;
        }
        if (id >= first_custom_swatch && id < first_custom_swatch + custom_colour_count) {
            // Choosing a custom swatch also makes it the place the next "Add to Custom Colors"
            // overwrites.
            next_custom_ = id - first_custom_swatch;
            show_colour(dlg, cc_.lpCustColors[next_custom_] & 0x00FFFFFF);
            return true;
        }
        switch (id) {
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
            // EN_CHANGE also arrives when show_colour fills the fields itself; only changes made
            // by the user are to be read back.
            if (HIWORD(wParam) == EN_CHANGE && !updating_) {
                current_ = typed_colour(dlg);
                redraw(dlg, COLOR_CURRENT);
            }
            return true;
        case COLOR_ADD:
            current_ = typed_colour(dlg);
            cc_.lpCustColors[next_custom_] = current_;
            redraw(dlg, first_custom_swatch + next_custom_);
            // Moves on so that repeated additions fill successive places: after 15 comes (15 + 1)
            // % 16 = 0, and the oldest places are overwritten without a prompt.
            next_custom_ = (next_custom_ + 1) % custom_colour_count;
            return true;
        default:
            return false;
        }
    }

    // The colour goes into the record before the hook is asked, because the hook is handed the
    // record itself and judges the colour from rgbResult. The earlier value is kept for the case
    // of a refusal.
    void accept(HWND dlg) override {
        current_ = typed_colour(dlg);
        COLORREF before = cc_.rgbResult;
        cc_.rgbResult = current_;
        // A refused colour leaves the caller's record as it was.
        if (!end_unless_hook_refuses(dlg, colorok_message_, reinterpret_cast<LPARAM>(&cc_)))
            cc_.rgbResult = before;
    }

  private:
    // A field that is empty or over 255 is taken as its nearest value.
    static int channel(HWND dlg, int id) {
        std::string text = item_text(dlg, id);
        long v = std::strtol(text.c_str(), nullptr, 10);
        // Empty text parses as 0 and "300" becomes 255, so RGB is given values that fit a byte.
        return int(std::clamp(v, 0L, 255L));
    }

    COLORREF typed_colour(HWND dlg) const {
        return RGB(channel(dlg, COLOR_RED), channel(dlg, COLOR_GREEN), channel(dlg, COLOR_BLUE));
    }

    void show_colour(HWND dlg, COLORREF colour) {
        current_ = colour;
        // SetDlgItemInt sends EN_CHANGE before it returns. Without the flag, the change to red
        // would make handle read the new red with the old green and blue into current_.
        updating_ = true;
        SetDlgItemInt(dlg, COLOR_RED, GetRValue(colour), FALSE);
        SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(colour), FALSE);
        SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(colour), FALSE);
        updating_ = false;
        redraw(dlg, COLOR_CURRENT);
    }

    static void redraw(HWND dlg, int id) {
        // A caller's own template may leave the control out. InvalidateRect with a null window
        // would redraw far more than one swatch, hence the test.
        if (HWND item = GetDlgItem(dlg, id)) InvalidateRect(item, nullptr, FALSE);
    }

    void draw_swatch(const DRAWITEMSTRUCT& item) const {
        int id = int(item.CtlID);
        // An id in neither swatch range, such as COLOR_CURRENT, is painted in the current colour.
        COLORREF colour = current_;
        if (id >= first_basic_swatch && id < first_basic_swatch + int(basic_colours.size()))
            colour = basic_colours[size_t(id - first_basic_swatch)];
        else if (id >= first_custom_swatch && id < first_custom_swatch + custom_colour_count)
            colour = cc_.lpCustColors[id - first_custom_swatch] & 0x00FFFFFF;
        HBRUSH frame =
            CreateSolidBrush((item.itemState & ODS_FOCUS) ? RGB(0, 0, 0) : RGB(128, 128, 128));
        HBRUSH fill = CreateSolidBrush(colour);
        // The border is made by filling the whole rectangle with the frame colour and then all but
        // one pixel at each edge with the swatch colour. The order matters, as the frame fill
        // would cover the swatch. Black marks the focus, grey its absence.
        FillRect(item.hDC, &item.rcItem, frame);
        RECT inner = item.rcItem;
        InflateRect(&inner, -1, -1);
        FillRect(item.hDC, &inner, fill);
        DeleteObject(fill);
        DeleteObject(frame);
    }

    CHOOSECOLORA& cc_;
    // Zero means that registering the message failed.
    UINT colorok_message_ = 0, setrgb_message_ = 0;
    COLORREF current_;
    // Index into lpCustColors, kept within 0 to 15.
    int next_custom_ = 0;
    bool updating_ = false;
};

} // namespace
} // namespace kvt::commdlg

extern "C" KVT_API BOOL WINAPI ChooseColorA(LPCHOOSECOLORA lpcc) {
    using namespace kvt::commdlg;
    // The lambda picks out a record that sets CC_ENABLEHOOK but supplies no hook function.
    if (!record_usable(lpcc, [](const CHOOSECOLORA& cc) {
            return (cc.Flags & CC_ENABLEHOOK) && !cc.lpfnHook;
        }))
        return FALSE;
    // The sixteen custom colours are the caller's to keep; without them there is nowhere to
    // put what the user adds.
    if (!lpcc->lpCustColors) return refuse(CDERR_INITIALIZATION);
    ColorDialog dialog(*lpcc);
    // Cancel and a failure to open (-1) both give FALSE; CommDlgExtendedError tells them apart,
    // being 0 after a plain cancel.
    return dialog.show() == IDOK ? TRUE : FALSE;
}
