// The table files: the shipped contents, where each table lies, and the table service's reads
// through the KVT_CFG list, its fall-back directory and its cache.
#include "charset_state.h"
#include "charset_tables.h"
#include "national_tables.h"
#include "table_indexes.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace trmvue32 {
namespace {

std::string shipped(const char* name) {
    return kvt::testing::read_file(std::string(TRMVUE32_CHARMAP_DIR) + "/" + name);
}

TEST(TableIndexes, CodePagesAndNationalSets) {
    EXPECT_EQ(CodePageIndex(850), 1);
    EXPECT_EQ(CodePageIndex(865), 4);
    EXPECT_EQ(CodePageIndex(999), 5);
    EXPECT_EQ(CodePageIndex(437), 0);
    const int pc[] = {0, 1, 4, 5, 8, 3, 6, 2, 7, 11, 11, 10, 8, 4, 9, 0, 12};
    for (int set = 0; set <= 16; ++set) EXPECT_EQ(PcToHostSetIndex(set), pc[set]) << set;
    EXPECT_EQ(PcToHostSetIndex(17), 0);
    EXPECT_EQ(PcToHostSetIndex(-1), 0);
    // The host-to-PC table of each national set, as the engine chooses it.
    const int host[] = {-1, 3, 6, 7, 10, 5, 8, 4, 9, 13, 13, 12, 10, 6, 11, -1, -1};
    for (int set = 0; set <= 16; ++set) EXPECT_EQ(national_set_table(set), host[set]) << set;
}

// Each national set shows its own characters for the host's replaced codes, and its keys send
// those codes back: host-to-PC then PC-to-host is the identity on the codes a set replaces.
TEST(ShippedTables, NationalSetsRoundTrip) {
    struct Case {
        int national_set;
        unsigned char host;
        unsigned char pc;
    };
    const Case cases[] = {
        {1, '#', 0xA3},  // British pound
        {6, '[', 0xC4},  // German A umlaut
        {6, '~', 0xDF},  // German sharp s
        {5, ']', 0xC5},  // Finnish A ring
        {13, '@', 0xE0}, // French a grave
        {3, '^', 0xEE},  // French Canadian i circumflex
        {4, '\\', 0xD8}, // Danish O slash
        {14, '|', 0xF1}, // Spanish n tilde
        {8, '~', 0xEC},  // Italian i grave
        {11, '@', 0xC9}, // Swedish E acute
        {9, '_', 0xE8},  // Swiss e grave
        {7, '|', 0x83},  // Dutch florin
    };
    for (const Case& c : cases) {
        const HostToPcBytes host = WindowsHostToPcTable(national_set_table(c.national_set));
        const PcToHostBytes pc = WindowsPcToHostTable(PcToHostSetIndex(c.national_set));
        EXPECT_EQ(host[c.host], c.pc) << c.national_set;
        EXPECT_EQ(pc[c.pc], c.host) << c.national_set;
        EXPECT_EQ(host['A'], 'A') << c.national_set; // letters are never replaced
    }
}

TEST(ShippedTables, SpecialGraphicsAndSupplementalSets) {
    const HostToPcBytes graphics = WindowsHostToPcTable(2);
    EXPECT_EQ(graphics['j'], 141); // lower-right corner
    EXPECT_EQ(graphics['q'], 148); // horizontal line, scan line 5
    EXPECT_EQ(graphics['x'], 155); // vertical bar
    EXPECT_EQ(graphics['_'], ' ');
    EXPECT_EQ(graphics['`'], 0x81); // the diamond: the cell code the view draws as one
    for (int c = 0; c < 128; ++c)
        EXPECT_TRUE((c >= 'j' && c <= 'x') || graphics[c] < 141 || graphics[c] > 155) << c;
    EXPECT_EQ(graphics['f'], 0xB0);
    EXPECT_EQ(graphics['A'], 'A');
    const HostToPcBytes supplemental = WindowsHostToPcTable(1);
    EXPECT_EQ(supplemental[0x41], 0xC1); // A acute, as in Latin-1
    EXPECT_EQ(supplemental[0x57], 0x8C); // the OE ligature where Latin-1 has the multiply sign
    EXPECT_EQ(WindowsHostToPcTable(14)[0x57], 0xD7);
    EXPECT_EQ(WindowsPcToHostTable(0)[0x8C], 0xD7);
    EXPECT_EQ(WindowsPcToHostTable(12)[0x8C], 0x8C);
    EXPECT_EQ(WindowsHostToPcTable(0)['['], '[');
}

TEST(ShippedTables, FilesHoldTheTablesWhereTheTerminalReadsThem) {
    const std::string host = shipped("HOSTTOPC.MAP");
    const std::string pc = shipped("PCTOHOST.MAP");
    ASSERT_EQ(host.size(), 6u * 15 * 128);
    ASSERT_EQ(pc.size(), 6u * 13 * 256);
    // Host-to-PC table 3 (British) at (5 x 15 + 3) x 128 = 9984.
    EXPECT_EQ(static_cast<unsigned char>(host[9984 + '#']), 0xA3);
    // National set 4 (Danish) reads PC-to-host table 8 at (5 x 13 + 8) x 256 = 18688.
    EXPECT_EQ(static_cast<unsigned char>(pc[18688 + 0xD8]), '\\');
}

// The OEM families hold the same sets in their code pages; the expected bytes are read off the
// published charts of code pages 437, 850 and 865, not from the conversion that made them.
TEST(ShippedTables, OemFamiliesHoldTheirCodePagesCharacters) {
    const std::string host = shipped("HOSTTOPC.MAP");
    ASSERT_EQ(host.size(), 6u * 15 * 128);
    auto at = [&](int family, int table, int code) {
        return static_cast<unsigned char>(host[std::size_t((family * 15 + table) * 128 + code)]);
    };
    struct Expected {
        int family, table, code;
        unsigned char oem;
    };
    for (const Expected& e : {
             Expected{0, 14, 0x60, 0x85}, // Latin-1 upper half: a grave in 437
             Expected{0, 1, 0x7C, 0x81},  // u diaeresis in the supplemental set
             Expected{1, 14, 0x41, 0xB5}, // A acute, which 850 has and 437 lacks
             Expected{0, 14, 0x41, '?'},  // ... and 437 shows as a question mark
             Expected{0, 2, 'q', 0xC4},   // horizontal line
             Expected{1, 2, 'l', 0xDA},   // upper-left corner
             Expected{4, 2, 'x', 0xB3},   // vertical bar
             Expected{0, 2, '`', 0x04},   // the diamond
             Expected{0, 2, 'f', 0xF8},   // degree sign
             Expected{0, 3, '#', 0x9C},   // British pound
             Expected{4, 10, '[', 0x92},  // Danish AE ligature in 865
             Expected{0, 0, 'A', 'A'},
         })
        EXPECT_EQ(at(e.family, e.table, e.code), e.oem)
            << e.family << " " << e.table << " " << e.code;
    // No family ships ASCII where an upper-half set belongs.
    for (int family = 0; family < 6; ++family)
        for (int table : {1, 14}) EXPECT_NE(at(family, table, 0x60), 0x60) << family;
}

class TableServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root("c/CFG"));
        std::filesystem::create_directories(root("c/KEYS"));
    }
    static std::string root(const std::string& relative) {
        return kvt::testing::root_dir() + "/" + relative;
    }
    static void use_config_list() {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
    }
    // A table file whose every byte is the number of its table.
    static std::string numbered(int tables, int bytes) {
        std::string out;
        for (int t = 0; t < tables; ++t) out += std::string(std::size_t(bytes), char(t));
        return out;
    }
    CharsetTables tables;
};

TEST_F(TableServiceTest, ReadsEachTableFromItsOffset) {
    use_config_list();
    kvt::testing::write_root_file("c/CFG/PCTOHOST.MAP", numbered(78, 256));
    kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", numbered(90, 128));
    EXPECT_EQ(tables.LoadPcToHostTable(4), 1);
    EXPECT_EQ(tables.pc_to_host(0), 5 * 13 + 8);
    EXPECT_EQ(tables.pc_to_host(255), 5 * 13 + 8);
    const std::uint8_t* british = tables.GetHostToPcTable(3);
    ASSERT_NE(british, nullptr);
    EXPECT_EQ(british[0], 5 * 15 + 3);
    EXPECT_EQ(british[127], 5 * 15 + 3);
    EXPECT_EQ(tables.GetHostToPcTable(15), nullptr);
    EXPECT_TRUE(tables.host_to_pc_table(-1).empty());
}

TEST_F(TableServiceTest, SecondRequestUsesTheCachedTable) {
    use_config_list();
    kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", numbered(90, 128));
    const std::uint8_t* first = tables.GetHostToPcTable(2);
    kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", std::string(90 * 128, 'z'));
    const std::uint8_t* second = tables.GetHostToPcTable(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second[0], 5 * 15 + 2);
    tables.FreeHostToPcTables();
    EXPECT_EQ(tables.GetHostToPcTable(2)[0], 'z');
}

TEST_F(TableServiceTest, ShortFileLeavesTheRestOfTheTable) {
    use_config_list();
    kvt::testing::write_root_file("c/CFG/PCTOHOST.MAP", numbered(78, 256));
    ASSERT_EQ(tables.LoadPcToHostTable(4), 1);
    // Table 65 (set 0) is only 10 bytes long now.
    kvt::testing::write_root_file("c/CFG/PCTOHOST.MAP", std::string(65 * 256 + 10, 'q'));
    ASSERT_EQ(tables.LoadPcToHostTable(0), 1);
    EXPECT_EQ(tables.pc_to_host(9), 'q');
    EXPECT_EQ(tables.pc_to_host(10), 5 * 13 + 8);
}

TEST_F(TableServiceTest, WithoutAConfigFileTheKeyMapDirectoryIsUsedAndTheFileCreated) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\n");
    EXPECT_EQ(tables.LoadPcToHostTable(1), 0);
    EXPECT_EQ(tables.GetHostToPcTable(0), nullptr);
    tables.set_key_file_directory("C:\\KEYS\\");
    EXPECT_EQ(tables.LoadPcToHostTable(1), 1);
    EXPECT_TRUE(std::filesystem::exists(root("c/KEYS/PCTOHOST.MAP")));
    EXPECT_EQ(std::filesystem::file_size(root("c/KEYS/PCTOHOST.MAP")), 0u);
    // An empty file leaves the table that sends every byte unchanged.
    EXPECT_EQ(tables.pc_to_host('a'), 'a');
    EXPECT_EQ(tables.pc_to_host(0xC4), 0xC4);
    kvt::testing::write_root_file("c/KEYS/HOSTTOPC.MAP", numbered(90, 128));
    ASSERT_NE(tables.GetHostToPcTable(7), nullptr);
    EXPECT_EQ(tables.GetHostToPcTable(7)[5], 5 * 15 + 7);
}

TEST_F(TableServiceTest, ShippedFilesGiveTheNationalCharacters) {
    use_config_list();
    kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", shipped("HOSTTOPC.MAP"));
    kvt::testing::write_root_file("c/CFG/PCTOHOST.MAP", shipped("PCTOHOST.MAP"));
    ASSERT_EQ(tables.LoadPcToHostTable(6), 1);
    EXPECT_EQ(tables.pc_to_host(0xC4), '[');
    EXPECT_EQ(tables.GetHostToPcTable(8)['['], 0xC4);
}

} // namespace
} // namespace trmvue32
