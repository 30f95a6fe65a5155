// Profile files: whole 3000-byte records load, every malformed file (short, empty, another
// signature, an old layout of the wrong size) is refused with its message and leaves the
// records untouched, names without terminators are read within their fields, addresses stored
// by other processes are never kept, the two old layouts convert field by field (offsets from
// the layout tables), and a save flushes its new copy before it replaces the old file, which a
// failed write leaves whole.
#include "app_state.h"
#include "old_layouts.h"
#include "profile_io.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/traced_calls.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace trmvue32;
using Bytes = std::string;

// Compared as a whole with the message shown, and also used to pick the box to answer, so it must
// match the resource text exactly, with both spaces after the first sentence.
constexpr const char* kInvalid = "The profile you have selected is invalid or corrupted.  Please "
                                 "make sure you have selected a valid profile.";

// Copies the record's memory as it stands, without the clearing done by profile_file_image, so a
// test can put contents into a file that a normal save would not write.
Bytes record_bytes(const SessionProfile& p) {
    Bytes out(kProfileSize, '\0');
    std::memcpy(out.data(), &p, kProfileSize);
    return out;
}

// The smallest record that ProfileLoad accepts in these tests: the defaults, a host name to
// recognise it by, and a transport name to bind.
SessionProfile valid_profile() {
    SessionProfile p{};
    ProfileSetDefaults(p);
    set_field_text(p.host_name, "alpha");
    set_field_text(p.transport_name, "tnprot");
    return p;
}

// Low byte first, the reverse of le16 in the converter: 0x0600 is stored as 00 06. It overwrites
// in place, so the buffer must already have its full size.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// The extra byte copies the terminating NUL, which is where the converter stops reading the field.
void put_text(Bytes& b, std::size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.c_str(), text.size() + 1);
}

// The tests share the global state behind app() and a file tree in which c/PROFILES stands for
// C:\PROFILES. A test writes its file with put_file, loads or saves it by the returned Windows
// path, and looks at the result through linux_path.
class ProfileFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app().instance = GetModuleHandleA(nullptr);
        app().resources = app().instance;
        // Writing a placeholder file makes the folder exist before a test needs it.
        kvt::testing::write_root_file("c/PROFILES/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(5));
    }
    std::string put_file(const std::string& name, const Bytes& bytes) {
        kvt::testing::write_root_file("c/PROFILES/" + name, bytes);
        return "C:\\PROFILES\\" + name;
    }
    // The same file as put_file names, but as a path for the host system, so a test can check the
    // contents without going through the code under test.
    std::string linux_path(const std::string& name) {
        return kvt::testing::root_dir() + "/c/PROFILES/" + name;
    }
    // Takes only message boxes and leaves out other dialogs, in the order they were shown. Tests
    // compare the whole list, so an unexpected extra message fails them as well.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box) out.push_back(shown.message);
        return out;
    }
};

TEST_F(ProfileFilesTest, MalformedFilesAreRefusedAndLeaveTheRecordsAsTheyWere) {
    Bytes whole = record_bytes(valid_profile());
    // The current signature at the size of the first old layout: the signature has to decide, and
    // the file must not be converted.
    Bytes first_layout_signed_ri(kFirstLayoutSize, '\0');
    first_layout_signed_ri[0] = 'R';
    first_layout_signed_ri[1] = 'I';
    // One byte short of the second layout, with its right signature: the exact size must be
    // checked as well.
    Bytes second_short(kSecondLayoutSize - 1, '\0');
    put16(second_short, 0, kSecondLayoutSignature);
    // The full 3000 bytes with a first byte that belongs to no known signature.
    Bytes foreign = whole;
    foreign[0] = 'X';
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"short.pqv", whole.substr(0, kProfileSize - 1)},
        {"empty.pqv", ""},
        {"one.pqv", "R"},
        {"ri2039.pqv", first_layout_signed_ri},
        {"qi2349.pqv", second_short},
        {"foreign.pqv", foreign},
    };
    for (const auto& c : cases) {
        // The answer has to be in place before the load, because the message box appears inside
        // ProfileLoad and waits for its button.
        kvt::testing::answer_with_button(kInvalid, IDOK);
        SessionProfile destination{};
        set_field_text(destination.host_name, "untouched");
        // Both records get the marker name, as ProfileLoad writes to the destination and to the
        // working profile, and a refused file must reach neither.
        app().working = destination;
        EXPECT_EQ(ProfileLoad(nullptr, put_file(c.name, c.bytes), destination), 0) << c.name;
        EXPECT_EQ(field_text(destination.host_name), "untouched") << c.name;
        EXPECT_EQ(field_text(app().working.host_name), "untouched") << c.name;
    }
    const auto shown = messages();
    // One message for each case: a refusal that was silent, or reported twice, would change the
    // count.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (const auto& message : shown) EXPECT_EQ(message, kInvalid);
}

TEST_F(ProfileFilesTest, AMissingFileIsNamedInItsMessage) {
    kvt::testing::answer_with_button("Profile C:\\PROFILES\\none.pqv not found.", IDOK);
    SessionProfile destination{};
    // No file of this name is written, so OpenFile fails and the message comes from
    // read_profile_file, before any contents are checked.
    EXPECT_EQ(ProfileLoad(nullptr, "C:\\PROFILES\\none.pqv", destination), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Profile C:\\PROFILES\\none.pqv not found."});
}

TEST_F(ProfileFilesTest, WholeAndLongerFilesLoadTheirFirst3000Bytes) {
    // Files of 3000 and 3500 bytes. From the longer one 3001 bytes are read, and only the first
    // 3000 go into the record.
    for (const Bytes& tail : {Bytes(), Bytes(500, 'x')}) {
        SessionProfile destination{};
        const std::string path = put_file("good.pqv", record_bytes(valid_profile()) + tail);
        ASSERT_EQ(ProfileLoad(nullptr, path, destination), 1);
        EXPECT_EQ(field_text(destination.host_name), "alpha");
        EXPECT_EQ(field_text(app().working.host_name), "alpha");
        EXPECT_EQ(app().working_path, path);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProfileFilesTest, UnterminatedNamesStayInTheirFieldsAndStoredAddressesAreCleared) {
    Bytes b = record_bytes(valid_profile());
    // Fills the field to its last byte, so no NUL is left to end the name, and a reader that
    // relied on one would run on into the next field.
    std::memset(b.data() + offsetof(SessionProfile, host_name), 'A', 256);
    std::memset(b.data() + offsetof(SessionProfile, session_name), 'S', 32);
    std::memset(b.data() + offsetof(SessionProfile, keyboard_map), 'K', 100);
    // A telnet controls block as another process left it, with its terminal-type address.
    SessionProfile bound{};
    // An ordinary load comes first only to get a service number and a controls block as the
    // binding fills them in; the crafted file below takes both over.
    ASSERT_EQ(ProfileLoad(nullptr, put_file("plain.pqv", record_bytes(valid_profile())), bound), 1);
    std::memcpy(b.data() + offsetof(SessionProfile, transport_service), &bound.transport_service,
                2);
    std::memcpy(b.data() + offsetof(SessionProfile, transport_controls),
                bound.transport_controls.data(), 500);
    // The four bytes at 16 inside the controls block hold the address; the pattern 0x5A makes sure
    // they are not zero in the file.
    const std::size_t address = offsetof(SessionProfile, transport_controls) + 16;
    std::memset(b.data() + address, 0x5A, 4);
    SessionProfile destination{};
    ASSERT_EQ(ProfileLoad(nullptr, put_file("hostile.pqv", b), destination), 1);
    // All 256 characters and not one more: the name ends with its field even without a terminator.
    EXPECT_EQ(field_text(destination.host_name), std::string(256, 'A'));
    EXPECT_EQ(field_text(destination.session_name), std::string(32, 'S'));
    const auto* controls = destination.transport_controls.data();
    // The length 4 is given because the expected value is made of NULs, which a string comparison
    // would take for an empty text.
    EXPECT_EQ(std::memcmp(controls + 16, "\0\0\0\0", 4), 0);
}

// Writes each field at its offset in the 2039-byte layout, converts the bytes directly to check
// every field, then loads the same bytes as a file to take them through the binding and the
// questions as well.
TEST_F(ProfileFilesTest, FirstLayoutConvertsWithTheDefaultsOfItsTime) {
    Bytes b(kFirstLayoutSize, '\0');
    put16(b, 0, kFirstLayoutSignature);
    put_text(b, 2, "vax");
    put_text(b, 258, "night");
    put16(b, 422, 25);
    put16(b, 424, 132);
    put16(b, 598, 0x0600); // becomes the telnet word
    put16(b, 872, 0x8041);
    put16(b, 874, 0x1001);
    put16(b, 876, 0x0013);
    put_text(b, 880, "Fixed");
    // 912 is the face name at 880 plus its 32 bytes; the single byte at 916 is the last one before
    // the map path at 917.
    put16(b, 912, 0x0E09);
    b[916] = 4;
    put_text(b, 917, "C:\\OLD\\UNIX_MAP.WIN");
    put_text(b, 1035, "C:\\S\\ONE.SQV");        // Alt+1
    // 900 is nine slots of 100 bytes, so the text lands in slot 9, the last. The slots between
    // stay empty.
    put_text(b, 1035 + 900, "C:\\S\\ZERO.SQV"); // Alt+0
    put16(b, 2035, 3);
    put16(b, 2037, 0);
    // The settings a first start made name only the user's configuration directory, which
    // holds no maps.
    WritePrivateProfileStringA("Paths", "KVT_CFG", "C:\\KVT\\CONFIG", "C:\\WINDOWS\\KVTPRO.INI");
    // The keyboard map is not upgraded and the converted profile is not saved.
    kvt::testing::answer_with_button("Upgrade Keyboard Map", IDNO);
    // Both answers are for the load at the end of the test; ProfileConvertOld itself shows no
    // dialog.
    kvt::testing::answer_with_button("Telnet Termora", IDNO);
    const auto converted =
        ProfileConvertOld(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    ASSERT_TRUE(converted);
    const SessionProfile& p = converted->record;
    // The bytes started with "VQ", so the signature copied from the old file must have been
    // replaced.
    EXPECT_EQ(p.signature, kProfileSignature);
    EXPECT_EQ(field_text(p.host_name), "vax");
    EXPECT_EQ(field_text(p.session_name), "night");
    EXPECT_EQ(p.lines, 25);
    EXPECT_EQ(p.columns, 132);
    // The word at 598 has no assignment of its own in the converter; it arrives with the raw copy
    // of the file and must survive the defaults.
    EXPECT_EQ(p.telnet_word, 0x0600);
    EXPECT_EQ(p.mode_word1, 0x8041);
    EXPECT_EQ(p.mode_word3, 0x0013);
    EXPECT_EQ(field_text(p.font_face), "Fixed");
    EXPECT_EQ(p.font_cell_size, 0x0E09);
    EXPECT_EQ(p.national_charset, 4);
    EXPECT_EQ(p.terminal_id, 3);
    EXPECT_EQ(p.backspace_code, 0);
    // For the first layout the converter does not work out the emulation from the mode words, so
    // the value checked here does not come from them; the same goes for the transport service
    // below.
    EXPECT_EQ(p.emulation, 2);
    EXPECT_EQ(p.transport_service, 0xFFFF);
    EXPECT_EQ(field_text(p.transport_name), "tnprot");
    EXPECT_EQ(converted->old_map_path, "C:\\OLD\\UNIX_MAP.WIN");
    // Only filled slots count: two of the ten.
    EXPECT_EQ(converted->alt_scripts, 2);
    EXPECT_EQ(field_text(p.old_alt_scripts[0]), "C:\\S\\ONE.SQV");
    EXPECT_EQ(field_text(p.old_alt_scripts[9]), "C:\\S\\ZERO.SQV");
    EXPECT_EQ(field_text(p.old_alt_scripts[1]), "");
    // No KVT_CFG directory holds us101.kqv here: the join gives a bare backslash.
    EXPECT_EQ(field_text(p.keyboard_map), "\\US101.KQV");
    EXPECT_EQ(field_text(p.keypad_map), "\\STD.DQV");
    // Loaded as a file, it is bound and kept.
    SessionProfile destination{};
    // The load must also get through the clearing of addresses, the binding and both questions,
    // and still give the converted host name.
    ASSERT_EQ(ProfileLoad(nullptr, put_file("old.pqv", b), destination), 1);
    EXPECT_EQ(field_text(destination.host_name), "vax");
}

TEST_F(ProfileFilesTest, SecondLayoutTakesItsEmulationFromTheModeWords) {
    const struct {
        unsigned m1, m2, m3;
        int emulation;
    } cases[] = {
        {0x0002, 0x0001, 0x0010, 0}, {0, 0x0001, 0x0010, 2}, {0, 0x0001, 0, 3}, {0, 0, 0, 1}};
    // The first case sets the deciding bits of all three words and expects 0, which shows that the
    // first word wins. The others clear one bit after the other: 2, then 3, then 1.
    for (const auto& c : cases) {
        Bytes b(kSecondLayoutSize, '\0');
        put16(b, 0, kSecondLayoutSignature);
        put_text(b, 2, "beta");
        put16(b, 592, c.m1);
        put16(b, 594, c.m2);
        put16(b, 596, c.m3);
        // 1757 is the second layout's terminal identifier at 1755 plus 2, the place of the
        // backspace code.
        put16(b, 1757, 1);
        put16(b, 1759, 0x0100);
        b[1761] = 41; // the controls block's version
        // 2261 is the controls block at 1761 plus its 500 bytes; the scroll rate follows the nine
        // bytes of the name at 2270.
        put_text(b, 2261, "tnprot");
        put16(b, 2270, 5);
        const auto converted =
            ProfileConvertOld(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
        ASSERT_TRUE(converted);
        const SessionProfile& p = converted->record;
        EXPECT_EQ(p.emulation, c.emulation) << c.m1 << " " << c.m2 << " " << c.m3;
        EXPECT_EQ(field_text(p.host_name), "beta");
        EXPECT_EQ(p.transport_service, 0x0100);
        EXPECT_EQ(p.transport_controls[0], 41);
        EXPECT_EQ(field_text(p.transport_name), "tnprot");
        EXPECT_EQ(p.scroll_rate, 5);
        EXPECT_EQ(p.backspace_code, 1);
        EXPECT_EQ(p.scan_code_mode, 0);
        // The script slots are all zero in this buffer, so none may be counted.
        EXPECT_EQ(converted->alt_scripts, 0);
    }
}

TEST_F(ProfileFilesTest, OldKeyMapEntriesFollowTheConversionTables) {
    // Entries and indexes from the old-map tables: code 1 -> 0242, code 85 -> 012B;
    // position 01 -> 53B, 37 -> 237 (and 337), 96 -> 337 (and 237), FC -> 153; 0A unmapped.
    std::array<std::uint8_t, 256> positions{};
    // Codes 1 and 85 are the two ends of the function table, so an index that is off by one shows
    // up here.
    positions[0x01] = 1;
    positions[0x37] = 85;
    positions[0xFC] = 2;
    // A valid code on an unlisted position: it must leave no entry, not even at index 0.
    positions[0x0A] = 1;
    // 2560 entries are more than the highest table index, 0x758, needs, so no entry is lost to the
    // size check.
    std::vector<std::uint16_t> map(2560, 0);
    ConvertOldKeyMap(positions, map);
    EXPECT_EQ(map[0x53B], 0x0242);
    EXPECT_EQ(map[0x237], 0x012B);
    EXPECT_EQ(map[0x337], 0x012B);
    EXPECT_EQ(map[0x153], 0x0D00);
    // Three usable positions give four entries, because 0x37 fills both 0x237 and 0x337. The count
    // also shows that nothing else in the map was touched.
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](auto e) { return e != 0; }), 4);
    EXPECT_EQ(SetFileExtension("MYMAP.WIN", "KQV"), "MYMAP.KQV");
    EXPECT_EQ(SetFileExtension("MYMAP", "KQV"), "MYMAP.KQV");
}

TEST_F(ProfileFilesTest, PathsJoinAndSplit) {
    // A directory that already ends in a backslash does not get a second one.
    EXPECT_EQ(ProfileJoinPath("C:\\", "A.PQV"), "C:\\A.PQV");
    EXPECT_EQ(ProfileJoinPath("C:\\X", "A.PQV"), "C:\\X\\A.PQV");
    const struct {
        const char *path, *directory, *name;
    } cases[] = {{"C:\\X\\A.PQV", "C:\\X", "A.PQV"},
                 {"C:ABC.PQV", "C", "ABC.PQV"},
                 {"ABC.PQV", "", "ABC.PQV"}};
    for (const auto& c : cases) {
        std::string directory, name;
        ProfileSplitPath(c.path, directory, name);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

// Saves the working profile to args[0], as the Save command does.
KVT_CHILD_MAIN(save_profile) {
    app().instance = GetModuleHandleA(nullptr);
    app().resources = app().instance;
    app().working = valid_profile();
    return ProfileSaveWorking(nullptr, args.at(0)) == 1 ? 0 : 20;
}

// A power cut after the save leaves the old profile or the new one, never an empty file: the new
// copy's data reaches the disk before its rename, the directory after.
TEST_F(ProfileFilesTest, SavingFlushesTheNewCopyBeforeItReplacesTheOld) {
    using kvt::testing::first_call_with;
    // The file exists beforehand, so the save really has an old profile to replace.
    const std::string path = put_file("flushed.pqv", "old contents");
    const std::string copy = linux_path("flushed.pqv.~new"), file = linux_path("flushed.pqv");
    const std::string directory = kvt::testing::root_dir() + "/c/PROFILES";
    // Traces only the calls that flush or rename; their order in the list is what the checks below
    // rely on.
    auto calls = kvt::testing::traced_child_calls("save_profile", {path},
                                                  "fsync,fdatasync,rename,renameat,renameat2");
    ASSERT_TRUE(calls);
    const int renamed = first_call_with(*calls, {"rename", "\"" + copy + "\"", "\"" + file + "\""});
    ASSERT_GE(renamed, 0) << testing::PrintToString(*calls);
    // The text "sync(" fits both fsync and fdatasync, so either way of flushing the copy counts.
    const int flushed = first_call_with(*calls, {"sync(", "<" + copy + ">"});
    EXPECT_GE(flushed, 0) << testing::PrintToString(*calls);
    EXPECT_LT(flushed, renamed);
    // The search starts at the rename, because a flush of the directory made before it would not
    // cover the new name.
    EXPECT_GE(first_call_with(*calls, {"sync(", "<" + directory + ">"}, renamed), 0)
        << testing::PrintToString(*calls);
    EXPECT_EQ(kvt::testing::read_file(file).size(), kProfileSize);
}

TEST_F(ProfileFilesTest, SavingWritesTheSignatureAndAFailedWriteKeepsTheOldFile) {
    const std::string path = put_file("keep.pqv", "old contents");
    app().working = valid_profile();
    // A wrong signature on purpose: the saved file must begin with "RI" all the same.
    app().working.signature = 0x1234;
    ASSERT_EQ(ProfileSaveWorking(nullptr, path), 1);
    const std::string saved = kvt::testing::read_file(linux_path("keep.pqv"));
    ASSERT_EQ(saved.size(), kProfileSize);
    EXPECT_EQ(saved.substr(0, 2), "RI");

    // The disk fills up part way: the write comes up short.
    kvt::testing::answer_with_button("Cannot save file " + path + " due to write error.", IDOK);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write come back short or failed, as the test needs.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // 1000 bytes is less than the 3000 of a profile, so the new copy cannot be completed.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    // Makes the second save differ from the first, so the comparison with the saved bytes would
    // notice if any of it reached the file.
    set_field_text(app().working.host_name, "changed");
    const int result = ProfileSaveWorking(nullptr, path);
    // Put back before the checks, so that the limit does not affect any later write of the test
    // process.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(kvt::testing::read_file(linux_path("keep.pqv")), saved);
    // The partial copy must be gone too, not just the old file kept.
    EXPECT_FALSE(std::filesystem::exists(linux_path("keep.pqv.~new")));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Cannot save file " + path + " due to write error."});
}

} // namespace
