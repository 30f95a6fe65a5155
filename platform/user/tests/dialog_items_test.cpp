// Dialog items and units: reading templates (and refusing damaged ones), placing controls in
// dialog units of the template's font, the item text, number and button functions, and
// DefDlgProc's DWLP_MSGRESULT and defaults.
#include "dialog_template_builder.h"
#include "resource_format/dialog_template.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kvt::user::tests;

namespace {

// The three radio ids are consecutive because CheckRadioButton works on a range of ids; the check
// box's id lies outside that range.
constexpr int id_edit = 10, id_first = 20, id_second = 21, id_third = 22, id_check = 30;

// Tests rely on this order: index 0 is the edit and index 4 the check box. Each item gives style,
// x, y, width, height, id, class ordinal, class name and text, with positions in dialog units.
// WS_GROUP on the first radio button starts the group.
DialogSpec items_spec() {
    DialogSpec d;
    d.items = {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER,
         10,
         10,
         80,
         12,
         id_edit,
         edit_class,
         {},
         "start"},
        {WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
         10,
         30,
         50,
         10,
         id_first,
         button_class,
         {},
         "One"},
        {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
         10,
         42,
         50,
         10,
         id_second,
         button_class,
         {},
         "Two"},
        {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
         10,
         54,
         50,
         10,
         id_third,
         button_class,
         {},
         "Three"},
        {WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
         80,
         30,
         50,
         10,
         id_check,
         button_class,
         {},
         "Check"},
    };
    return d;
}

// A global, because the dialog procedure is a plain function that can't capture a test's value.
LRESULT answer_for_custom = 0;

// Answers in the two ways a dialog procedure can. For an ordinary message TRUE only means
// "handled" and the real result goes into DWLP_MSGRESULT; for WM_CTLCOLORDLG the return value is
// the result. FALSE leaves the message to DefDlgProc.
INT_PTR CALLBACK answering_dialog(HWND hwnd, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_USER + 5:
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, answer_for_custom);
        return TRUE;
    case WM_CTLCOLORDLG: // its result is the answer itself
        return 0x5151;
    default:
        return FALSE;
    }
}

// The template is built into the caller's vector, so its bytes outlive the call. It returns null
// when creation fails, and each caller checks for that.
HWND make_dialog(const DialogSpec& spec, std::vector<BYTE>& bytes) {
    bytes = build_template(spec);
    return CreateDialogIndirectParamA(nullptr, as_template(bytes), nullptr, answering_dialog, 0);
}

TEST(DialogTemplates, BothFormsParseAndEveryTruncationIsRefused) {
    for (bool extended : {false, true}) {
        DialogSpec spec = items_spec();
        spec.extended = extended;
        spec.face = "Sans";
        spec.point_size = 9;
        auto bytes = build_template(spec);
        auto parsed = kvt::resource_format::read_dialog(bytes);
        ASSERT_TRUE(parsed) << extended;
        EXPECT_EQ(parsed->extended, extended);
        EXPECT_EQ(parsed->caption, u"Test dialog");
        EXPECT_EQ(parsed->font.face, u"Sans");
        EXPECT_EQ(parsed->font.point_size, 9);
        ASSERT_EQ(parsed->controls.size(), 5u);
        EXPECT_TRUE(parsed->controls[0].window_class.is_ordinal);
        EXPECT_EQ(parsed->controls[0].window_class.ordinal, edit_class);
        EXPECT_EQ(parsed->controls[4].text.name, u"Check");
        EXPECT_EQ(parsed->controls[4].id, DWORD(id_check));
        // Tries every proper prefix, from zero bytes to one short of the whole. This also needs
        // build_template to end with bytes the parser requires, since spare padding at the end
        // would let the longest prefixes parse.
        for (size_t size = 0; size < bytes.size(); ++size)
            EXPECT_FALSE(kvt::resource_format::read_dialog({bytes.data(), size}))
                << extended << " " << size;
    }
}

TEST(DialogUnits, ControlsArePlacedInUnitsOfTheTemplateFont) {
    std::vector<BYTE> plain_bytes, font_bytes;
    HWND plain = make_dialog(items_spec(), plain_bytes);
    DialogSpec big = items_spec();
    big.face = "Sans";
    big.point_size = 20;
    HWND large = make_dialog(big, font_bytes);
    ASSERT_TRUE(plain && large);

    LONG units = GetDialogBaseUnits();
    // A base unit spans 4 horizontal or 8 vertical dialog units, so left 4 and top 8 map to
    // exactly one base width and height. With an 8 by 16 base the rectangle becomes {8, 16, 16,
    // 32}.
    RECT r{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(plain, &r));
    EXPECT_EQ(r.left, LOWORD(units));
    EXPECT_EQ(r.top, HIWORD(units));
    RECT big_r{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(large, &big_r));
    EXPECT_GT(big_r.top, r.top); // a larger font makes larger units

    for (HWND dialog : {plain, large}) {
        // The first radio button from items_spec: at 10, 30 and sized 50 by 10, so its right is 60
        // and its bottom 40.
        RECT expected{10, 30, 60, 40};
        MapDialogRect(dialog, &expected);
        RECT actual;
        HWND first = GetDlgItem(dialog, id_first);
        GetWindowRect(first, &actual);
        // GetWindowRect gives screen coordinates, while the template's are relative to the
        // dialog's client area. The RECT is passed as two points, its corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.right - expected.left);
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom - expected.top);
        RECT client;
        GetClientRect(dialog, &client);
        // items_spec sets no size, so these numbers must match DialogSpec's default. The
        // template's size is that of the client area; the frame comes on top of it.
        RECT whole{0, 0, 200, 120};
        MapDialogRect(dialog, &whole);
        EXPECT_EQ(client.right, whole.right);
        EXPECT_EQ(client.bottom, whole.bottom);
    }
    // The font reaches the controls, and the system font stands when the template has none.
    EXPECT_NE(SendMessageA(large, WM_GETFONT, 0, 0), 0);
    // The same handle is expected, so the controls share the dialog's font.
    EXPECT_EQ(SendDlgItemMessageA(large, id_edit, WM_GETFONT, 0, 0),
              SendMessageA(large, WM_GETFONT, 0, 0));
    HWND edit = GetDlgItem(large, id_edit);
    EXPECT_FALSE(MapDialogRect(edit, &r)); // not a dialog
    EXPECT_FALSE(MapDialogRect(large, nullptr));
}

TEST(DialogUnits, AnUnknownClassFailsTheDialogUnlessNoFailCreateIsSet) {
    DialogSpec spec = items_spec();
    // Class ordinal 0 makes the name count. The item comes last, so the other controls precede it
    // in the template.
    spec.items.push_back({WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 99, 0, "NoSuchClass", ""});
    std::vector<BYTE> bytes;
    EXPECT_EQ(make_dialog(spec, bytes), nullptr);
    // Read straight after the failed creation, before another call can change the last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    spec.style |= DS_NOFAILCREATE;
    HWND dialog = make_dialog(spec, bytes);
    ASSERT_NE(dialog, nullptr);
    // Only the item with the unknown class is left out; the others are still made.
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    EXPECT_NE(GetDlgItem(dialog, id_check), nullptr);
}

// What a control's WM_CREATE was handed as creation data, read as the template's form says:
// the size word counts itself in a plain item, not in an extended one.
bool probe_extended = false;
std::vector<BYTE> probe_creation_data;

// Copies the creation data while WM_CREATE is handled, so the test can compare it once the dialog
// exists. A null pointer leaves the vector empty, which differs from a present but empty block.
LRESULT CALLBACK creation_probe(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        probe_creation_data.clear();
        if (auto* data = static_cast<const BYTE*>(create->lpCreateParams)) {
            // Put together from single bytes, low byte first, so the data needs no alignment.
            size_t size_word = data[0] | data[1] << 8;
            // Three bytes of data give 5 either way: an extended item's word is 3 and 2 is added,
            // a plain item's word is already 5. The minimum of 2 keeps the size word itself when a
            // plain item's word is 0.
            size_t total = probe_extended ? 2 + size_word : std::max<size_t>(size_word, 2);
            probe_creation_data.assign(data, data + total);
        }
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The template holds UTF-16; the windows get the ANSI code page's text (UTF-8 here), and a
// control its creation data behind the size word the template gave it.
TEST(DialogTemplates, WindowsGetTheTemplatesTextAndCreationData) {
    WNDCLASSA probe{};
    probe.lpfnWndProc = creation_probe;
    probe.lpszClassName = "KvtCreationProbe";
    // Registered once before the loop, as registering the same name again would fail.
    ASSERT_TRUE(RegisterClassA(&probe));
    namespace format = kvt::resource_format;
    for (bool extended : {false, true}) {
        format::Dialog d;
        d.extended = extended;
        d.style = WS_POPUP | WS_CAPTION;
        d.cx = 100;
        d.cy = 50;
        d.caption = u"Größe ☺";
        format::DialogControl text;
        text.style = WS_CHILD | WS_VISIBLE;
        text.cx = 40;
        text.cy = 10;
        text.id = id_edit;
        text.window_class = format::NameOrOrdinal::from_ordinal(static_class);
        text.text = format::NameOrOrdinal::from_name(u"grün");
        // The copy keeps style, size and text; only the id, the class and the creation data
        // differ.
        format::DialogControl probed = text;
        probed.id = id_check;
        probed.window_class = format::NameOrOrdinal::from_name(u"KvtCreationProbe");
        probed.creation_data = {0xAA, 0xBB, 0xCC};
        d.controls = {text, probed};
        std::vector<uint8_t> bytes = format::write_dialog(d);
        // Rounds the length up to a multiple of four with zero bytes, so 61 would become 64.
        bytes.resize((bytes.size() + 3) / 4 * 4);
        // Must be set before the dialog is created, because the probe reads it during WM_CREATE.
        probe_extended = extended;
        probe_creation_data.clear();
        HWND dialog =
            CreateDialogIndirectParamA(nullptr, as_template(bytes), nullptr, answering_dialog, 0);
        ASSERT_NE(dialog, nullptr) << extended;
        char caption[32] = {};
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Größe ☺") << extended;
        char item_text[16] = {};
        GetDlgItemTextA(dialog, id_edit, item_text, sizeof item_text);
        EXPECT_STREQ(item_text, "grün") << extended;
        BYTE size_word = extended ? 3 : 5; // a plain item's word counts itself
        EXPECT_EQ(probe_creation_data, (std::vector<BYTE>{size_word, 0, 0xAA, 0xBB, 0xCC}))
            << extended;
        DestroyWindow(dialog);
    }
}

// Each test gets a new dialog, so texts and check marks set by one don't reach the next.
class DialogItems : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog = make_dialog(items_spec(), bytes);
        ASSERT_NE(dialog, nullptr);
    }
    std::vector<BYTE> bytes;
    HWND dialog = nullptr;
};

TEST_F(DialogItems, TextsRoundTripAndTruncateLikeWindowText) {
    // Filled beforehand, so a missing terminator would show in the comparisons.
    char text[8] = "xxxxxxx";
    EXPECT_EQ(GetDlgItemTextA(dialog, id_edit, text, sizeof text), 5u);
    EXPECT_STREQ(text, "start");
    EXPECT_TRUE(SetDlgItemTextA(dialog, id_edit, "a longer text"));
    // The size counts the terminator: 4 bytes hold "a l" and a null, and 3 is returned.
    EXPECT_EQ(GetDlgItemTextA(dialog, id_edit, text, 4), 3u);
    EXPECT_STREQ(text, "a l");
    EXPECT_EQ(GetDlgItemTextA(dialog, 999, text, sizeof text), 0u);
    EXPECT_STREQ(text, ""); // the buffer is emptied even for a missing item
    EXPECT_FALSE(SetDlgItemTextA(dialog, 999, "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
}

TEST_F(DialogItems, NumbersAreReadAsWin32ReadsThem) {
    // Spaces around a number and a leading plus are accepted, but a letter after the digits, a
    // lone minus or an empty text is not. A minus needs a signed read. Either range is tested at
    // its limit and one past it: 4294967295 is read unsigned and 4294967296 refused. A refused
    // text gives 0, so only the flag tells it from a real zero.
    struct Case {
        const char* text;
        BOOL is_signed;
        BOOL translated;
        UINT value;
    } cases[] = {
        {"42", FALSE, TRUE, 42},         {"  -7 ", TRUE, TRUE, UINT(-7)},
        {"+8", FALSE, TRUE, 8},          {"-7", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},        {"", FALSE, FALSE, 0},
        {"-", TRUE, FALSE, 0},           {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0}, {"2147483647", TRUE, TRUE, 2147483647u},
        {"2147483648", TRUE, FALSE, 0},  {"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(dialog, id_edit, c.text);
        // Neither TRUE nor FALSE, so the check below fails if the function leaves it unwritten.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, id_edit, &translated, c.is_signed), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    EXPECT_TRUE(SetDlgItemInt(dialog, id_edit, UINT(-12), TRUE));
    char text[16];
    GetDlgItemTextA(dialog, id_edit, text, sizeof text);
    EXPECT_STREQ(text, "-12");
    // The same bits printed unsigned: 4294967296 - 12 = 4294967284.
    SetDlgItemInt(dialog, id_edit, UINT(-12), FALSE);
    GetDlgItemTextA(dialog, id_edit, text, sizeof text);
    EXPECT_STREQ(text, "4294967284");
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(dialog, 999, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);
}

TEST_F(DialogItems, CheckButtonsAndRadioRanges) {
    EXPECT_TRUE(CheckDlgButton(dialog, id_check, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_check), UINT(BST_CHECKED));
    EXPECT_TRUE(CheckRadioButton(dialog, id_first, id_third, id_second));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_second), UINT(BST_CHECKED));
    // Moving the mark to the third button must also clear the second, as the range allows one
    // checked button.
    EXPECT_TRUE(CheckRadioButton(dialog, id_first, id_third, id_third));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_second), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_third), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, id_check), UINT(BST_CHECKED)); // outside the range
    EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 999), 0u);
    EXPECT_EQ(SendDlgItemMessageA(dialog, id_check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A missing item gives 0, the same value as an unchecked button, so the result alone can't
    // tell them apart.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 999, BM_GETCHECK, 0, 0), 0);
}

TEST_F(DialogItems, DefDlgProcReturnsMsgResultOrTheDirectAnswerAndDefaultsTheRest) {
    // Wider than 32 bits, so a result cut to 32 bits on its way back would be noticed.
    answer_for_custom = 0x1234567890LL;
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 5, 0, 0), 0x1234567890LL);
    // Comes from the procedure's return value and must not be the number stored for the message
    // before.
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, 0, 0), 0x5151);
    // Left to the defaults: a brush for the controls' colours.
    HDC dc = GetDC(dialog);
    // The procedure returns FALSE here, so the brush can only come from DefDlgProc.
    EXPECT_NE(SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0), 0);
    ReleaseDC(dialog, dc);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC),
              reinterpret_cast<LONG_PTR>(answering_dialog));
    SetWindowLongPtrA(dialog, DWLP_USER, 77);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 77);
    // The DWLP_ slots used above lie in these extra window bytes, so the dialog class has to
    // reserve all of them.
    EXPECT_EQ(GetClassLongA(dialog, GCL_CBWNDEXTRA), DWORD(DLGWINDOWEXTRA));
}

} // namespace
