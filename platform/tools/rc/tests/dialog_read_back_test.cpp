// Compiled dialog templates read back into the form the compiler writes them from: the fields
// are the script's, and writing what was read gives the same bytes again, so the dialog
// manager and the compiler agree on every field of both forms.
#include "resource_format/dialog_template.h"
#include "script_parser.h"

#include <gtest/gtest.h>

namespace {

using kvt::resource_format::Dialog;
using kvt::resource_format::read_dialog;
using kvt::resource_format::write_dialog;

// The check here is an EXPECT because an ASSERT cannot be used in a function that returns a value.
// The test therefore goes on after a failure, and the empty vector keeps it from indexing a
// resource that is not there.
std::vector<uint8_t> compile_one(const char* script) {
    kvt::rc::CompileOptions options;
    options.main_file = "test.rc";
    auto compiled = kvt::rc::compile_script(script, options);
    EXPECT_EQ(compiled.resources.size(), 1u);
    return compiled.resources.empty() ? std::vector<uint8_t>{} : compiled.resources[0].data;
}

struct ReadBackCase {
    const char* name;
    const char* script;
};

// FieldsAreTheScripts picks cases 0 and 2 by position, so a new case belongs at the end.
const ReadBackCase read_back_cases[] = {
    {"a dialog with a menu by number, a class by name, a font, text that is not ASCII and an "
     "icon's text by number",
     "1 DIALOG 7, -9, 200, 80\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION \"Größe ändern\"\n"
     "MENU 300\nCLASS \"KvtDialogClass\"\nFONT 8, \"Helv\"\nBEGIN\n"
     "  LTEXT \"Name:\", 100, 4, 4, 50, 8\n"
     "  EDITTEXT 101, 60, 4, 100, 12, ES_AUTOHSCROLL\n"
     "  CONTROL \"grün\", 102, \"KvtMeter\", WS_CHILD | WS_VISIBLE, 4, 20, 150, 30\n"
     "  ICON 5, 103, 170, 5\n"
     "END\n"},
    {"a dialog without a font, a menu or controls", "1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n"},
    {"an extended dialog with help ids, the font's weight, italic and character set, a menu "
     "by name, a class by number, odd-sized creation data and an id beyond a WORD",
     "1 DIALOGEX 0, 0, 160, 60, 77\nSTYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
     "EXSTYLE WS_EX_TOOLWINDOW\nCAPTION L\"Ex \\x263A\"\nMENU MainMenu\nCLASS 0x8002\n"
     "FONT 9, \"Courier\", 700, 1, 2\nBEGIN\n"
     "  RTEXT \"Right\", 1, 1, 2, 3, 4, SS_NOPREFIX, WS_EX_STATICEDGE, 1234\n"
     "  CONTROL \"data\", 70000, \"KvtCustom\", 0, 5, 40, 30, 10, 0, 99\n"
     "  BEGIN\n    0x1234, \"abc\"\n  END\n"
     "  COMBOBOX 3, 5, 60, 60, 50, CBS_DROPDOWN | WS_VSCROLL\n"
     "END\n"},
};

class DialogReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(DialogReadBack, WritingWhatWasReadGivesTheSameBytes) {
    // The compiler's output is the reference. A field that the reader drops or misreads shows up
    // as a difference once the dialog is written again.
    std::vector<uint8_t> compiled = compile_one(GetParam().script);
    std::optional<Dialog> read = read_dialog(compiled);
    ASSERT_TRUE(read);
    std::vector<uint8_t> written = write_dialog(*read);
    // The sizes must agree before the loop, which indexes both vectors by the length of one.
    ASSERT_EQ(written.size(), compiled.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], compiled[i]) << "the first difference is at byte " << i;
}

// Tests are numbered, since the case names are sentences with spaces and commas that GoogleTest
// would refuse.
INSTANTIATE_TEST_SUITE_P(Table, DialogReadBack, ::testing::ValuesIn(read_back_cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The expected values are the script's own.
TEST(DialogReadBack, FieldsAreTheScripts) {
    std::optional<Dialog> plain = read_dialog(compile_one(read_back_cases[0].script));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->extended);
    EXPECT_EQ(plain->x, 7);
    // A negative coordinate shows that the 16-bit field is read back as signed; unsigned it would
    // be 65527.
    EXPECT_EQ(plain->y, -9);
    EXPECT_EQ(plain->caption, u"Größe ändern");
    EXPECT_TRUE(plain->menu.is_ordinal);
    EXPECT_EQ(plain->menu.ordinal, 300);
    EXPECT_EQ(plain->window_class.name, u"KvtDialogClass");
    EXPECT_TRUE(plain->has_font);
    EXPECT_EQ(plain->font.point_size, 8);
    EXPECT_EQ(plain->font.face, u"Helv");
    ASSERT_EQ(plain->controls.size(), 4u);
    EXPECT_TRUE(plain->controls[1].window_class.is_ordinal);
    // EDITTEXT is stored under the number of the predefined class, while a class given in a
    // CONTROL statement, like KvtMeter below, keeps its name.
    EXPECT_EQ(plain->controls[1].window_class.ordinal, 0x81); // EDIT
    // The EDITTEXT statement has no text argument.
    EXPECT_TRUE(plain->controls[1].text.empty());
    EXPECT_EQ(plain->controls[2].window_class.name, u"KvtMeter");
    EXPECT_EQ(plain->controls[2].text.name, u"grün");
    EXPECT_TRUE(plain->controls[3].text.is_ordinal);
    // The first argument of ICON names a resource, so the number 5 is stored as an ordinal and not
    // as the text "5".
    EXPECT_EQ(plain->controls[3].text.ordinal, 5);

    std::optional<Dialog> ex = read_dialog(compile_one(read_back_cases[2].script));
    ASSERT_TRUE(ex);
    EXPECT_TRUE(ex->extended);
    EXPECT_EQ(ex->help_id, 77u);
    EXPECT_EQ(ex->ex_style, 0x80u); // WS_EX_TOOLWINDOW
    EXPECT_EQ(ex->caption, u"Ex \u263A");
    // The script writes MainMenu without quotes, and such a name is stored in capitals. The quoted
    // class name in the first dialog kept its case.
    EXPECT_EQ(ex->menu.name, u"MAINMENU");
    EXPECT_EQ(ex->window_class.ordinal, 0x8002);
    EXPECT_EQ(ex->font.weight, 700);
    EXPECT_EQ(ex->font.italic, 1);
    EXPECT_EQ(ex->font.charset, 2);
    ASSERT_EQ(ex->controls.size(), 3u);
    EXPECT_EQ(ex->controls[0].help_id, 1234u);
    EXPECT_EQ(ex->controls[0].ex_style, 0x20000u); // WS_EX_STATICEDGE
    // Cut to 16 bits this id would be 4464; an extended item has 32 bits for it.
    EXPECT_EQ(ex->controls[1].id, 70000u);
    EXPECT_EQ(ex->controls[1].help_id, 99u);
    // The number is a little-endian word and the string adds its three letters without a
    // terminator, five bytes in all.
    EXPECT_EQ(ex->controls[1].creation_data, (std::vector<uint8_t>{0x34, 0x12, 'a', 'b', 'c'}));
    // This control has no data block of its own. It follows the five odd bytes, so it reads
    // correctly only if the reader skips the padding up to the next DWORD boundary.
    EXPECT_TRUE(ex->controls[2].creation_data.empty());
}

// The compiler gives a DIALOG no creation data, but a program building one in memory may: its
// size word counts itself, unlike an extended item's.
TEST(DialogReadBack, CreationDataOfAPlainItemCountsItsSizeWord) {
    // The header takes 24 bytes, a multiple of four, so the item follows without padding. The
    // style lacks DS_SETFONT, so no font fields come after the caption. 0xFFFF announces that a
    // class number follows instead of a name.
    const std::vector<uint8_t> bytes = {
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, // style WS_POPUP, no extended style
        0x01, 0x00,                                     // one item
        0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, // 0, 0, 10, 10
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // no menu, class or caption
        0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, // WS_CHILD | WS_VISIBLE
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // 1, 2, 3, 4
        0x07, 0x00,                                     // id 7
        0xFF, 0xFF, 0x80, 0x00,                         // Button
        0x00, 0x00,                                     // no text
        0x05, 0x00, 0xAA, 0xBB, 0xCC,                   // size 5: the word and three bytes
    };
    std::optional<Dialog> read = read_dialog(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->controls.size(), 1u);
    // The size word says 5 but only three bytes are data; taking it as the data's length would
    // read two bytes past the end of the template.
    EXPECT_EQ(read->controls[0].creation_data, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    // The writer has to add the two bytes again, turning three bytes of data back into a size of
    // 5.
    EXPECT_EQ(write_dialog(*read), bytes);
}

} // namespace
