// Keyboard and keypad map files written and read back, damaged files, default names and the
// generated default maps.
#include "key_map_model.h"
#include "map_file_format.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kbdlay32;

namespace {

// Bytes are returned unsigned, so that values from 0x80 up compare as written in the tests.
std::vector<uint8_t> file_bytes(const std::string& linux_path) {
    const std::string text = kvt::testing::read_file(linux_path);
    return {text.begin(), text.end()};
}

void put_bytes(const std::string& linux_path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(linux_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The same file has two names here: the mapper opens it by the DOS path in the record, and the
// tests inspect or damage it through linux_path. The placeholder file is written only to make the
// directory exist.
struct MapFileFixture : ::testing::Test {
    KEYNAMETABLE names{};
    KEYMAPRECORD record{};
    std::string linux_path;

    void SetUp() override {
        kvt::testing::write_root_file("c/MAPS/placeholder", "");
        linux_path = kvt::testing::root_dir() + "/c/MAPS/TEST.KQV";
        std::strcpy(record.key_file_path, "C:\\MAPS\\TEST.KQV");
        std::strcpy(record.key_file_directory, "C:\\MAPS");
        std::strcpy(record.key_file_name, "TEST.KQV");
        record.names = &names;
        record.keyboard_size = 101;
        record.layout = 16;
    }
    void TearDown() override {
        FreeNames(names);
        FreeLocked(record.key_map);
    }

    // Rebuilds the map from nothing, keeping an existing allocation. The old names are freed
    // before new ones are added, so indices start at 0 again and key 0x10 + i holds macro i. An
    // entry takes two bytes, hence the doubled count.
    void make_map(int name_count) {
        if (!record.key_map)
            record.key_map = static_cast<KEYMAPENTRY*>(AllocLocked(KM_KEY_COUNT * 2));
        for (int i = 0; i < KM_KEY_COUNT; ++i) record.key_map[i] = KM_UNASSIGNED_KEY;
        FreeNames(names);
        for (int i = 0; i < name_count; ++i) {
            const std::string macro = "macro " + std::to_string(i);
            const int index =
                AddName(names, std::span(reinterpret_cast<const BYTE*>(macro.data()), macro.size()),
                        KNK_MACRO, 0);
            record.key_map[0x10 + i] = KME_MAKE(KMK_MACRO, index);
        }
    }
};

TEST_F(MapFileFixture, WrittenMapReadsBackWithItsNames) {
    make_map(9);
    // Planes lie 0x100 apart, so this is key 0x1E in a high plane. With its flag bit it checks
    // that the far part of the map and the bits beyond the character survive the file.
    record.key_map[0x91E] = KME_MAKE(KMK_CHARACTER, 'q') | KME_CAPS;
    record.national_set = 6;
    ASSERT_NE(WriteKeyMapFile(nullptr, &record, 0), 0);
    const std::vector<uint8_t> bytes = file_bytes(linux_path);
    // The name count is a 16-bit value at offset 5200 and the records of 134 bytes follow at 5202.
    // Records come in blocks of eight, so nine names take 16 records, seven of them free, and the
    // file is 5202 + 2144 = 7346 bytes long.
    ASSERT_EQ(bytes.size(), 5202u + 16 * 134);
    EXPECT_EQ(bytes[0], 'R');
    EXPECT_EQ(bytes[1], 'I');
    EXPECT_EQ(bytes[5200], 16);
    int free_records = 0;
    for (int i = 0; i < 16; ++i) free_records += bytes[5202 + i * 134] == KNK_FREE;
    EXPECT_EQ(free_records, 7);

    KEYNAMETABLE read_names{};
    KEYMAPRECORD copy = record;
    // The copied record still points at the original map and names. Both pointers are replaced so
    // that the read fills storage of its own and the comparison below is between two separate
    // maps.
    copy.key_map = nullptr;
    copy.names = &read_names;
    ASSERT_EQ(ReadKeyMapFile(copy, KM_FAMILY_VT), KMF_OK);
    EXPECT_EQ(std::memcmp(copy.key_map, record.key_map, KM_KEY_COUNT * 2), 0);
    EXPECT_EQ(copy.national_set, 6);
    ASSERT_EQ(read_names.count, 16);
    char text[32];
    const int length = GetName(&read_names, 4, text, sizeof text, nullptr, nullptr);
    // The macro was stored without a terminating zero, so the returned length has to bound the
    // string.
    EXPECT_EQ(std::string(text, length), "macro 4");
    FreeNames(read_names);
    FreeLocked(copy.key_map);
}

// Twenty names need 24 records, a file of 8418 bytes; one name needs 8, a file of 6274. The size
// check shows that the tail of the longer file is gone. The read then goes into a record that
// already holds a map, and key 0x11 must not keep its macro from the first one.
TEST_F(MapFileFixture, ShorterMapOverALongerFileReadsBackExactly) {
    make_map(20);
    ASSERT_NE(WriteKeyMapFile(nullptr, &record, 0), 0);
    make_map(1);
    ASSERT_NE(WriteKeyMapFile(nullptr, &record, 0), 0);
    EXPECT_EQ(file_bytes(linux_path).size(), 5202u + 8 * 134);
    ASSERT_EQ(ReadKeyMapFile(record, KM_FAMILY_VT), KMF_OK);
    EXPECT_EQ(names.count, 8);
    EXPECT_EQ(record.key_map[0x10], KME_MAKE(KMK_MACRO, 0));
    EXPECT_EQ(record.key_map[0x11], KM_UNASSIGNED_KEY);
}

TEST_F(MapFileFixture, WrongFamilyKeepsTheHeaderValuesAndTheNames) {
    make_map(2);
    record.family = KM_FAMILY_PCANSI;
    record.layout = 7;
    ASSERT_NE(WriteKeyMapFile(nullptr, &record, 0), 0);
    // The file now says layout 7 and the record 16, so the 7 found after the refused read can only
    // have come from the file's header. A caller that needs its old layout after this error has to
    // keep it itself.
    record.layout = 16;
    record.family = KM_FAMILY_VT;
    EXPECT_EQ(ReadKeyMapFile(record, KM_FAMILY_VT), KMF_WRONG_FAMILY);
    EXPECT_EQ(record.layout, 7);
    EXPECT_EQ(names.count, 8);
    EXPECT_EQ(MapFileErrorText(KMF_WRONG_FAMILY, "TEST.KQV"),
              "Cannot read TEST.KQV.\n File is incompatible with the current emulation mode.");
}

TEST_F(MapFileFixture, DamagedFilesAreRejectedAndTheOldMapKept) {
    make_map(3);
    ASSERT_NE(WriteKeyMapFile(nullptr, &record, 0), 0);
    const std::vector<uint8_t> good = file_bytes(linux_path);
    std::vector<uint8_t> hostile_count = good;
    // The count becomes 65535 while the file holds just eight records.
    hostile_count[5200] = 0xFF;
    hostile_count[5201] = 0xFF;
    std::vector<uint8_t> short_names = good;
    // The count claims 24 records, 3216 bytes, where only 8 of them, 1072 bytes, are present.
    short_names[5200] = 24;
    const std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(good.begin(), good.begin() + 3000), // cut inside the map
        std::vector<uint8_t>(good.begin(), good.begin() + 4),    // cut inside the header
        std::vector<uint8_t>(good.begin(), good.begin() + 5201), // cut inside the count
        hostile_count,
        short_names,
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        put_bytes(linux_path, damaged[i]);
        // Each damaged file is read twice: into a record without a map, which must still have none
        // afterwards, and into the loaded record, whose map and names must be unchanged. Both
        // share one names table, so its count is checked after both reads.
        KEYMAPRECORD fresh = record;
        fresh.key_map = nullptr;
        EXPECT_EQ(ReadKeyMapFile(fresh, KM_FAMILY_VT), KMF_CANNOT_READ) << i;
        EXPECT_EQ(fresh.key_map, nullptr) << i;
        EXPECT_EQ(ReadKeyMapFile(record, KM_FAMILY_VT), KMF_CANNOT_READ) << i;
        EXPECT_EQ(names.count, 8) << i;
        EXPECT_EQ(record.key_map[0x12], KME_MAKE(KMK_MACRO, 2)) << i;
    }
}

// A file that is not there leads to the Open Keyboard File dialog, and cancelling it ends the read
// with the same code as a damaged file, leaving the record without a map.
TEST_F(MapFileFixture, MissingFileAsksForAnotherAndCancelGivesCannotRead) {
    std::strcpy(record.key_file_path, "C:\\MAPS\\NONE.KQV");
    kvt::testing::answer_with_button("Open Keyboard File", IDCANCEL);
    EXPECT_EQ(ReadKeyMapFile(record, KM_FAMILY_VT), KMF_CANNOT_READ);
    EXPECT_EQ(record.key_map, nullptr);
    EXPECT_EQ(MapFileErrorText(KMF_CANNOT_READ, "NONE.KQV"),
              "Cannot read NONE.KQV.\n Check for correct file and/or path.");
}

TEST_F(MapFileFixture, UnopenableTargetIsReportedAndNotWritten) {
    make_map(0);
    std::strcpy(record.key_file_path, "C:\\NO\\SUCH\\DIR\\X.KQV");
    kvt::testing::answer_with_button("Cannot open C:\\NO\\SUCH\\DIR\\X.KQV", IDOK);
    // The session number passed in counts from 0 and the caption from 1, so 4 appears as (05).
    EXPECT_EQ(WriteKeyMapFile(nullptr, &record, 4), 0);
    const auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "(05) - Keyboard Error");
}

TEST(KeypadFile, WrittenKeypadReadsBackAndBadGridsAreRejected) {
    kvt::testing::write_root_file("c/MAPS/placeholder", "");
    KEYNAMETABLE pad_names{};
    KEYPADRECORD pad{};
    pad.names = &pad_names;
    pad.buttons_per_row = 3;
    pad.rows = 2;
    pad.pad_map = static_cast<KEYMAPENTRY*>(AllocLocked(KM_PAD_CELLS * 2));
    // The file stores the full cell array whatever the grid, and the comparison below covers it
    // too, so the cells beyond the 3 by 2 grid need a defined value.
    for (int i = 0; i < KM_PAD_CELLS; ++i) pad.pad_map[i] = KM_EMPTY_CELL;
    const BYTE macro[] = {'h', 'i'};
    pad.pad_map[4] = KME_MAKE(KMK_MACRO, AddName(pad_names, macro, KNK_MACRO, 0));
    KEYMAPRECORD record{};
    record.family = KM_FAMILY_PCANSI;
    std::strcpy(pad.pad_file_path, "C:\\MAPS\\PAD.DQV");
    ASSERT_EQ(WriteKeypadFile(nullptr, 0, record, pad, pad.pad_file_path), 1);
    const std::string linux_path = kvt::testing::root_dir() + "/c/MAPS/PAD.DQV";
    EXPECT_EQ(file_bytes(linux_path).size(), 180u + 8 * 134);

    KEYNAMETABLE read_names{};
    KEYPADRECORD read{};
    read.names = &read_names;
    std::strcpy(read.pad_file_path, pad.pad_file_path);
    ASSERT_EQ(ReadKeypadFile(read, KM_FAMILY_PCANSI), KMF_OK);
    EXPECT_EQ(read.buttons_per_row, 3);
    EXPECT_EQ(read.rows, 2);
    EXPECT_EQ(std::memcmp(read.pad_map, pad.pad_map, KM_PAD_CELLS * 2), 0);
    EXPECT_EQ(read_names.count, 8);
    EXPECT_EQ(ReadKeypadFile(read, KM_FAMILY_VT), KMF_WRONG_FAMILY);

    // Offset 2 holds the buttons per row and offset 4 the rows. A value of 8 is refused in either,
    // though 7 by 7 is a valid pad. The good value is put back after each pass so that only one
    // field is wrong at a time, and the rejected read must leave the earlier grid in place.
    for (int field_offset : {2, 4}) {
        std::vector<uint8_t> bytes = file_bytes(linux_path);
        bytes[field_offset] = 8;
        put_bytes(linux_path, bytes);
        EXPECT_EQ(ReadKeypadFile(read, KM_FAMILY_PCANSI), KMF_CANNOT_READ) << field_offset;
        EXPECT_EQ(read.buttons_per_row, 3);
        bytes[field_offset] = field_offset == 2 ? 3 : 2;
        put_bytes(linux_path, bytes);
    }
    FreeNames(pad_names);
    FreeNames(read_names);
    FreeLocked(pad.pad_map);
    FreeLocked(read.pad_map);
}

TEST(KeyFileNames, DefaultNamesFollowLayoutSizeAndFamily) {
    char name[16];
    // The first argument adds PC to the name when it is 1, and size 99 leaves the number out, as
    // in JP.KQV. Layout 18 has no name and gives an empty string.
    EXPECT_STREQ(ConvertKeyFileName(0, 101, 16, name), "US101.KQV");
    EXPECT_STREQ(ConvertKeyFileName(1, 102, 7, name), "GR102PC.KQV");
    EXPECT_STREQ(ConvertKeyFileName(0, 84, 1, name), "UK84.KQV");
    EXPECT_STREQ(ConvertKeyFileName(0, 99, 17, name), "JP.KQV");
    EXPECT_STREQ(ConvertKeyFileName(0, 101, 18, name), "");
    struct DefaultCase {
        int layout;
        int size;
        const char* name;
        int is_default;
    };
    // The name is matched without regard to case against the given layout and size, and either
    // family's form may match. The PC form is not accepted for size 84, though US84.KQV is, and a
    // keypad extension does not match.
    const DefaultCase cases[] = {
        {16, 101, "US101.KQV", 1},   {16, 101, "us101.kqv", 1}, {16, 84, "US84.KQV", 1},
        {16, 101, "US101PC.KQV", 1}, {16, 84, "US84PC.KQV", 0}, {16, 102, "US101.KQV", 0},
        {7, 101, "US101.KQV", 0},    {16, 99, "US.KQV", 1},     {16, 101, "US101.DQV", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDefaultKeyFileName(c.layout, c.size, c.name), c.is_default) << c.name;
    }
}

TEST(HostToPc, NationalSetsChooseTheirTables) {
    kvt::testing::write_root_file("c/CFG/placeholder", "");
    std::string tables;
    for (int family = 0; family < 2; ++family) {
        // The file holds two families of 15 tables, 128 bytes each. A table is filled with its own
        // number, family * 15 + n, so a single byte of the result tells which table was loaded.
        for (int n = 0; n < 15; ++n) tables += std::string(128, static_cast<char>(family * 15 + n));
    }
    kvt::testing::write_root_file("c/CFG/HOSTTOPC.MAP", tables);
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
    std::array<BYTE, 128> left{};
    std::array<BYTE, 128> right{};
    KEYMAPRECORD record{};
    record.host_to_pc_left = left.data();
    record.host_to_pc_right = right.data();
    record.host_to_pc_family = 1;
    // In family 1 the numbers start at 15. Set 16 takes table 0 on the left, giving 15, and table
    // 14 on the right, giving 29.
    record.national_set = 16;
    LoadHostToPcTables(record);
    EXPECT_EQ(record.second_table_wanted, 1);
    EXPECT_EQ(left[0], 15);
    EXPECT_EQ(right[127], 15 + 14);
    // Set 1 loads table 3 on the left, 15 + 3 = 18, and wants no second table. The fill value
    // shows that the right side is then left alone, so it can hold the table of an earlier set.
    right.fill(0xEE);
    record.national_set = 1;
    LoadHostToPcTables(record);
    EXPECT_EQ(record.second_table_wanted, 0);
    EXPECT_EQ(left[5], 15 + 3);
    EXPECT_EQ(right[0], 0xEE);
}

TEST(GeneratedMaps, DefaultMapsDecodeAndBehave) {
    const std::string dir = KBDLAY32_MAP_DIR;
    const KeyMapDecode us = DecodeKeyMapFile(file_bytes(dir + "/US101.KQV"), KM_FAMILY_VT);
    ASSERT_EQ(us.result, DecodeResult::ok);
    EXPECT_EQ(us.contents.layout, 16);
    EXPECT_EQ(us.contents.keyboard_size, 101);
    EXPECT_EQ(us.contents.entries[0x1E], KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);
    // 0x11E is key 0x1E in the Shift plane, 0x100 further on.
    EXPECT_EQ(us.contents.entries[0x11E], KME_MAKE(KMK_CHARACTER, 'A') | KME_CAPS);
    EXPECT_EQ(us.contents.entries[0x68], KME_MAKE(KMK_FUNCTION, 37)); // Up
    EXPECT_EQ(us.contents.entries[0x65], KME_MAKE(KMK_FUNCTION, 41)); // PF1 on Num Lock
    const KeyMapDecode pc = DecodeKeyMapFile(file_bytes(dir + "/GR102PC.KQV"), KM_FAMILY_PCANSI);
    ASSERT_EQ(pc.result, DecodeResult::ok);
    EXPECT_EQ(pc.contents.entries[0x3B], KME_MAKE(KMK_FUNCTION, 1));
    EXPECT_EQ(pc.contents.entries[0x147], KME_MAKE(KMK_CHARACTER, '7'));
    for (const char* pad_name : {"STD.DQV", "STDPC.DQV"}) {
        // The family must fit the file, since a keypad of the other family is refused when
        // decoded.
        const int family = std::string(pad_name) == "STD.DQV" ? KM_FAMILY_VT : KM_FAMILY_PCANSI;
        const KeypadDecode pad = DecodeKeypadFile(file_bytes(dir + "/" + pad_name), family);
        EXPECT_EQ(pad.result, DecodeResult::ok) << pad_name;
        EXPECT_EQ(pad.contents.buttons_per_row, 4) << pad_name;
    }
}

} // namespace
