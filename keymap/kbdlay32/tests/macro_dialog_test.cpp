// Attach Macro and Attach Script on the focused key of a Config keyboard: what the dialogs take
// becomes a macro or script entry with a name record of its own.
#include "mapper_windows.h"
#include "windows/mapper_ids.h"

using namespace mapper_test;
using kvt::testing::DialogAnswer;

namespace {

constexpr int key_a = 0x1E;

// The click in SetUp leaves the A key focused in a Config keyboard, and that focus is what the
// attach commands work on in the tests below.
class AttachToKey : public MapperWindowTest {
  protected:
    void SetUp() override {
        MapperWindowTest::SetUp();
        load_map("US101.KQV");
        ASSERT_NE(open_keyboard(1), nullptr);
        kvt::testing::click(key(key_a), {4, 4});
        kvt::testing::pump_messages();
    }
    // Returns the bytes by length rather than as a string, so a macro may hold zeros and a
    // script's terminating zero stays visible. A negative length from GetName gives an empty
    // vector.
    std::vector<BYTE> name_of(KEYMAPENTRY entry) {
        BYTE bytes[KN_DATA_SIZE] = {};
        const int length = GetName(&names, KME_VALUE(entry), reinterpret_cast<LPSTR>(bytes),
                                   sizeof bytes, nullptr, nullptr);
        return {bytes, bytes + std::max(length, 0)};
    }
    // Follows the new text with the EN_CHANGE notification that an edit control reports when the
    // user types, so that the dialog treats the value as edited.
    static void type(DialogAnswer& a, const std::string& text) {
        a.set_text(IDC_MACRO_VALUE, text);
        SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_MACRO_VALUE, EN_CHANGE),
                     LPARAM(GetDlgItem(a.hwnd(), IDC_MACRO_VALUE)));
    }
};

TEST_F(AttachToKey, TypedMacrosInTextAndHexBecomeTheKeysMacro) {
    struct Case {
        int format;
        std::string text;
        std::vector<BYTE> bytes;
    };
    // Format 0 is text, where ^[ stands for Escape: "^[[A" gives 27, then '[' as 91 and 'A' as 65.
    // Format 1 is hex, which takes digits in either case, and a lone digit such as "7" makes one
    // byte.
    const Case cases[] = {{0, "^[[A", {27, 91, 65}}, {1, "1B 5b 41", {27, 91, 65}}, {1, "7", {7}}};
    for (const Case& c : cases) {
        record.macro_format = SHORT(c.format);
        std::string key_field;
        kvt::testing::answer_dialog("Attach Macro", [&](DialogAnswer& a) {
            key_field = a.text(IDC_MACRO_KEY);
            type(a, c.text);
            a.press(IDOK);
        });
        command(keyboard, IDC_ATTACH_MACRO);
        const KEYMAPENTRY entry = record.key_map[key_a];
        ASSERT_EQ(KME_KIND(entry), KMK_MACRO) << c.text;
        EXPECT_EQ(name_of(entry), c.bytes) << c.text;
    }
    // The key now holds a macro: the dialog shows it and switching to Hex rewrites it.
    record.macro_format = 0;
    std::string shown, key_field, as_hex;
    kvt::testing::answer_dialog("Attach Macro", [&](DialogAnswer& a) {
        shown = a.text(IDC_MACRO_VALUE);
        key_field = a.text(IDC_MACRO_KEY);
        a.check(IDC_MACRO_HEX, BST_CHECKED);
        // The click notification goes with the check mark, as it would for a real click, and the
        // value is read only after the dialog has handled it.
        SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_MACRO_HEX, BN_CLICKED), 0);
        as_hex = a.text(IDC_MACRO_VALUE);
        a.press(IDCANCEL);
    });
    command(keyboard, IDC_ATTACH_MACRO);
    EXPECT_EQ(key_field, "Macro");
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(as_hex, shown);
    EXPECT_EQ(record.macro_format, 0); // Cancel keeps the format
}

// A ^ begins a two-character sequence, so one at the end of the text is incomplete and OK is
// refused.
TEST_F(AttachToKey, ARejectedMacroKeepsTheDialogOpenAndTheKey) {
    const KEYMAPENTRY before = record.key_map[key_a];
    bool still_open = false;
    kvt::testing::answer_with_button("To send ^ you must specify ^^", IDOK);
    kvt::testing::answer_dialog("Attach Macro", [&](DialogAnswer& a) {
        type(a, "abc^");
        // OK is sent as a message so that the handler regains control once the error box has been
        // answered, and can then see whether the dialog is still there.
        SendMessageA(a.hwnd(), WM_COMMAND, IDOK, 0);
        still_open = IsWindow(a.hwnd()) != FALSE;
        // The dialog is modal: without this Cancel the command below would not return.
        a.press(IDCANCEL);
    });
    command(keyboard, IDC_ATTACH_MACRO);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(record.key_map[key_a], before);
    bool boxed = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        boxed = boxed || shown.message == "To send ^ you must specify ^^";
    EXPECT_TRUE(boxed);
}

TEST_F(AttachToKey, AnAttachedScriptKeepsItsPathAndDirectory) {
    kvt::testing::write_root_file("c/SCRIPTS/LOGIN.SQV", "; login\n");
    // Only the bare file name is typed into the dialog, so the full path expected below has to get
    // its directory from here.
    std::strcpy(record.script_directory, "C:\\SCRIPTS");
    std::string file_field;
    kvt::testing::answer_dialog("Attach Script...", [&](DialogAnswer& a) {
        file_field = a.text(edt1);
        a.set_text(edt1, "LOGIN.SQV");
        a.press(IDOK);
    });
    command(keyboard, IDC_ATTACH_SCRIPT);
    EXPECT_EQ(file_field, "*.sqv");
    const KEYMAPENTRY entry = record.key_map[key_a];
    ASSERT_EQ(KME_KIND(entry), KMK_SCRIPT);
    const std::vector<BYTE> path = name_of(entry);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), 0); // the path keeps its terminating zero
    // The comparison ignores case, because the path comes back through the file dialog and Windows
    // file names do not depend on case.
    EXPECT_STRCASEEQ(reinterpret_cast<const char*>(path.data()), "C:\\SCRIPTS\\LOGIN.SQV");
    EXPECT_STRCASEEQ(record.script_directory, "C:\\SCRIPTS");
}

} // namespace
