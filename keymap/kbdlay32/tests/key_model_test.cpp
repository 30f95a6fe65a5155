// The index rules, the Caps and Num Lock cases, labels, name tables and macro text.
#include "key_map_model.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kbdlay32;

namespace {

// Checks how a key press becomes an index into the key map, and how the entry found there becomes
// a label, a stored name or macro text. The fixture's record points at its own map and name table,
// so a test changes either one directly and the library functions see it through the record. An
// index is a scan code plus a plane of 0x100 entries chosen by the shift keys. Script and macro
// entries hold an index into the name table, so records must keep their places while the map
// refers to them. The macro tests need no record and work on bytes and text alone.
struct MapFixture : ::testing::Test {
    // Written with a named type and parentheses because braces around the two values would make a
    // list of two entries instead of KM_KEY_COUNT unassigned ones.
    std::vector<KEYMAPENTRY> map = std::vector<KEYMAPENTRY>(KM_KEY_COUNT, KM_UNASSIGNED_KEY);
    KEYNAMETABLE names{};
    KEYMAPRECORD record{};

    // The record borrows both pointers. Replacing or resizing the map in a test would leave
    // key_map pointing at the old storage.
    void SetUp() override {
        record.key_map = map.data();
        record.names = &names;
        record.keyboard_size = 101;
        record.ctrl_chars_as_keys = 1;
    }
    // Names added by a test are released here, so tests need no cleanup of their own even when an
    // ASSERT ends them early.
    void TearDown() override { FreeNames(names); }

    std::string long_label(KEYMAPENTRY entry) {
        char short_text[16];
        char long_text[600];
        GetKeyLabel(record, entry, short_text, 25, long_text, sizeof long_text);
        return long_text;
    }
    // The width decides which short form is chosen: the tests below expect "NmL" for a lock key at
    // 25 and the longer "ScrLk" for another at 40.
    std::string short_label(KEYMAPENTRY entry, int width = 25) {
        char short_text[16];
        char long_text[64];
        GetKeyLabel(record, entry, short_text, width, long_text, sizeof long_text);
        return short_text;
    }
};

struct ExtendedCase {
    int scan_code;
    bool extended;
    int size;
    int key_code;
};

// The target depends on the keyboard size: extended 0x48 becomes 0x68 on 101 keys but 0x64 on 106.
// A code with no extended counterpart, such as 0x40, comes back unchanged, as does a key that is
// not extended.
TEST(KeyCode, ExtendedKeysMoveOffThePlainOnes) {
    const ExtendedCase cases[] = {
        {0x48, true, 101, 0x68},  {0x48, true, 106, 0x64}, {0x35, true, 101, 0x59},
        {0x1C, true, 101, 0x7C},  {0x1C, true, 106, 0x75}, {0x1D, true, 101, 0x7D},
        {0x45, true, 101, 0x65},  {0x45, true, 106, 0x61}, {0x40, true, 101, 0x40},
        {0x48, false, 101, 0x48},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoveExtendedKey(c.scan_code, c.extended, c.size), c.key_code)
            << std::hex << c.scan_code << " size " << std::dec << c.size;
    }
}

struct PlaneCase {
    ShiftState state;
    int plane;
};

// Shift adds 0x100, Alt 0x200 and Ctrl 0x400, so Shift with Ctrl gives 0x500. AltGr has the plane
// 0x800 when held alone; together with Shift, Ctrl or Alt it counts as Alt, so Shift with AltGr
// gives 0x300 and not 0x900.
TEST_F(MapFixture, ShiftKeysSelectPlanesAndAltGrFallsBackToAlt) {
    const PlaneCase cases[] = {
        {{}, 0x000},
        {{.shift = true}, 0x100},
        {{.alt = true}, 0x200},
        {{.shift = true, .alt = true}, 0x300},
        {{.ctrl = true}, 0x400},
        {{.shift = true, .ctrl = true}, 0x500},
        {{.alt = true, .ctrl = true}, 0x600},
        {{.shift = true, .alt = true, .ctrl = true}, 0x700},
        {{.alt_gr = true}, 0x800},
        {{.shift = true, .alt_gr = true}, 0x300},
        {{.ctrl = true, .alt_gr = true}, 0x600},
        {{.alt = true, .alt_gr = true}, 0x200},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyIndex(record, c.state, 0x1E, false), c.plane + 0x1E);
}

struct LockCase {
    int size;
    int scan_code;
    bool extended;
    ShiftState state;
    int index;
};

// Num Lock flips the 0x100 bit after the plane is chosen: key 71 goes to 0x100 + 71, and with
// Shift held back to 71. That is why AltGr with Num Lock reaches 0x900, though AltGr with Shift
// does not. Which codes count as keypad keys depends on the size: 55 flips on 101 keys but not on
// 84, and 74 and 78 stay put on 101.
TEST_F(MapFixture, NumLockFlipsShiftOnlyOnKeypadKeysOfTheSize) {
    const LockCase cases[] = {
        {101, 71, false, {.num_lock = true}, 0x100 + 71},
        {101, 71, false, {.shift = true, .num_lock = true}, 71},
        {101, 74, false, {.num_lock = true}, 74},
        {101, 78, false, {.num_lock = true}, 78},
        {101, 55, false, {.num_lock = true}, 0x100 + 55},
        {84, 55, false, {.num_lock = true}, 55},
        {84, 71, false, {.num_lock = true}, 0x100 + 71},
        {106, 97, false, {.num_lock = true}, 0x100 + 97},
        {122, 46, false, {.num_lock = true}, 0x100 + 46},
        {101, 0x1E, false, {.num_lock = true}, 0x1E},
        {101, 71, false, {.alt_gr = true, .num_lock = true}, 0x900 + 71},
    };
    for (const auto& c : cases) {
        // KeyIndex takes the size from the record, so it has to be set before the call.
        record.keyboard_size = static_cast<WORD>(c.size);
        EXPECT_EQ(KeyIndex(record, c.state, c.scan_code, c.extended), c.index)
            << "size " << c.size << " code " << c.scan_code;
    }
}

// The KME_CAPS flag on the entries, not the character itself, marks a key as a letter. With Caps
// Lock the a key moves from 0x1E to 0x11E, and Shift brings it back to 0x1E; the unflagged key
// 0x02 stays where it is.
TEST_F(MapFixture, CapsLockTakesTheShiftEntryOfLettersOnly) {
    map[0x1E] = KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS;
    map[0x11E] = KME_MAKE(KMK_CHARACTER, 'A') | KME_CAPS;
    map[0x02] = KME_MAKE(KMK_CHARACTER, '1');
    const LockCase cases[] = {
        {101, 0x1E, false, {.caps_lock = true}, 0x11E},
        {101, 0x1E, false, {.shift = true, .caps_lock = true}, 0x1E},
        {101, 0x02, false, {.caps_lock = true}, 0x02},
        {101, 0x1E, false, {}, 0x1E},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyIndex(record, c.state, c.scan_code, false), c.index);
}

TEST_F(MapFixture, LabelsFollowTheTable) {
    struct LabelCase {
        int family;
        KEYMAPENTRY entry;
        const char* short_text;
        const char* long_text;
    };
    // An ampersand is doubled in the short text because Windows controls take a single one as a
    // mnemonic prefix; the long text keeps it single. Function codes are read per family, and a
    // code past the family's table, such as 69 in family 0, gives empty labels.
    const LabelCase cases[] = {
        {0, KME_MAKE(KMK_CHARACTER, 'x'), "x", "x"},
        {0, KME_MAKE(KMK_CHARACTER, '&'), "&&", "&"},
        {0, KME_MAKE(KMK_CHARACTER, 1), "^A", "Ctrl-A"},
        {0, KME_MAKE(KMK_CHARACTER, 31), "^?", "Ctrl-?"},
        {0, KME_MAKE(KMK_FUNCTION, 11), "F16", "F16(DO)"},
        {0, KME_MAKE(KMK_FUNCTION, 16), "S6", "SftF6"},
        {0, KME_MAKE(KMK_FUNCTION, 68), "Ans", "AnsBk"},
        {1, KME_MAKE(KMK_FUNCTION, 46), "CSA", "C-S-F10"},
        {1, KME_MAKE(KMK_FUNCTION, 60), "Ins", "Insert"},
        {0, KME_MAKE(KMK_MODIFIER, 3), "AGr", "AltGr"},
        {0, KME_MAKE(KMK_LOCK, 1), "NmL", "NumLk"},
        {0, KM_UNASSIGNED_KEY, "", ""},
        {0, KME_MAKE(KMK_FUNCTION, 69), "", ""},
    };
    for (const auto& c : cases) {
        record.family = static_cast<WORD>(c.family);
        EXPECT_EQ(short_label(c.entry), c.short_text) << c.entry;
        EXPECT_EQ(long_label(c.entry), c.long_text) << c.entry;
    }
    // With this flag off, control characters get key names, so 27 reads "ESC" rather than a Ctrl
    // form. The family is still 0 from the last case, which the function label below relies on.
    record.ctrl_chars_as_keys = 0;
    EXPECT_EQ(long_label(KME_MAKE(KMK_CHARACTER, 27)), "ESC");
    EXPECT_EQ(short_label(KME_MAKE(KMK_FUNCTION, 37), 40), "Up");
    EXPECT_EQ(short_label(KME_MAKE(KMK_LOCK, 2), 40), "ScrLk");
}

TEST_F(MapFixture, ScriptAndMacroLabelsComeFromTheNames) {
    const char path[] = "C:\\SCRIPTS\\LOGIN.SCR";
    // The size includes the terminating zero, which is stored with the path and does not show in
    // the label. The macro below is bare bytes without one.
    const int script =
        AddName(names, std::span(reinterpret_cast<const BYTE*>(path), sizeof path), KNK_SCRIPT, 0);
    const BYTE macro_bytes[] = {27, '[', 'A'};
    const int macro = AddName(names, macro_bytes, KNK_MACRO, 0);
    ASSERT_EQ(script, 0);
    ASSERT_EQ(macro, 1);
    EXPECT_EQ(short_label(KME_MAKE(KMK_SCRIPT, script)), "SCR");
    EXPECT_EQ(long_label(KME_MAKE(KMK_SCRIPT, script)), path);
    EXPECT_EQ(long_label(KME_MAKE(KMK_MACRO, macro)), "^[[A");
    // The format changes the display and not the stored bytes: the same record reads as ^[[A or as
    // 1B 5B 41.
    record.macro_format = 1;
    EXPECT_EQ(long_label(KME_MAKE(KMK_MACRO, macro)), "1B 5B 41");
    // A damaged map may name a free record or one past the table: nothing is shown.
    EXPECT_EQ(long_label(KME_MAKE(KMK_MACRO, 5)), "");
    EXPECT_EQ(long_label(KME_MAKE(KMK_MACRO, 200)), "");
}

TEST_F(MapFixture, PurgeFreesUnreferencedNamesAndAddNameReusesThem) {
    const BYTE data[] = {'x'};
    // Nine names leave count at 16, so count is the size of the table with its free records, not
    // the number of names in use.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(AddName(names, data, KNK_MACRO, 0), i);
    EXPECT_EQ(names.count, 16);
    map[0x10] = KME_MAKE(KMK_MACRO, 3);
    // One reference sits in the first plane and one in the plane at 0x900, so the purge has to
    // scan far beyond the unshifted keys. Record 8 was added as a macro but is kept by a script
    // entry: either kind of reference holds a record.
    map[0x910] = KME_MAKE(KMK_SCRIPT, 8);
    PurgeKeyNames(record, names);
    int in_use = 0;
    for (int i = 0; i < names.count; ++i) in_use += names.records[i].kind != KNK_FREE;
    EXPECT_EQ(in_use, 2);
    // The table is not shrunk or packed, since the map refers to names by index and record 8 has
    // to stay at 8. The next name goes into the lowest free record, 0.
    EXPECT_EQ(names.count, 16);
    EXPECT_EQ(AddName(names, data, KNK_MACRO, 0), 0);
}

TEST_F(MapFixture, TheTwoHundredFiftySeventhNameIsRefused) {
    // The answer is set up before the loop so that the message box raised by the refused name is
    // dismissed. The refusal returns -1 and leaves count at the limit.
    kvt::testing::answer_with_button("Cannot add name. Maximum limit of 256 exceeded", IDOK);
    const BYTE data[] = {'m'};
    for (int i = 0; i < KN_MAX_NAMES; ++i) ASSERT_EQ(AddName(names, data, KNK_MACRO, 0), i);
    EXPECT_EQ(AddName(names, data, KNK_MACRO, 0), -1);
    EXPECT_EQ(names.count, KN_MAX_NAMES);
    const auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Keyboard Error");
}

TEST_F(MapFixture, GetNameCopiesWithoutTerminatorAndLeavesFreeRecordsAlone) {
    const BYTE data[] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(AddName(names, data, KNK_MACRO, 0), 0);
    char buffer[8];
    // The filler shows which bytes were written: a size of 3 copies "abc" and leaves the fourth
    // byte as #. A free record and an index past the table both return 0 with the buffer
    // untouched, and null is accepted for kind and format.
    std::memset(buffer, '#', sizeof buffer);
    int kind = -5;
    int format = -5;
    EXPECT_EQ(GetName(&names, 0, buffer, 3, &kind, &format), 3);
    EXPECT_EQ(std::string(buffer, 4), "abc#");
    EXPECT_EQ(kind, KNK_MACRO);
    EXPECT_EQ(format, 0);
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetName(&names, 1, buffer, sizeof buffer, nullptr, nullptr), 0);
    EXPECT_EQ(GetName(&names, 999, buffer, sizeof buffer, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(buffer, 8), "########");
}

std::string format(int form, std::vector<BYTE> bytes) {
    // Starting from a known text shows that an empty macro really writes an empty string and does
    // not just leave the buffer alone.
    char out[600] = "untouched";
    if (!FormatMacro(out, sizeof out, form, bytes)) return "<rejected>";
    return out;
}

TEST(Macro, FormatsTextAndHex) {
    EXPECT_EQ(format(0, {27, '[', 'A'}), "^[[A");
    EXPECT_EQ(format(0, {'^'}), "^^");
    // A control byte is shown as ^ and the character 64 above it: 13 gives ^M and 0 gives ^@. Byte
    // 30 would give ^^, which already stands for the caret itself, so it is shown as ^~; 31 is
    // shown as ^-.
    EXPECT_EQ(format(0, {30, 31, 13, 0}), "^~^-^M^@");
    EXPECT_EQ(format(1, {27, '[', 'A'}), "1B 5B 41");
    EXPECT_EQ(format(1, {}), "");
    EXPECT_EQ(format(2, {1}), "<rejected>");
    // Output that does not fit is cut at a whole byte and still reported as success: "01 " and its
    // terminator fill the four characters.
    char small[4];
    ASSERT_EQ(FormatMacro(small, sizeof small, 1, std::vector<BYTE>{1, 2, 3}), 1);
    EXPECT_STREQ(small, "01 ");
}

TEST(Macro, ParsesWhatTheUserTypes) {
    struct ParseCase {
        int form;
        const char* text;
        bool accepted;
        std::vector<BYTE> bytes;
        const char* message;
    };
    // An odd count of hex digits leaves the first digit on its own, so 123 gives 01 and 23.
    // Control letters and hex digits may be in either case, and 31 may be typed as ^?, although it
    // is formatted as ^-.
    const ParseCase cases[] = {
        {0, "^[[A", true, {27, 91, 65}, ""},
        {0, "^^", true, {'^'}, ""},
        {0, "^a^~^?", true, {1, 30, 31}, ""},
        {0, "", true, {}, ""},
        {0, "x^", false, {}, "To send ^ you must specify ^^"},
        {0, "^1", false, {}, "Invalid control character combination - ^1"},
        {1, "1B 5b 41", true, {27, 91, 65}, ""},
        {1, "7", true, {7}, ""},
        {1, "123", true, {0x01, 0x23}, ""},
        {1, "1G", false, {}, "Invalid character - G \nCharacters must be in the range 0 - F."},
    };
    for (const auto& c : cases) {
        const MacroParse parse = ParseMacro(c.text, c.form);
        EXPECT_EQ(parse.accepted, c.accepted) << c.text;
        // Bytes are compared for accepted text alone; the message is compared in both cases and
        // has to be empty on success.
        if (c.accepted) {
            EXPECT_EQ(parse.bytes, c.bytes) << c.text;
        }
        EXPECT_EQ(parse.message, c.message) << c.text;
    }
}

// A message does not mean refusal: here the text is accepted, cut from 130 bytes to 128, and still
// carries a warning. Callers have to look at accepted and message separately.
TEST(Macro, LongTextIsCutAtTheLimitWithAWarning) {
    const MacroParse parse = ParseMacro(std::string(130, 'z'), 0);
    EXPECT_TRUE(parse.accepted);
    EXPECT_EQ(parse.bytes.size(), 128u);
    EXPECT_NE(parse.message.find("Maximum macro size limit of 128 exceeded"), std::string::npos);
}

TEST(Macro, EveryByteRoundTripsInBothForms) {
    // A macro holds at most 128 bytes, so the 256 values are tried in two halves. In hex, 128
    // bytes need 128 * 3 - 1 = 383 characters and a terminator, well within the 600 of the buffer.
    std::vector<BYTE> all(128);
    for (int start : {0, 128}) {
        for (int i = 0; i < 128; ++i) all[i] = static_cast<BYTE>(start + i);
        for (int form : {0, 1}) {
            char text[600];
            ASSERT_EQ(FormatMacro(text, sizeof text, form, all), 1);
            const MacroParse parse = ParseMacro(text, form);
            ASSERT_TRUE(parse.accepted) << form << ": " << parse.message;
            EXPECT_EQ(parse.bytes, all) << "form " << form << " from " << start;
        }
    }
}

} // namespace
