// Screen and sequence files read from the shipped samples, and the faults of bad files,
// each expected to name its file and line. Expected fields were worked out by hand from
// the sample files and the field rules (quoted names, [Edit Info] subtypes, automatic ids).
#include "files/screen_fields.h"
#include "tests/sample_files.h"

#include <gtest/gtest.h>

using namespace regwiz;

namespace {

// ids is passed by reference because its numbering runs on from one screen to the next. EXPECT is
// used since ASSERT cannot stand in a function that returns a value; error() is evaluated only
// when the check fails.
ScreenFile load_screen(const char* name, AutomaticIds& ids) {
    auto text = ProfileText::load(join_data_path(test::sample_dir, name, ".FRM"));
    EXPECT_TRUE(text) << text.error().describe();
    auto screen = read_screen_file(std::move(text.value()), ids);
    EXPECT_TRUE(screen) << screen.error().describe();
    return std::move(screen.value());
}

} // namespace

TEST(ScreenFile, ReadsTheSampleFieldsWithTheirSections) {
    test::install_samples();
    AutomaticIds ids;
    // WELCOME has to be read first: it takes automatic id 1001, so the first label of USERINFO
    // gets 1002.
    ScreenFile welcome = load_screen("WELCOME", ids);
    ASSERT_EQ(welcome.fields.size(), 3u);
    EXPECT_EQ(welcome.fields[0].id, 1001);
    EXPECT_EQ(welcome.fields[0].name, "Welcome.\nThis wizard registers your copy, in two steps.");

    ScreenFile user = load_screen("USERINFO", ids);
    ASSERT_EQ(user.fields.size(), 19u);
    const FieldRecord& label = user.fields[0];
    EXPECT_EQ(label.name, "Name, as printed");
    EXPECT_EQ(label.id, 1002) << "automatic ids go on from the previous screen";

    const FieldRecord* name = user.field_by_id(20);
    // field_by_id returns a pointer, and the assertion keeps the lines below from reading through
    // null.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, "NAME");
    EXPECT_EQ(name->max_length, 40);
    EXPECT_EQ(name->min_length, 2);
    EXPECT_EQ(name->text_colour, Colour{255});
    EXPECT_EQ(user.field_by_id(22)->type, "NUMERIC");
    EXPECT_EQ(user.field_by_id(21)->max_length, 0)
        << "[Edit Info] applies only to EDIT and list types";
    // The shipped screen places every field on its template: the wizard reports any other.
    for (const FieldRecord& field : user.fields) EXPECT_TRUE(field.on_template()) << field.name;

    EXPECT_EQ(user.field_by_id(30)->inclusion, (std::vector<std::uint16_t>{33, 34}));
    EXPECT_EQ(user.field_by_id(31)->exclusion, (std::vector<std::uint16_t>{34}));
    // Asking about button 32 gives the whole group, 31 to 32. Field 30 belongs to no group and
    // gives no value.
    auto group = user.radio_group_of(32);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->first, 31);
    EXPECT_EQ(group->last, 32);
    EXPECT_FALSE(user.radio_group_of(30));

    ASSERT_EQ(user.fonts.size(), 2u);
    EXPECT_EQ(user.fonts[1].face, "Courier New");
    EXPECT_TRUE(user.fonts[1].italic);
    EXPECT_EQ(user.font_use(20)->font_number, 2);
    // An unset colour is distinct from colour 0, which would be black.
    EXPECT_FALSE(user.font_use(21)->colour) << "a font number alone sets no colour";

    EXPECT_EQ(user.spin_range(34)->maximum, 10);
    // Values keep their quotes as written in the file, while a quoted field name loses them.
    EXPECT_EQ(user.values(33), R"("United Kingdom",France,Germany)");
    EXPECT_EQ(user.mask(24), "M/D/Y");
    EXPECT_EQ(user.required_message(20), "Please tell us your name.");
    EXPECT_FALSE(user.required_message(21));
    EXPECT_EQ(user.dat_section, "User");
    EXPECT_TRUE(user.write_disabled);
    // 65535 is the highest value a 16-bit id can have, so no field of this screen lies over the
    // limit.
    EXPECT_EQ(user.ignore_over, 65535);
    EXPECT_TRUE(user.integrity_messages.empty());
}

TEST(ScreenFile, BadFilesNameTheFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"[Field Profile]\nField1=Name,EDIT,20,1,2,3\n", 2, "needs name, type, id"},
        {"[Field Profile]\nField1=ok,EDIT,20,1,2,3,4\nField2=\"a\"b\",EDIT,21,1,2,3,4\n", 3,
         "More than 1 pair of quotes"},
        {"[Field Profile]\nField1=\"open,EDIT,21,1,2,3,4\n", 2, "Only 1 quote"},
        {"[Field Profile]\nField1=Name,EDIT,abc,1,2,3,4\n", 2, "id of Field1 is not a number"},
        {"[Field Profile]\nField1=Name,EDIT,70000,1,2,3,4\n", 2, "out of range"},
        {"[Field Profile]\nField1=Name,EDIT,20,1,2,3,4\n[Spin Range]\n20=5\n", 4,
         "minimum,maximum"},
        {"[Field Profile]\nField1=Name,EDIT,20,1,2,3,4\n[Font Profile]\nFont1=1,2,3\n", 4,
         "Font1 needs"},
        {"[Misc]\nTitle=x\n[Field Prof", 3, "cut off"},
    };
    for (const auto& c : cases) {
        auto text = ProfileText::parse("C:\\WIZ\\BAD.FRM", c.text);
        AutomaticIds ids;
        // A file can fail while its text is split into sections or when its fields are read;
        // either way the error must carry the same file name and line.
        WizardError error =
            text ? read_screen_file(std::move(text.value()), ids).error() : text.error();
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.describe().find(c.says), std::string::npos) << error.describe();
        EXPECT_EQ(error.file, "C:\\WIZ\\BAD.FRM");
    }

    // The value is 250 letters plus 16 characters of type, id and position, 266 in all and so over
    // the limit of 254.
    std::string long_entry =
        "[Field Profile]\nField1=" + std::string(250, 'n') + ",EDIT,20,1,2,3,4\n";
    AutomaticIds ids;
    auto too_long = read_screen_file(ProfileText::parse("L.FRM", long_entry).value(), ids);
    ASSERT_FALSE(too_long);
    EXPECT_NE(too_long.error().text.find("longer than 254"), std::string::npos);
}

TEST(ScreenFile, IntegrityFaultsAreReportedAndTheFieldKept) {
    // Two faults are planted: field 20 has a minimum of 5 against a maximum of 3, and the list for
    // field 21 is made too long by the loop below.
    std::string text =
        "[Field Profile]\nField1=Code,EDIT,20,1,2,3,4\nField2=More,CHECKBOX,21,1,2,3,4\n"
        "[Edit Info]\n20=ALPHANUM,3,5\n[Inclusion]\n21=";
    // Adds the 21 ids 100 to 120 to the last line, which ends without a line break.
    for (int i = 0; i < 21; ++i) text += std::to_string(100 + i) + ",";
    AutomaticIds ids;
    auto screen = read_screen_file(ProfileText::parse("I.FRM", text).value(), ids);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->fields.size(), 2u);
    // The list is cut to the limit and the ids that fit are kept; the read itself succeeds.
    EXPECT_EQ(screen->fields[1].inclusion.size(), max_linked_ids);
    ASSERT_EQ(screen->integrity_messages.size(), 2u);
    EXPECT_EQ(screen->integrity_messages[0],
              "Field: Code\n\nMiminum Length is greater than Field Length");
    // The [Inclusion] entry is the seventh line of the text.
    EXPECT_NE(screen->integrity_messages[1].find("I.FRM, line 7"), std::string::npos);
}

TEST(SequenceFile, DataPathsJoinWithoutDoubledBackslashAtADriveRoot) {
    // A drive root already ends in a backslash, so none is added; C:\WIZ does not, so one is.
    EXPECT_EQ(join_data_path("C:\\", "REGISTER.SEQ"), "C:\\REGISTER.SEQ");
    EXPECT_EQ(join_data_path("C:\\WIZ", "USERINFO", ".FRM"), "C:\\WIZ\\USERINFO.FRM");
}
