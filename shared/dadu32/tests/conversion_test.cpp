// The shipped code-set library as the programs bind it: its code sets and records, every byte of
// each single-byte host code set against iconv's own tables in both directions, the round trips,
// UTF-8 sequences split across calls, and the per-byte answers the terminal's receive path and
// talk's typing act on.
#include "code_set_binding.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using netutil::CodeSetBinding;
using netutil::CodeSetContext;

constexpr int kWindows = 1;

struct HostSet {
    int id;
    const char* name;
    const char* iconv_name;
};
constexpr HostSet kSingleByteHosts[] = {
    {2, "ISO 8859-1 (Latin 1)", "ISO-8859-1"}, {3, "ISO 8859-15 (Latin 9)", "ISO-8859-15"},
    {4, "PC 437 (United States)", "CP437"},    {5, "PC 850 (Multilingual)", "CP850"},
    {6, "EBCDIC 037 (US/Canada)", "IBM037"},   {7, "EBCDIC 500 (International)", "IBM500"},
};

// What iconv itself makes of one byte, or nullopt where it fails.
std::optional<std::string> iconv_bytes(const char* from, const char* to, std::string in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    char out[16];
    char* in_ptr = in.data();
    char* out_ptr = out;
    size_t in_left = in.size(), out_left = sizeof out;
    const size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == size_t(-1) || in_left) return std::nullopt;
    return std::string(out, sizeof out - out_left);
}

class CodeSetLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(binding_.load("DADU32.DLL", 1));
        ASSERT_TRUE(binding_.converting());
    }
    const netutil::CodeSetEntries& e() const { return binding_.entries(); }
    void aim(int host) { binding_.select_host_code_set(host); }
    std::string from_host(const std::string& bytes) { return binding_.from_host(bytes); }
    std::string to_host(const std::string& bytes) { return binding_.to_host(bytes); }
    // One byte through CCSSConvert of the host-to-local context: its answer and the output.
    std::pair<int, std::string> receive(unsigned char byte) {
        CodeSetContext* c = binding_.incoming();
        const int result = e().CCSSConvert(c, byte);
        std::string out;
        if (result == 1 || result == 4)
            out.assign(reinterpret_cast<const char*>(c->output), size_t(c->output_count));
        return {result, out};
    }
    CodeSetBinding binding_;
};

TEST_F(CodeSetLibrary, OffersItsCodeSetsAsConsecutiveRecordsWithNoConversionFirst) {
    EXPECT_EQ(binding_.code_set_count(), 9);
    EXPECT_EQ(binding_.windows_code_set(), kWindows);
    EXPECT_EQ(binding_.name_of(0), "No conversion");
    EXPECT_EQ(binding_.name_of(kWindows), "Windows Latin 1 (1252)");
    EXPECT_EQ(binding_.name_of(8), "UTF-8");
    EXPECT_EQ(e().CCSSGetNameOfCodeSet(9), nullptr);
    const netutil::CodeSetRecord* first = e().CCSSGetCodeSetTable(0);
    for (const HostSet& host : kSingleByteHosts) {
        EXPECT_EQ(binding_.name_of(host.id), host.name);
        const netutil::CodeSetRecord& record = binding_.record_of(host.id);
        EXPECT_EQ(&record, first + host.id) << "the records lie one after the other";
        EXPECT_EQ(record.record_size, 28);
        EXPECT_STREQ(record.name, host.name);
        EXPECT_NE(record.converts, 0);
        EXPECT_EQ(record.double_byte, 0);
    }
    EXPECT_EQ(e().CCSSGetDOSCodeSet(), 4);
}

// Every byte of every single-byte host set reaches Windows Latin 1 as iconv converts it (through
// Unicode); a character Windows Latin 1 lacks arrives as '?', a C1 control as its own value.
// Back towards the host each character Windows Latin 1 holds comes home; a Windows character
// the host lacks goes as the host's own '?'.
TEST_F(CodeSetLibrary, EveryHostByteConvertsAsIconvsTablesSayBothWays) {
    for (const HostSet& host : kSingleByteHosts) {
        SCOPED_TRACE(host.iconv_name);
        aim(host.id);
        std::string all;
        for (int byte = 0; byte < 256; ++byte) all += char(byte);
        const std::string local = from_host(all);
        ASSERT_EQ(local.size(), 256u);
        const std::string question = *iconv_bytes("ASCII", host.iconv_name, "?");
        for (int byte = 0; byte < 256; ++byte) {
            const auto unicode =
                iconv_bytes(host.iconv_name, "UTF-32LE", std::string(1, char(byte)));
            ASSERT_TRUE(unicode) << byte;
            const auto code = char32_t(static_cast<unsigned char>((*unicode)[0]) |
                                       static_cast<unsigned char>((*unicode)[1]) << 8);
            const auto windows = iconv_bytes(host.iconv_name, "CP1252", std::string(1, char(byte)));
            const std::string expected = windows.value_or(
                code >= 0x80 && code < 0xA0 ? std::string(1, char(code)) : std::string("?"));
            EXPECT_EQ(local.substr(size_t(byte), 1), expected) << "host byte " << byte;
            // The way back: a character that Windows Latin 1 holds comes home unchanged.
            if (windows) {
                EXPECT_EQ(to_host(expected), std::string(1, char(byte))) << "host byte " << byte;
            }
        }
        // A Windows character the host lacks goes as the host's '?'.
        const bool has_euro = iconv_bytes("CP1252", host.iconv_name, "\x80").has_value();
        EXPECT_EQ(to_host("\x80"),
                  has_euro ? *iconv_bytes("CP1252", host.iconv_name, "\x80") : question);
    }
}

// Known characters, so that the table above is not only the library's reading of iconv.
TEST_F(CodeSetLibrary, KnownCharactersOfEachHostSet) {
    struct Case {
        int host;
        std::string host_bytes;
        std::string windows_bytes;
    };
    const Case cases[] = {
        {2, "caf\xE9", "caf\xE9"},
        {3, "\xA4 5", "\x80 5"},       // the euro sign
        {4, "\x82t\x82", "\xE9t\xE9"}, // PC 437's é
        {5, "\x9D", "\xD8"},           // PC 850's Ø
        {6, "\xC8\x85\x93\x93\x96\x40\x51", "Hello \xE9"},
        {6, "\x4A\x5A\x25", "\xA2!\n"}, // 037's cent and exclamation, and its line feed
        {7, "\x4A\x5A", "[]"},          // where 500 differs from 037
        {8, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        aim(c.host);
        EXPECT_EQ(from_host(c.host_bytes), c.windows_bytes);
        EXPECT_EQ(to_host(c.windows_bytes), c.host_bytes);
    }
    aim(8);
    EXPECT_EQ(to_host("\xFF"), "\xC3\xBF");
    EXPECT_EQ(from_host("\xE4\xB8\x80"), "?") << "a character Windows Latin 1 lacks";
    EXPECT_EQ(from_host("a\xC3"
                        "b"),
              "a?b")
        << "a sequence broken off";
}

// No conversion, and the Windows code set itself, leave a block as it is (answer 2).
TEST_F(CodeSetLibrary, NoConversionLeavesBlocksAsTheyAre) {
    for (int code_set : {0, kWindows}) {
        aim(code_set);
        char out[8] = "";
        EXPECT_EQ(e().CCSSConvertBlock(binding_.incoming(), "\xE9x", out, 2), 2);
        EXPECT_EQ(e().CCSSConvert(binding_.incoming(), 0xE9), 3);
        EXPECT_EQ(e().CCSSHowManyTimesInWorstCase(binding_.incoming()), 1);
    }
}

// The receive path's answers: a UTF-8 lead byte is held (0) until its character is whole (1,
// shown as it is); an EBCDIC host's ESC, letters and line end go back through the parser (4); a
// Latin-1 host's ASCII and C1 controls stand unchanged (3).
TEST_F(CodeSetLibrary, ReceivedBytesAreHeldShownOrParsedAgain) {
    aim(8);
    EXPECT_EQ(receive(0xC3).first, 0);
    EXPECT_EQ(receive(0xA9), std::make_pair(1, std::string("\xE9")));
    EXPECT_EQ(receive('A').first, 4);
    aim(6);
    EXPECT_EQ(receive(0x27), std::make_pair(4, std::string("\x1B")));
    EXPECT_EQ(receive(0xC1), std::make_pair(4, std::string("A")));
    EXPECT_EQ(receive(0x25), std::make_pair(4, std::string("\n")));
    EXPECT_EQ(receive(0x51), std::make_pair(1, std::string("\xE9")));
    aim(2);
    EXPECT_EQ(receive('A').first, 3);
    EXPECT_EQ(receive(0x9B).first, 3);
    EXPECT_EQ(receive(0xE9).first, 3);
    // Typed towards an EBCDIC host, a byte's conversion is there to send (1).
    aim(6);
    EXPECT_EQ(binding_.byte_to_host('a'), "\x81");
    EXPECT_EQ(binding_.byte_to_host('\n'), "\x25");
}

// Blocks cut inside a UTF-8 sequence join up in the next block; the worst case sizes a buffer.
TEST_F(CodeSetLibrary, SequencesSplitAcrossBlocksJoinUp) {
    aim(8);
    EXPECT_EQ(from_host("ab\xE2"), "ab");
    EXPECT_EQ(from_host("\x82"), "");
    EXPECT_EQ(from_host("\xAC!"), "\x80!");
    EXPECT_EQ(e().CCSSHowManyTimesInWorstCase(binding_.outgoing()), 3);
    EXPECT_EQ(e().CCSSIsTruncatable(binding_.incoming(), "ab\xE2\x82", 4), 0);
    EXPECT_EQ(e().CCSSIsTruncatable(binding_.incoming(), "ab\xE2\x82\xAC", 5), 1);
    char text[64] = "";
    EXPECT_EQ(e().CCSSConvertStr(binding_.outgoing(), "\xE9t\xE9", text), 1);
    EXPECT_STREQ(text, "\xC3\xA9t\xC3\xA9");
}

// The remote shell's module converts to and from the OEM code set its window draws.
TEST(RemoteShellCodeSetLibrary, ConvertsToTheOemCodeSet) {
    CodeSetBinding binding;
    ASSERT_TRUE(binding.load("KXCCSS.DLL", 1));
    EXPECT_EQ(binding.name_of(binding.windows_code_set()), "PC 437 (United States)");
    binding.select_host_code_set(2);
    EXPECT_EQ(binding.from_host("caf\xE9"), "caf\x82");
    EXPECT_EQ(binding.to_host("\x82"), "\xE9");
    binding.select_host_code_set(6);
    EXPECT_EQ(binding.from_host("\xC8\x89\x51"), "Hi\x82");
}

// Every context made is gone once released: a second load starts afresh.
TEST(CodeSetLibraryLifetime, ContextsAreDestroyedAndALoadStartsAfresh) {
    for (int round = 0; round < 2; ++round) {
        CodeSetBinding binding;
        ASSERT_TRUE(binding.load("DADU32.DLL", 0));
        binding.select_host_code_set(6);
        EXPECT_EQ(binding.to_host("A"), "\xC1");
        binding.unload();
        EXPECT_FALSE(binding.loaded());
    }
}

} // namespace
