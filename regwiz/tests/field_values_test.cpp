// Loading and saving the sample screen's fields through recorded controls, and the
// inclusion and exclusion links; expectations follow the load, save and link rules of
// each control kind, worked by hand against USERINFO.FRM.
#include "fields/field_values.h"
#include "tests/sample_files.h"

#include <gtest/gtest.h>

#include <map>

using namespace regwiz;

namespace {

// The defaults describe an untouched control: -1 in `limit` means that no limit was set, -1 in
// `selection` that nothing is selected, and a control starts enabled, so a test sees a disabled
// one only after something disabled it.
struct Control {
    std::string text;
    int limit = -1;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> items;
    int selection = -1;
    int spin_min = 0, spin_max = 0, spin = 0;
    std::string filter; // the type whose rule filters typed characters; empty: none
    bool system_report = false;
};

// Stands in for the dialog's controls by keeping their state in a map. Looking up an id with
// operator[] creates a default Control, so reading a control that nothing has set gives empty
// text, unchecked and enabled instead of failing. Tests change `c` directly to play the user's
// part between loading and saving.
struct RecordedControls : ScreenControls {
    std::map<std::uint16_t, Control> c;

    std::string text(std::uint16_t id) override { return c[id].text; }
    void set_text(std::uint16_t id, const std::string& t) override { c[id].text = t; }
    void limit_text(std::uint16_t id, int n) override { c[id].limit = n; }
    bool checked(std::uint16_t id) override { return c[id].checked; }
    void set_checked(std::uint16_t id, bool on) override { c[id].checked = on; }
    // The range includes `last`. Checking one button clears the others in the range, as
    // CheckRadioButton does.
    void check_radio(std::uint16_t first, std::uint16_t last, std::uint16_t id) override {
        for (auto i = first; i <= last; ++i) c[i].checked = i == id;
    }
    bool enabled(std::uint16_t id) override { return c[id].enabled; }
    void enable(std::uint16_t id, bool on) override { c[id].enabled = on; }
    // Emptying the list also drops the selection, since an old index would point into items that
    // are gone.
    void clear_items(std::uint16_t id) override { c[id].items.clear(), c[id].selection = -1; }
    void add_item(std::uint16_t id, const std::string& item) override {
        c[id].items.push_back(item);
    }
    std::vector<std::string> items(std::uint16_t id) override { return c[id].items; }
    int selection(std::uint16_t id) override { return c[id].selection; }
    void select(std::uint16_t id, int index) override { c[id].selection = index; }
    void set_spin_range(std::uint16_t id, int lo, int hi) override {
        c[id].spin_min = lo, c[id].spin_max = hi;
    }
    void set_spin_value(std::uint16_t id, int v) override { c[id].spin = v; }
    int spin_value(std::uint16_t id) override { return c[id].spin; }
    // Keeps only the type name; no typed characters are filtered here.
    void filter_keys(std::uint16_t id, const std::string& type) override { c[id].filter = type; }
    void show_system_report(std::uint16_t id) override { c[id].system_report = true; }
};

// Parses the sample screen with `extra_misc` put at the top of its [Misc] section. Each extra line
// must end in CR LF, because the rest of the section follows directly.
ScreenFile user_screen(const std::string& extra_misc = "") {
    test::install_samples();
    std::string text = kvt::testing::read_file(std::string(REGWIZ_SAMPLES) + "/USERINFO.FRM");
    // The counts 6 here and 15 below are the lengths of the two section headers, which are
    // replaced by themselves plus the new lines. If the sample lacked a header, find would return
    // npos and replace would throw.
    text.replace(text.find("[Misc]"), 6, "[Misc]\r\n" + extra_misc);
    // A field placed off the template (a negative position), which loading reports.
    text.replace(text.find("[Field Profile]"), 15,
                 "[Field Profile]\r\nField20=Reference,ALPHANUM,35,0,-100,10,10");
    AutomaticIds ids;
    return read_screen_file(ProfileText::parse("C:\\WIZ\\USERINFO.FRM", text).value(), ids).value();
}

} // namespace

TEST(FieldValues, LoadFillsEachKindOfControlAndSaveWritesItBack) {
    ScreenFile screen = user_screen();
    // The stored values cover different kinds of control: text in 20 and 21, two spellings of yes
    // in 30 and 32, the start of a list item in 33, a spin value in 34 and a label in 1001. Field
    // 31 has no entry and must load unchecked.
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT",
                                  "[User]\r\n20=Ann\r\n21=555-1234\r\n30=yes\r\n32=YES\r\n"
                                  "33=Fra\r\n34=7\r\n1001=New label\r\n");
    IniFile answers("C:\\WIZ\\MARLDLG.DAT");
    RecordedControls controls;
    auto messages = load_fields(screen, answers, controls);
    // The only message comes from the field added at y = -100.
    EXPECT_EQ(messages, std::vector<std::string>{"Field: Reference\n\nNot found on template"});
    EXPECT_EQ(controls.c[20].text, "Ann");
    EXPECT_EQ(controls.c[20].limit, 40);
    EXPECT_EQ(controls.c[1001].text, "New label");
    EXPECT_TRUE(controls.c[30].checked) << "a check box stored as yes in lower case loads checked";
    EXPECT_TRUE(controls.c[32].checked);
    EXPECT_FALSE(controls.c[31].checked);
    EXPECT_EQ(controls.c[33].items,
              (std::vector<std::string>{"United Kingdom", "France", "Germany"}));
    // "Fra" is matched as a prefix, which gives France at index 1.
    EXPECT_EQ(controls.c[33].selection, 1);
    EXPECT_EQ(controls.c[34].spin_max, 10);
    EXPECT_EQ(controls.c[34].spin, 7);

    controls.c[21].text = "555-9999";
    // No selection with text in the control is what a combo box holds when the user types
    // something that is not in its list; the typed text is then what gets saved.
    controls.c[33].selection = -1;
    controls.c[33].text = "Spain";
    save_fields(screen, answers, controls);
    EXPECT_EQ(answers.read("User", "30"), "Yes");
    EXPECT_EQ(answers.read("User", "31"), "No");
    EXPECT_EQ(answers.read("User", "21"), "555-9999");
    EXPECT_EQ(answers.read("User", "33"), "Spain");
    EXPECT_EQ(answers.read("User", "34"), "7");
    EXPECT_EQ(answers.read("User", "1001"), "New label") << "labels are not saved";
    // A key that is not in the file reads as an empty string, so this shows that nothing was
    // written for button 1.
    EXPECT_EQ(answers.read("User", "1"), "") << "navigation buttons hold no answer";
}

// Every field type but the two masked ones filters its keys, under its type as written (the
// filter's rule is the exact capitals' only); the system report replaces the stored text.
TEST(FieldValues, EditFieldsGetTheKeystrokeFilterAndTheSystemReport) {
    struct Case {
        const char* type;
        const char* filter; // empty: none
        bool report;
        const char* text; // what the control shows from the answer file
    } cases[] = {
        {"NAME", "NAME", false, "stored"}, {"numeric", "numeric", false, "stored"},
        {"EDIT", "EDIT", false, "stored"}, {"CHARCAPS", "CHARCAPS", false, "stored"},
        {"SYSINFO", "SYSINFO", true, ""},  {"FTPSTAT", "FTPSTAT", false, ""},
        {"EDITMASK", "", false, "stored"}, {"datemask", "", false, "stored"},
        {"CHECKBOX", "", false, ""},       {"LTEXT", "", false, "stored"},
    };
    // The one-field screens below have no [Misc] section, and their answers are found under
    // [Defaults].
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[Defaults]\r\n40=stored\r\n");
    IniFile answers("C:\\WIZ\\MARLDLG.DAT");
    // Each type gets its own parsed screen and fresh controls, always with id 40, so no filter or
    // text is left over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AutomaticIds ids;
        ScreenFile screen =
            read_screen_file(ProfileText::parse("C:\\WIZ\\ONE.FRM",
                                                std::string("[Field Profile]\r\nField1=Field,") +
                                                    c.type + ",40,5,5,100,12\r\n")
                                 .value(),
                             ids)
                .value();
        RecordedControls controls;
        load_fields(screen, answers, controls);
        EXPECT_EQ(controls.c[40].filter, c.filter);
        EXPECT_EQ(controls.c[40].system_report, c.report);
        // SYSINFO, FTPSTAT and CHECKBOX show no text although "stored" lies in the file under
        // their id.
        EXPECT_EQ(controls.c[40].text, c.text);
    }
}

TEST(FieldValues, DisabledFieldsAndIgnoredIdsKeepTheirStoredValues) {
    // IgnoreOver=30 keeps ids above 30 out of the save: 20 and 21 remain subject to it, 34 does
    // not. WriteDisabled=0 keeps the stored value of a disabled control.
    ScreenFile screen = user_screen("WriteDisabled=0\r\nIgnoreOver=30\r\n");
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[User]\r\n20=Old\r\n21=Kept\r\n34=3\r\n");
    IniFile answers("C:\\WIZ\\MARLDLG.DAT");
    RecordedControls controls;
    load_fields(screen, answers, controls);
    // All three controls now differ from the file, so a value that stays as it was proves that the
    // save skipped it. Only 20 is both enabled and within the id limit.
    controls.c[20].text = "New";
    controls.c[21].text = "Changed";
    controls.c[21].enabled = false;
    controls.c[34].spin = 9;
    save_fields(screen, answers, controls);
    EXPECT_EQ(answers.read("User", "20"), "New");
    EXPECT_EQ(answers.read("User", "21"), "Kept");
    EXPECT_EQ(answers.read("User", "34"), "3") << "ids above IgnoreOver are not saved";
}

TEST(FieldValues, InclusionAndExclusionLinks) {
    ScreenFile screen = user_screen();
    RecordedControls controls;
    // Gives the list something to lose: the selection must be back at -1 once the link has
    // disabled the control.
    controls.c[33].selection = 2;
    controls.c[34].text = "x";
    // Check box 30 includes 33 and 34: unchecked it disables (and clears) them.
    apply_inclusion(screen, 30, controls);
    EXPECT_FALSE(controls.c[33].enabled);
    EXPECT_FALSE(controls.c[34].enabled);
    EXPECT_EQ(controls.c[33].selection, -1);
    // Checking the box enables both controls again.
    controls.c[30].checked = true;
    apply_inclusion(screen, 30, controls);
    EXPECT_TRUE(controls.c[33].enabled);
    EXPECT_TRUE(controls.c[34].enabled);

    // Radio 31 excludes 34 when checked; unchecked it changes nothing.
    apply_inclusion(screen, 31, controls);
    EXPECT_TRUE(controls.c[34].enabled);
    controls.c[31].checked = true;
    // Box 30 is still checked, so it includes 34 while radio 31 excludes it. After all links have
    // been applied the exclusion prevails and 34 is disabled.
    apply_all_inclusions(screen, controls);
    EXPECT_FALSE(controls.c[34].enabled);
}

// The search starts at index 1, runs to the end and comes to index 0 last. "Ap" therefore finds
// Apricot at 2 before Apple at 0, while "apple", compared without regard to case, is found only at
// the end of the round. An empty prefix matches the first item looked at, which is 1; no match and
// an empty list both give -1.
TEST(FieldValues, ItemsAreFoundByPrefixFromTheSecondItemRound) {
    std::vector<std::string> items{"Apple", "Banana", "Apricot"};
    EXPECT_EQ(find_item_by_prefix(items, "Ap"), 2);
    EXPECT_EQ(find_item_by_prefix(items, "apple"), 0);
    EXPECT_EQ(find_item_by_prefix(items, ""), 1);
    EXPECT_EQ(find_item_by_prefix(items, "Cherry"), -1);
    EXPECT_EQ(find_item_by_prefix({}, "x"), -1);
}
