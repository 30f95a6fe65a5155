// A settings file that is no text (random bytes, a program, an image) holds no settings: its
// reads give their defaults and a write fails with ERROR_INVALID_DATA, leaving every byte as it
// was. Real settings files with odd bytes in them (another code page's accents, a stray control
// character, a DOS end-of-file mark, key strings with escapes) are still read and written.
#include "code_page.h"
#include "profile_store.h"
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using kvt::testing::read_file;
using kvt::testing::root_dir;
using kvt::testing::write_root_file;

std::string windows_file(const std::string& name) {
    return root_dir() + "/c/WINDOWS/" + name;
}

// The same bytes every run: what the fault was seen with, a settings file overwritten by data.
std::string random_bytes(size_t size, bool without_nul) {
    std::mt19937 generator(55);
    std::uniform_int_distribution<int> byte(without_nul ? 1 : 0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(byte(generator));
    return bytes;
}

struct NotTextCase {
    const char* label;
    std::string bytes;
};

class NotText : public ::testing::TestWithParam<NotTextCase> {};

TEST_P(NotText, ReadsGiveTheDefaultAndAWriteLeavesTheFileAsItWas) {
    const std::string& bytes = GetParam().bytes;
    write_root_file("c/WINDOWS/KVTPRO.INI", bytes);
    char value[64] = "unchanged";
    EXPECT_EQ(GetPrivateProfileStringA("LPD Print Server", "Port", "515", value, sizeof value,
                                       "KVTPRO.INI"),
              3u);
    EXPECT_STREQ(value, "515");
    EXPECT_EQ(GetPrivateProfileIntA("LPD Print Server", "Port", 515, "KVTPRO.INI"), 515u);
    char sections[64] = "xx";
    EXPECT_EQ(GetPrivateProfileSectionNamesA(sections, sizeof sections, "KVTPRO.INI"), 0u);

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("LPD Print Server", "Port", "5515", "KVTPRO.INI"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionA("LPD Print Server", "Port=5515\0", "KVTPRO.INI"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(read_file(windows_file("KVTPRO.INI")), bytes) << "the file was rewritten";
    EXPECT_FALSE(std::filesystem::exists(windows_file("KVTPRO.INI.~new")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotText,
    ::testing::Values(NotTextCase{"random_bytes", random_bytes(4096, false)},
                      NotTextCase{"random_bytes_without_nul", random_bytes(4096, true)},
                      NotTextCase{"short_random_bytes_without_nul", random_bytes(24, true)},
                      NotTextCase{"one_nul_in_settings", std::string("[A]\r\nK=v\0w\r\n", 12)},
                      NotTextCase{"program_header", std::string("\x7f"
                                                                "ELF\x02\x01\x01\0\0\0",
                                                                10) +
                                                        random_bytes(600, false)}),
    [](const auto& info) { return std::string(info.param.label); });

struct OddTextCase {
    const char* label;
    std::string text;
};

class OddText : public ::testing::TestWithParam<OddTextCase> {};

TEST_P(OddText, IsReadAndWrittenAsSettings) {
    const std::string& text = GetParam().text;
    write_root_file("c/WINDOWS/ODD.INI", text);
    char value[64] = {};
    EXPECT_EQ(GetPrivateProfileStringA("Odd", "Key", "", value, sizeof value, "ODD.INI"), 5u);
    EXPECT_STREQ(value, "found");
    ASSERT_TRUE(WritePrivateProfileStringA("Odd", "Added", "yes", "ODD.INI"));
    const std::string after = read_file(windows_file("ODD.INI"));
    EXPECT_NE(after.find("Added=yes"), std::string::npos) << after;
    // What the write did not touch is as it was.
    EXPECT_NE(after.find(text.substr(text.find("Other"))), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddText,
    ::testing::Values(
        OddTextCase{"latin1_accents_in_utf8", "[Odd]\r\nKey=found\r\nOther=Caf\xe9 M\xfcller\r\n"},
        OddTextCase{"utf8_accents", "[Odd]\r\nKey=found\r\nOther=Caf\xc3\xa9\r\n"},
        OddTextCase{"byte_order_mark", "\xef\xbb\xbf[Top]\r\n[Odd]\r\nKey=found\r\nOther=1\r\n"},
        OddTextCase{"dos_end_of_file_mark", "[Odd]\r\nKey=found\r\nOther=1\r\n\x1a"},
        OddTextCase{"escape_in_a_key_string", "[Odd]\r\nKey=found\r\nOther=\x1b[11~\r\n"},
        OddTextCase{"a_stray_control_character", "[Odd]\r\nKey=found\r\nOther=a\x01z\r\n"},
        OddTextCase{"form_feed_and_tabs", "[Odd]\r\n\tKey=found\r\n\f\r\nOther=\t1\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Under a single-byte code page every byte from 0x80 up is a character; data is still told
// from text by its control characters.
TEST(NotTextUnderCodePage1252, RandomBytesWithoutNulAreNoText) {
    EXPECT_FALSE(kvt::is_settings_text(random_bytes(4096, true), kvt::code_page_1252));
    EXPECT_TRUE(kvt::is_settings_text("[Odd]\r\nKey=Caf\xe9\r\n", kvt::code_page_1252));
}

} // namespace
