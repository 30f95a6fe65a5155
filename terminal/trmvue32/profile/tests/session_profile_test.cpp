// Session profile record: the new-profile image byte by byte, the file image round trip, the
// DDE setters' ranges and answers, the help topics, the caret notation and the mode-word store.
#include "caret_notation.h"
#include "help_contexts.h"
#include "profile_mode_words.h"
#include "profile_setters.h"
#include "screen_model.h"
#include "session_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace trmvue32 {
namespace {

// Checks the profile record against literal offsets and bytes, so a moved field or a changed
// default shows up as a failing offset. Most profile tests start from a zeroed record with the
// defaults applied, change a few fields, and then look at the file image or at the working and
// current copies. The setter tests give those two copies different values, which shows that edits
// go to one and answers come from the other. The last tests cover help topics, caret notation and
// mode words changed through the screen model.
SessionProfile zeroed_profile() {
    SessionProfile p{};
    return p;
}

SessionProfile default_profile() {
    SessionProfile p = zeroed_profile();
    ProfileSetDefaults(p);
    return p;
}

TEST(ProfileDefaults, FileImageIsExactlyTheNewProfileBytes) {
    const auto image = profile_file_image(default_profile());
    // Maps an offset to the bytes expected there, low byte first: mode_word1 is 0x8040 and appears
    // at 592 as 0x40, 0x80.
    std::map<std::size_t, std::vector<std::uint8_t>> expected = {
        {0, {'R', 'I'}},      {422, {24, 0}},
        {424, {80, 0}},       {426, {120, 0}},
        {592, {0x40, 0x80}},  {594, {0x01, 0x10}},
        {596, {0x17, 0x00}},  {632, {0x08, 0x0C}},
        {843, {1, 0}},        {849, {0xFF, 0xFF, 0xFF, 0}},
        {853, {1, 0}},        {1857, {1, 0}},
        {1859, {0xFF, 0xFF}}, {2370, {2, 0}},
        {2376, {2, 0}},
    };
    auto text = [&](std::size_t offset, std::string_view s) {
        expected[offset] = std::vector<std::uint8_t>(s.begin(), s.end());
    };
    text(600, "Host Termora");
    text(637, "US101.KQV");
    text(737, "STD.DQV");
    // Starting from zeros makes the test strict: a byte that is not listed, and is not part of the
    // tab ruler, must be 0 in the image.
    std::vector<std::uint8_t> want(kProfileSize, 0);
    for (const auto& [offset, bytes] : expected)
        std::copy(bytes.begin(), bytes.end(), want.begin() + offset);
    for (std::size_t i = 428; i < 560; ++i) want[i] = ((i - 428 + 1) % 8 == 0) ? 'T' : ' ';

    ASSERT_EQ(image.size(), kProfileSize);
    // ASSERT stops at the first difference, so one shifted field does not report thousands of
    // offsets.
    for (std::size_t i = 0; i < kProfileSize; ++i) ASSERT_EQ(image[i], want[i]) << "offset " << i;
    EXPECT_EQ(std::count(image.begin() + 428, image.begin() + 560, 'T'), 16);
    // The first and last stops: 428 + 7 is 435 and 428 + 127 is 555.
    EXPECT_EQ(image[435], 'T');
    EXPECT_EQ(image[555], 'T');
}

TEST(ProfileDefaults, LeaveTheFieldsWithoutANewProfileValueAlone) {
    SessionProfile p = zeroed_profile();
    // A non-zero fill tells a field that was left alone from one that was set to 0. Overwriting
    // the whole object is allowed because the record is trivially copyable.
    std::memset(&p, 0x5A, sizeof p);
    ProfileSetDefaults(p);
    EXPECT_EQ(p.telnet_word.get(), 0x5A5A);
    EXPECT_EQ(p.fit_font_to_window, 0x5A);
    EXPECT_EQ(p.national_charset, 0x5A);
    EXPECT_EQ(p.blink_in_colour.get(), 0x5A5A);
    EXPECT_EQ(p.reserved_2526[0], 0x5A);
    EXPECT_EQ(field_text(p.host_name), "");
    EXPECT_EQ(p.host_name[1], 0x5A) << "bytes behind the NUL are untouched";
    EXPECT_EQ(field_text(p.keyboard_map), "US101.KQV");
}

TEST(ProfileImage, RoundTripsEveryByte) {
    SessionProfile p = default_profile();
    set_field_text(p.host_name, "host.example");
    p.lines = 30;
    p.buffer_lines = 240;
    p.bold_colour = 0x00123456;
    p.emulation = 4;
    // The version matches the telnet block but the name is empty, so the block must not be taken
    // for telnet's.
    p.transport_controls[0] = 41; // a non-telnet block is stored unchanged
    // Offset 17 lies inside the four address bytes, so the comparison below would fail if they
    // were cleared here.
    p.transport_controls[17] = 0x99;
    const auto image = profile_file_image(p);
    // bold_colour starts at 839, so 0x00123456 is stored as 56 34 12 00 and its last byte is at
    // 842.
    EXPECT_EQ(image[839], 0x56);
    EXPECT_EQ(image[842], 0x00);
    const auto back = profile_from_file_image(image);
    ASSERT_TRUE(back.has_value());
    // Comparing raw memory is valid because the record has no padding bytes that could differ.
    EXPECT_EQ(std::memcmp(&*back, &p, kProfileSize), 0);
    EXPECT_EQ(back->lines.get(), 30);
    EXPECT_EQ(field_text(back->host_name), "host.example");
}

TEST(ProfileImage, StoresTheTelnetTerminalTypeAddressAsZero) {
    SessionProfile p = default_profile();
    auto& c = p.transport_controls;
    c[0] = 41;
    // Copies six letters without a NUL; the terminator is the zero that the defaults left at c[8].
    std::memcpy(&c[2], "Telnet", 6);
    c[10] = 52;
    for (int i = 16; i < 20; ++i) c[i] = 0xAB;
    c[22] = 1;
    const auto image = profile_file_image(p);
    // The controls block starts at 1861 in the image, so the cleared address is at 1877 to 1880.
    for (int i = 16; i < 20; ++i) EXPECT_EQ(image[1861 + i], 0) << i;
    // Byte 22 lies behind the address and shows that the rest of the block is kept.
    EXPECT_EQ(image[1861 + 22], 1);
    EXPECT_EQ(c[16], 0xAB) << "the record in memory keeps its address";
}

TEST(ProfileImage, RefusesWrongSizesAndSignatures) {
    auto image = profile_file_image(default_profile());
    // One byte short and one byte long are both refused, since the size must match exactly.
    EXPECT_FALSE(profile_from_file_image(std::span(image).first(2999)).has_value());
    std::vector<std::uint8_t> longer(image.begin(), image.end());
    longer.push_back(0);
    EXPECT_FALSE(profile_from_file_image(longer).has_value());
    // The size is right again here, so the signature alone causes the refusal.
    image[0] = 'V';
    image[1] = 'Q';
    EXPECT_FALSE(profile_from_file_image(image).has_value());
}

TEST(ProfileText, FieldsKeepTheirNul) {
    SessionProfile p = default_profile();
    // The field has 32 bytes: 31 letters are kept and index 31 holds the NUL.
    set_field_text(p.session_name, std::string(40, 's'));
    EXPECT_EQ(field_text(p.session_name), std::string(31, 's'));
    EXPECT_EQ(p.session_name[31], '\0');
}

// GoogleTest builds a new fixture for each test, so edits do not carry over. copies holds
// references, which is why changes made through it can be read in working.
class ProfileSetters : public ::testing::Test {
  protected:
    SessionProfile working = default_profile();
    SessionProfile current = default_profile();
    ProfileCopies copies{working, current};
};

TEST_F(ProfileSetters, CharsetRangeAndAnswer) {
    // Differs from the working profile's 0, so an answer of 17 can only come from the current one.
    current.national_charset = 16;
    EXPECT_EQ(ProfileSetCharset(copies, 0), 17);
    // 17 is the highest request, so 18 is echoed and stores nothing.
    EXPECT_EQ(ProfileSetCharset(copies, 18), 18);
    EXPECT_EQ(ProfileSetCharset(copies, -1), -1);
    EXPECT_EQ(working.national_charset, 0) << "nothing changed by a query or a bad n";
    EXPECT_EQ(ProfileSetCharset(copies, 1), 17);
    EXPECT_EQ(working.national_charset, 0);
    // The upper end of the range: request 17 stores 16, as request 1 stored 0 above.
    EXPECT_EQ(ProfileSetCharset(copies, 17), 17);
    EXPECT_EQ(working.national_charset, 16);
    current.national_charset = 40;
    EXPECT_EQ(ProfileSetCharset(copies, 0), 40) << "a raw value outside 0..16 is given as is";
}

// One row per switch: the setter under test and the mode_word1 bit it must change, written as a
// literal in the table so that it does not depend on the named constants.
struct SwitchCase {
    const char* name;
    std::int32_t (*setter)(ProfileCopies, std::int32_t);
    std::uint16_t bit;
};

class ModeSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModeSwitches, ChangeTheWorkingProfileAndReportTheCurrentOne) {
    const auto& c = GetParam();
    SessionProfile working = default_profile();
    SessionProfile current = default_profile();
    working.mode_word1 = 0;
    current.mode_word1 = 0;
    ProfileCopies copies{working, current};

    // The working bit gets set, yet the answer is 2 because current still has it clear.
    EXPECT_EQ(c.setter(copies, 1), 2) << "the state in force before the change";
    EXPECT_EQ(working.mode_word1 & c.bit, c.bit);
    current.mode_word1 = c.bit;
    EXPECT_EQ(c.setter(copies, 0), 1);
    // Clearing the working bit still answers 1, as current was given the bit above.
    EXPECT_EQ(c.setter(copies, 2), 1);
    EXPECT_EQ(working.mode_word1 & c.bit, 0);
    for (const std::int32_t bad : {3, -1, 99}) {
        // 0x7777 contains all three tested bits, so a bad number that wrongly cleared one would
        // change the word.
        working.mode_word1 = 0x7777;
        EXPECT_EQ(c.setter(copies, bad), bad);
        EXPECT_EQ(working.mode_word1.get(), 0x7777);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeSwitches,
                         ::testing::Values(SwitchCase{"CursorStyle", ProfileSetCursorStyle, 0x2000},
                                           SwitchCase{"AutoMargin", ProfileSetAutoMargin, 0x0040},
                                           SwitchCase{"CursorKeys", ProfileSetCursorKeys, 0x0001}),
                         [](const auto& info) { return std::string(info.param.name); });

// 100 is not an accepted width: the working profile keeps its default 80 and the answer is
// current's 132.
TEST_F(ProfileSetters, ColumnsAcceptOnly80And132) {
    current.columns = 132;
    EXPECT_EQ(ProfileSetColumns(copies, 100), 132);
    EXPECT_EQ(working.columns.get(), 80);
    EXPECT_EQ(ProfileSetColumns(copies, 132), 132);
    EXPECT_EQ(working.columns.get(), 132);
}

// One row per request: the working word before and after, the current word, and the answer
// expected from it.
struct TelnetCase {
    std::int32_t n;
    std::uint16_t working_before;
    std::uint16_t working_after;
    std::uint16_t current;
    std::int32_t result;
};

class TelnetModes : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetModes, SetBothBitsTogether) {
    const auto& c = GetParam();
    SessionProfile working = default_profile();
    SessionProfile current = default_profile();
    working.telnet_word = c.working_before;
    current.telnet_word = c.current;
    EXPECT_EQ(ProfileSetTelnetMode({working, current}, c.n), c.result);
    EXPECT_EQ(working.telnet_word.get(), c.working_after);
}

// The words carry bits outside the pair to show that they survive: request 1 turns 0x0001 into
// 0x0601, and request 3 turns 0x0611 into 0x0011. A current word of 0x0400 answers 3, and requests
// 4 and -2 are echoed.
INSTANTIATE_TEST_SUITE_P(Cases, TelnetModes,
                         ::testing::Values(TelnetCase{1, 0x0001, 0x0601, 0x0000, 3},
                                           TelnetCase{2, 0x0600, 0x0200, 0x0600, 1},
                                           TelnetCase{3, 0x0611, 0x0011, 0x0200, 2},
                                           TelnetCase{0, 0x0000, 0x0000, 0x0400, 3},
                                           TelnetCase{4, 0x0600, 0x0600, 0x0600, 4},
                                           TelnetCase{-2, 0x0000, 0x0000, 0x0000, -2}));

TEST_F(ProfileSetters, LogonScriptOnlyForAFileThatExists) {
    // The lambda must not capture anything, because only then does it convert to the plain
    // function pointer FileExistsTest.
    auto exists = [](std::string_view path) { return path == "logon.scr"; };
    set_field_text(working.logon_script, "old.scr");
    EXPECT_EQ(ProfileSetLogonScript(copies, "missing.scr", exists), -1);
    EXPECT_EQ(field_text(working.logon_script), "old.scr");
    // 100 characters fill the field and leave no room for the NUL. The test function accepts every
    // path here, so the length alone causes the refusal.
    EXPECT_EQ(
        ProfileSetLogonScript(copies, std::string(100, 'p'), [](std::string_view) { return true; }),
        -1)
        << "a path the field cannot hold whole is refused";
    EXPECT_EQ(field_text(working.logon_script), "old.scr");
    EXPECT_EQ(ProfileSetLogonScript(copies, "logon.scr", exists), 0);
    EXPECT_EQ(field_text(working.logon_script), "logon.scr");
    EXPECT_EQ(ProfileSetSessionName(copies, "Main"), 0);
    EXPECT_EQ(field_text(working.session_name), "Main");
    EXPECT_EQ(field_text(current.session_name), "");
}

TEST(HelpContexts, TableAndRanges) {
    // Pairs of command and expected help context. 1001 and 1019 share a context while their
    // neighbours 1000 and 1020 give 0, which pins both ends of that range.
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {110, 640},    {118, 0},   {140, 662}, {147, 58400}, {153, 58400},
        {154, 0},      {696, 616}, {619, 616}, {1000, 0},    {1001, 58373},
        {1019, 58373}, {1020, 0},  {924, 637}, {0, 0},       {0xFFFF, 0},
    };
    for (const auto& [command, context] : cases)
        EXPECT_EQ(HelpContextForCommand(command), context) << command;
}

TEST(CaretNotation, EncodesAndDecodesControlBytes) {
    const std::uint8_t raw[] = {13, 10, '^', 'A'};
    // A control byte becomes a caret and the character 64 above it: 13 gives ^M and 10 gives ^J. A
    // real caret is doubled so that it can be told from such a pair.
    EXPECT_EQ(CaretEncode(raw), "^M^J^^A");
    EXPECT_EQ(CaretDecode("^M^J^^A", 31), "\r\n^A");
    // A caret that starts no known pair stays as text, and so does one at the very end, as in abc^
    // below.
    EXPECT_EQ(CaretDecode("^1", 31), "^1");
    EXPECT_EQ(CaretDecode("^a^A", 31), "\x01\x01");
    EXPECT_EQ(CaretDecode("abc^", 31), "abc^");
    EXPECT_EQ(CaretEncode({}), "");
    const std::uint8_t escape[] = {27, '[', 'c'};
    EXPECT_EQ(CaretEncode(escape), "^[[c");
    EXPECT_EQ(CaretDecode("^[[c", 31), "\x1b[c") << "what the encoder writes reads back";
    // The second argument limits the decoded length, so 40 letters are cut to 31.
    EXPECT_EQ(CaretDecode(std::string(40, 'z'), 31), std::string(31, 'z'));
}

TEST(ProfileModeWords, EngineChangesLandInTheCurrentProfile) {
    SessionProfile current = default_profile();
    ProfileModeWordStore store(current);
    ScreenModel screen;
    screen.load_mode_words(mode_words_of(current));
    screen.set_mode_word_store(&store);
    screen.change_mode_bits(ModeWord::first, kMode1KeypadApplication, true);
    screen.change_mode_bits(ModeWord::third, 0x0010, false);
    const auto image = profile_file_image(current);
    // Setting 0x0400 turns the default 0x8040 into 0x8440, and clearing 0x0010 turns 0x0017 into
    // 0x0007. The second word was not changed and keeps its default.
    EXPECT_EQ(image[592] | image[593] << 8, 0x8440);
    EXPECT_EQ(image[596] | image[597] << 8, 0x0007);
    EXPECT_EQ(current.mode_word2.get(), 0x1001);
}

} // namespace
} // namespace trmvue32
