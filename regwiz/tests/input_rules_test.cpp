// Field character rules, masks and screen validation; the expected answers come from the
// rule table of the field types and the mask rules, worked out by hand.
#include "fields/input_rules.h"

#include <gtest/gtest.h>

#include <map>

using namespace regwiz;

// filter_keystroke answers with the character to put into the field, which may differ from the one
// typed, or with no value when the field refuses it.
TEST(InputRules, KeystrokesFollowTheTypeRule) {
    struct Case {
        const char* type;
        char typed;
        std::optional<char> passed;
    };
    // Type names are matched as written: NUMERIC in capitals carries a rule, numeric does not, so
    // z passes there. Backspace and Escape pass NUMERIC and SSNO although neither is a digit.
    // CHARCAPS turns a into A but refuses 1.
    const Case cases[] = {
        {"CHARCAPS", 'a', 'A'},       {"CHARCAPS", '1', std::nullopt}, {"PHONE", '(', '('},
        {"PHONE", 'y', std::nullopt}, {"SSNO", ' ', std::nullopt},     {"SSNO", '-', '-'},
        {"NAME", '&', '&'},           {"NAME", '1', std::nullopt},     {"NUMCAPS", 'q', 'Q'},
        {"NUMCAPS", '/', '/'},        {"AREACODE", '+', '+'},          {"MONEY", ',', std::nullopt},
        {"DATE", '/', '/'},           {"ALPHANUM", '_', std::nullopt}, {"CHAR", ' ', ' '},
        {"EDIT", '%', '%'},           {"numeric", 'z', 'z'},           {"COMBOBOX", '#', '#'},
        {"NUMERIC", '\b', '\b'},      {"SSNO", '\x1b', '\x1b'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_keystroke(c.type, c.typed), c.passed) << c.type << " '" << c.typed << "'";
}

TEST(InputRules, EditAndDateMasks) {
    struct Case {
        const char* mask;
        const char* text;
        bool edit; // which mask rule
        bool accepted;
    };
    // Text longer than an edit mask passes once the mask's own positions match, and so does
    // shorter text, as 12 under ### shows. Dates are held against the calendar: April has no 31st
    // and 97 is no leap year, but 00 counts as one. D/Y names no month, so day 31 passes. Empty
    // text passes, while a date broken off at 2/ does not. 99999999999 does not fit 32 bits and
    // must be refused.
    const Case cases[] = {
        {"###-@@", "123-AB", true, true},
        {"###-@@", "123-ABXYZ", true, true},
        {"###-@@", "12A-AB", true, false},
        {"$$X", "?!X", true, true},
        {"$$X", "?!Y", true, false},
        {"###", "12", true, true},
        {"D.M.Y", "31.12.1996", false, true},
        {"D.M.Y", "31.4.96", false, false},
        {"D.M.Y", "0.1.96", false, false},
        {"M/D/Y", "2/29/96", false, true},
        {"M/D/Y", "2/29/97", false, false},
        {"M/D/Y", "13/1/96", false, false},
        {"M/D/Y", "2/29/00", false, true},
        {"M/D/Y", "", false, true},
        {"M/D/Y", "2/", false, false},
        {"D/Y", "31/97", false, true},
        {"M/D/Y", "99999999999/1/1", false, false},
    };
    for (const auto& c : cases) {
        bool got = c.edit ? edit_mask_accepts(c.mask, c.text) : date_mask_accepts(c.mask, c.text);
        EXPECT_EQ(got, c.accepted) << c.mask << " " << c.text;
        // The same answer must come through check_text, which picks the mask rule from the type
        // name and takes the mask as its third argument.
        EXPECT_EQ(check_text(c.edit ? "EDITMASK" : "DATEMASK", c.text, c.mask).accepted,
                  c.accepted);
    }
    EXPECT_EQ(check_text("NUMCAPS", "ab-1").text, "AB-1");
    EXPECT_FALSE(check_text("NUMERIC", "12a").accepted);
}

TEST(InputRules, ValidationStopsAtTheFirstFailingFieldWithItsMessage) {
    // Field 150 lies over IgnoreOver=99, and field 5 goes unchecked as well, so bad! in both must
    // not fail the screen. Field 23 is an EDITMASK without an entry in [Masks], which gives a note
    // and no failure.
    const char* file =
        "[Misc]\nIgnoreOver=99\n[Field Profile]\n"
        "Field1=Name,EDIT,20,1,1,1,1\nField2=Code,EDIT,21,1,1,1,1\nField3=Zip,NUMERIC,22,1,1,1,1\n"
        "Field4=Serial,EDITMASK,23,1,1,1,1\nField5=Far,NUMERIC,150,1,1,1,1\n"
        "Field6=Nav,NUMERIC,5,1,1,1,1\nField7=Part,EDITMASK,24,1,1,1,1\n"
        "Field8=Bought,DATEMASK,25,1,1,1,1\n[Masks]\n24=###-@@\n25=M/D/Y\n"
        "[Edit Info]\n20=NAME,30,5\n21=ALPHANUM,10,1\n[Required Fields]\n21=Give us your %s "
        "code.\n";
    AutomaticIds ids;
    auto screen = read_screen_file(ProfileText::parse("C:\\WIZ\\V.FRM", file).value(), ids);
    ASSERT_TRUE(screen);
    struct Case {
        std::map<std::uint16_t, std::string> texts;
        std::optional<std::uint16_t> failing;
        std::string message;
    };
    // Fields are checked in screen order, so a case about a later field first fills 20 and 21
    // correctly. abc has 3 characters where [Edit Info] asks for 5. An empty required field gets a
    // message of its own, taken from [Required Fields] if it has an entry there.
    const Case cases[] = {
        {{{20, "abc"}, {21, "x"}}, 20, "Field: Name\n\nReason: Minimum length of 5 not reached."},
        {{{20, ""}, {21, "x"}}, 20, "Please enter information for the Name field."},
        {{{20, "Smith"}, {21, ""}}, 21, "Give us your Code code."},
        {{{20, "Smith"}, {21, "A1"}, {22, "12x"}},
         22,
         "You have entered an invalid character in the Zip field."},
        {{{20, "Smith"}, {21, "A1"}, {22, "12"}, {150, "bad!"}, {5, "bad!"}}, std::nullopt, ""},
        // A masked field's refusal names the form it takes.
        {{{20, "Smith"}, {21, "A1"}, {24, "12A-AB"}},
         24,
         "You have entered an invalid character in the Part field.\n\nThe Part field takes the "
         "form ###-@@, # standing for a digit, @ standing for a letter."},
        // A date of digits and separators is refused for its values, one with a letter for
        // the character.
        {{{20, "Smith"}, {21, "A1"}, {25, "13/45/2024"}},
         25,
         "13/45/2024 in the Bought field is not a valid date.\n\nThe Bought field takes "
         "a date in the form M/D/Y (D the day, M the month, Y the year)."},
        {{{20, "Smith"}, {21, "A1"}, {25, "1/3O/96"}},
         25,
         "You have entered an invalid character in the Bought field.\n\nThe Bought field takes "
         "a date in the form M/D/Y (D the day, M the month, Y the year)."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        auto failure = validate_screen(
            screen.value(),
            [&](std::uint16_t id) {
                // Fields a case leaves out read as empty; 24 and 25 then pass, since no minimum
                // length is set for them.
                auto it = c.texts.find(id);
                return it == c.texts.end() ? std::string{} : it->second;
            },
            &notes);
        // ASSERT ends the test on a mismatch, so c.failing holds a value wherever it is
        // dereferenced below.
        ASSERT_EQ(failure.has_value(), c.failing.has_value()) << c.message;
        if (failure) {
            EXPECT_EQ(failure->id, *c.failing);
            EXPECT_EQ(failure->message, c.message);
        } else {
            // The one note comes from field 23, whose text is empty here: the absent mask is
            // reported whatever was typed.
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], "No edit mask found in C:\\WIZ\\V.FRM for field 23");
        }
    }
}

TEST(InputRules, RequiredTextIsNotUsedAsAFormat) {
    AutomaticIds ids;
    auto screen = read_screen_file(
        ProfileText::parse("R.FRM", "[Field Profile]\nField1=Name,EDIT,20,1,1,1,1\n"
                                    "[Edit Info]\n20=EDIT,9,1\n"
                                    "[Required Fields]\n20=%d%n%s%s needed\n")
            .value(),
        ids);
    auto failure = validate_screen(screen.value(), [](std::uint16_t) { return std::string{}; });
    ASSERT_TRUE(failure);
    // The first %s is replaced by the field's name and everything else stays as it stands, the
    // second %s included. Handed to printf, this text would read arguments that do not exist, and
    // %n would write through one.
    EXPECT_EQ(failure->message, "%d%nName%s needed");
}
