// A dialog built in memory and the same dialog compiled from a script are the same bytes:
// programs that build their dialogs at run time get templates the dialog manager reads as it
// reads compiled ones.
#include "dialogs/template_builder.h"
#include "script_parser.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvt::user::ItemClass;
using kvt::user::TemplateBuilder;

// Each case pairs a dialog script with a function that builds the same dialog in memory. The
// parameterised test below compiles the one, runs the other and compares the two byte by byte, so
// a change to either encoder shows up as the offset where they part. The script and the builder
// calls of a case have to be edited together.
struct EncodingCase {
    const char* name;
    const char* script;
    std::function<TemplateBuilder()> build;
};

const EncodingCase encoding_cases[] = {
    {"a dialog without a font",
     "1 DIALOG 0, 0, 120, 40\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
     "CAPTION \"Plain\"\nBEGIN\n"
     "  CONTROL \"OK\", 1, \"Button\", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 20, 40, 14\n"
     "END\n",
     [] {
         // No style or position is given here, so the builder's defaults have to equal the
         // script's STYLE line and its 0, 0.
         TemplateBuilder t("Plain", 120, 40);
         t.item(ItemClass::button, 1, "OK", 10, 20, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
         return t;
     }},
    {"a dialog with a font, a position, text that is not ASCII and a class by name",
     "1 DIALOG 7, 9, 200, 80\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION \"Größe ändern\"\n"
     "FONT 8, \"Helv\"\nBEGIN\n"
     "  CONTROL \"Name:\", 100, \"Static\", SS_LEFT, 4, 4, 50, 8\n"
     "  CONTROL \"\", 101, \"Edit\", ES_AUTOHSCROLL | WS_BORDER, 60, 4, 100, 12\n"
     "  CONTROL \"grün\", 102, \"KvtMeter\", WS_CHILD | WS_VISIBLE, 4, 20, 150, 30\n"
     "  CONTROL \"\", 103, \"ListBox\", LBS_NOTIFY | NOT WS_VISIBLE, 4, 54, 80, 20\n"
     "END\n",
     [] {
         TemplateBuilder t("Größe ändern", 200, 80, WS_POPUP | WS_CAPTION);
         t.position(7, 9).font(8, "Helv");
         // The script's CONTROL lines get WS_CHILD and WS_VISIBLE from the compiler; item() is
         // passed only the remaining styles and has to add the same two itself.
         t.item(ItemClass::static_text, 100, "Name:", 4, 4, 50, 8, SS_LEFT);
         t.item(ItemClass::edit, 101, "", 60, 4, 100, 12, ES_AUTOHSCROLL | WS_BORDER);
         t.named_item("KvtMeter", 102, "grün", 4, 20, 150, 30, WS_CHILD | WS_VISIBLE);
         // The final true stands for the script's NOT WS_VISIBLE: the control keeps WS_CHILD but
         // starts hidden.
         t.item(ItemClass::list_box, 103, "", 4, 54, 80, 20, LBS_NOTIFY, true);
         return t;
     }},
    {"an extended dialog with the font's weight, italic and character set, a control's "
     "extended style and an id beyond a WORD",
     "1 DIALOGEX 0, 0, 160, 60\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
     "CAPTION \"Ex\"\nFONT 9, \"Courier\", 700, 1, 2\nBEGIN\n"
     "  CONTROL \"Go\", 2, \"Button\", BS_PUSHBUTTON, 5, 5, 30, 12\n"
     "  CONTROL \"panel\", 70000, \"KvtPanel\", NOT WS_VISIBLE, 5, 20, 100, 30, WS_EX_CLIENTEDGE\n"
     "END\n",
     [] {
         TemplateBuilder t("Ex", 160, 60);
         t.extended().font(9, "Courier", 700, true, 2);
         t.item(ItemClass::button, 2, "Go", 5, 5, 30, 12, BS_PUSHBUTTON);
         // Unlike item(), named_item() is given WS_CHILD openly, and leaving out WS_VISIBLE
         // matches NOT WS_VISIBLE. The id 70000 is above 65535, so it needs the 32-bit id field of
         // an extended template.
         t.named_item("KvtPanel", 70000, "panel", 5, 20, 100, 30, WS_CHILD, WS_EX_CLIENTEDGE);
         return t;
     }},
};

class TemplateEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TemplateEncoding, BuiltAndCompiledAreTheSameBytes) {
    const EncodingCase& c = GetParam();
    kvt::rc::CompileOptions options;
    options.main_file = "test.rc";
    auto compiled = kvt::rc::compile_script(c.script, options);
    ASSERT_EQ(compiled.resources.size(), 1u);
    // A copy, because it is padded with zeros to a multiple of four: 61 bytes would become (61 +
    // 3) / 4 * 4 = 64.
    std::vector<uint8_t> expected = compiled.resources[0].data;
    // The builder ends its template on a DWORD, as DialogBoxIndirectParam reads it.
    expected.resize((expected.size() + 3) / 4 * 4, 0);

    TemplateBuilder built = c.build();
    std::vector<BYTE> bytes = built.bytes();
    // Equal sizes are required first, so the loop can index both vectors with one counter.
    ASSERT_EQ(bytes.size(), expected.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i]) << "the first difference is at byte " << i;
}

// Tests are named by index, case0 onwards, because the descriptive names hold spaces and commas,
// which test names may not.
INSTANTIATE_TEST_SUITE_P(Table, TemplateEncoding, ::testing::ValuesIn(encoding_cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
