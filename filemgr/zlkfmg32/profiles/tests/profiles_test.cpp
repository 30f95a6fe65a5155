// Profile files byte by byte, checked against the layout tables of the FTP and local profile
// formats (offsets and sizes copied from those tables, not from the code): the version 3
// record, the version 2 upgrade, refused and accepted files with their messages, the remote-OS
// bits, and where a password may and may not go.
#include "profile_files.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zlkfmg32 {
namespace {

using Bytes = std::vector<BYTE>;

// Writes profiles through the production functions, then reads the raw bytes back and compares
// them with fixed offsets. A path such as C:\host.prf in the program is c/host.prf under the test
// root, which is how the helpers and the code under test reach the same file. Damaged and older
// files are made by editing the bytes of a good one. Message boxes are answered in advance and
// counted afterwards, so each test must register the texts it expects.
Bytes read_back(const std::string& relative) {
    const std::string text = kvt::testing::read_file(kvt::testing::root_dir() + "/" + relative);
    return Bytes(text.begin(), text.end());
}

void put_file(const std::string& relative, const Bytes& bytes) {
    kvt::testing::write_root_file(relative, std::string(bytes.begin(), bytes.end()));
}

// A text field of the file unscrambled: the program's scrambling is one byte combined with
// every byte of the field, so the byte is what a zero pad byte became.
std::string clear_field(const Bytes& file, std::size_t offset, std::size_t width) {
    // This needs the last byte of the field to be padding. The writer cuts texts to one less than
    // the width, so that holds for the files it writes.
    const BYTE key = file[offset + width - 1];
    std::string out;
    for (std::size_t i = 0; i < width && BYTE(file[offset + i] ^ key) != 0; ++i)
        out += char(file[offset + i] ^ key);
    return out;
}

// Builds the number from its bytes, lowest first, whatever the byte order of the machine: 0x49
// then 0x08 gives 0x0849, which is 2121.
unsigned little(const Bytes& file, std::size_t offset, std::size_t size) {
    unsigned value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= unsigned(file[offset + i]) << (8 * i);
    return value;
}

// Counts only message boxes whose text matches exactly; other dialogs are ignored.
int boxes_with(const std::string& text) {
    int count = 0;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box && shown.message == text) ++count;
    return count;
}

class Profiles : public ::testing::Test {
  protected:
    // Registers OK for the two refusal messages. The table-driven tests call this again for each
    // case, because they clear the answers first.
    void SetUp() override {
        kvt::testing::answer_with_button("The specified file is not a valid FTP profile.", IDOK);
        kvt::testing::answer_with_button("Invalid DOS profile.", IDOK);
    }
    // Each text differs from the others, so swapped fields would show up. FTPOPT_DEFAULTPORT is
    // left out on purpose: with it set, port 2121 would be stored as 21.
    FtpProfileFields sample() {
        FtpProfileFields f;
        f.host = "ftp.example.org";
        f.user = "anna";
        f.password = "s3cret";
        f.account = "acct";
        f.directory = "/pub/incoming";
        f.remote_os_bit = 0x0004;
        f.options = FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT;
        f.connect_only = true;
        f.code_set = 5;
        f.port = 2121;
        return f;
    }
    PasswordPolicy keep_all{true, true};
};

TEST_F(Profiles, SavedProfileHasTheTableLayout) {
    // The return value is the number of bytes written: 1 for the version, 6 for the signature,
    // four texts of 32, a directory of 80, then 2 + 4 + 1 + 1 + 2 + 1, which makes 226.
    ASSERT_EQ(write_ftp_profile(nullptr, "C:\\host.prf", sample(), true, {true, false}), 226);
    const Bytes file = read_back("c/host.prf");
    ASSERT_EQ(file.size(), 226u);
    EXPECT_EQ(file[0], 3);
    EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 7), "FTPPFX");
    EXPECT_EQ(clear_field(file, 7, 32), "ftp.example.org");
    EXPECT_EQ(clear_field(file, 39, 32), "anna");
    EXPECT_EQ(clear_field(file, 71, 32), "s3cret");
    EXPECT_EQ(clear_field(file, 103, 32), "acct");
    EXPECT_EQ(clear_field(file, 135, 80), "/pub/incoming");
    // The texts are not stored in the clear.
    EXPECT_EQ(std::search(file.begin(), file.end(), "s3cret", "s3cret" + 6), file.end());
    EXPECT_EQ(little(file, 215, 2), 0x0004u);
    EXPECT_EQ(little(file, 217, 4), unsigned(FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT));
    EXPECT_EQ(file[221], 1);
    EXPECT_EQ(file[222], 5);
    EXPECT_EQ(little(file, 223, 2), 2121u);
    EXPECT_EQ(file[225], 0);

    FTP_PROFILE record{};
    // Reading the same file back checks that the reader undoes the scrambling, which the byte
    // checks above do with their own helper.
    ASSERT_EQ(ReadFtpProfile(nullptr, "C:\\host.prf", &record), 1);
    const FtpProfileFields back = fields_of(record);
    EXPECT_EQ(back.host, "ftp.example.org");
    EXPECT_EQ(back.password, "s3cret");
    EXPECT_EQ(back.port, 2121);
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
}

// One byte of each field stays zero as terminator, so 40 characters are cut to 31 and 100 to 79.
// The file size does not change.
TEST_F(Profiles, LongTextsAreCutToTheirFields) {
    FtpProfileFields f = sample();
    f.host = std::string(40, 'h');
    f.directory = std::string(100, 'd');
    ASSERT_EQ(write_ftp_profile(nullptr, "C:\\long.prf", f, true, keep_all), 226);
    const Bytes file = read_back("c/long.prf");
    EXPECT_EQ(clear_field(file, 7, 32), std::string(31, 'h'));
    EXPECT_EQ(clear_field(file, 135, 80), std::string(79, 'd'));
}

TEST_F(Profiles, VersionTwoIsUpgradedOnReading) {
    ASSERT_EQ(write_ftp_profile(nullptr, "C:\\v3.prf", sample(), true, keep_all), 226);
    Bytes file = read_back("c/v3.prf");
    // Cutting the file to 222 bytes drops the code set at 222, the port at 223 and the last byte.
    // With the version set to 2, this is what an older file looks like.
    file.resize(222);
    file[0] = 2;
    put_file("c/v2.prf", file);
    FTP_PROFILE record{};
    ASSERT_EQ(ReadFtpProfile(nullptr, "C:\\v2.prf", &record), 1);
    EXPECT_EQ(record.bVersion, 3);
    // The sample's 2121 went with the bytes cut off, so the reader has to supply 21 and set the
    // default port option itself.
    EXPECT_EQ(int(record.wPort), 21); // read by value: the record is packed
    EXPECT_EQ(record.bCodeSet, 0);
    EXPECT_TRUE(record.dwOptions & FTPOPT_DEFAULTPORT);
    EXPECT_EQ(fields_of(record).host, "ftp.example.org");
}

TEST_F(Profiles, DamagedFilesAreRefusedWithOneMessagePerFailedTest) {
    ASSERT_EQ(write_ftp_profile(nullptr, "C:\\good.prf", sample(), true, keep_all), 226);
    const Bytes good = read_back("c/good.prf");
    // An unterminated host: every byte of the field scrambled from a non-zero character.
    Bytes open_host = good;
    // good[38] is the last byte of the host field. The host has 15 characters, so that byte is
    // padding and equals the scrambling byte; combined with 'A' it makes all 32 bytes decode to
    // 'A', with no zero among them.
    for (std::size_t i = 7; i < 39; ++i) open_host[i] = BYTE('A' ^ good[38]);
    Bytes bad_sig = good;
    bad_sig[3] = 'X';
    // Both the length and the signature are wrong here, and each failed test shows its own
    // message, hence the count of 2 below.
    Bytes bad_both(good.begin(), good.begin() + 100);
    bad_both[1] = 'Q';
    Bytes long_v3 = good;
    long_v3.push_back(0);
    const struct {
        const char* name;
        Bytes bytes;
        int messages;
    } cases[] = {
        {"v3 of 222 bytes", Bytes(good.begin(), good.begin() + 222), 1},
        {"truncated", Bytes(good.begin(), good.begin() + 10), 1},
        {"over-long", long_v3, 1},
        {"bad signature", bad_sig, 1},
        {"bad signature and length", bad_both, 2},
        {"unterminated text", open_host, 1},
        {"empty", Bytes{}, 1},
    };
    for (const auto& c : cases) {
        // The count is compared per case, so boxes from the case before must not be carried over.
        kvt::testing::clear_dialog_answers();
        SetUp();
        put_file("c/bad.prf", c.bytes);
        FTP_PROFILE record{};
        EXPECT_EQ(ReadFtpProfile(nullptr, "C:\\bad.prf", &record), 0) << c.name;
        EXPECT_EQ(boxes_with("The specified file is not a valid FTP profile."), c.messages)
            << c.name;
    }
    FTP_PROFILE record{};
    EXPECT_EQ(ReadFtpProfile(nullptr, "C:\\missing.prf", &record), 0);
}

// The password is stored when profile passwords are allowed and either the caller keeps it or the
// last-used setting is on. The four rows cover both ways to keep it, the default, and the veto.
TEST_F(Profiles, LastUsedKeepsThePasswordOnlyWhenAsked) {
    const struct {
        bool keep;
        PasswordPolicy policy;
        const char* stored;
    } cases[] = {
        {false, {true, false}, ""},      // lastused.prf by default
        {false, {true, true}, "s3cret"}, // SaveLastUsedPassword 1
        {true, {true, false}, "s3cret"}, // Save and Save As
        {true, {false, true}, ""},       // AllowProfilePassword 0 wins
    };
    for (const auto& c : cases) {
        ASSERT_EQ(write_ftp_profile(nullptr, "C:\\lastused.prf", sample(), c.keep, c.policy), 226);
        const Bytes file = read_back("c/lastused.prf");
        EXPECT_EQ(clear_field(file, 71, 32), c.stored);
        if (!*c.stored) {
            // All zero before scrambling: every byte is the scrambling byte.
            for (std::size_t i = 71; i < 103; ++i) ASSERT_EQ(file[i], file[102]);
        }
    }
}

TEST_F(Profiles, PasswordFromAFileIsNotUsedWhenProfilePasswordsAreOff) {
    FtpProfileFields f = sample();
    // The second policy value is off in both calls: reading depends on the first one alone.
    EXPECT_EQ(usable_password(f, {true, false}), "s3cret");
    EXPECT_EQ(usable_password(f, {false, false}), "");
}

TEST_F(Profiles, DefaultPortIsStoredAsTwentyOne) {
    FtpProfileFields f = sample();
    f.options |= FTPOPT_DEFAULTPORT;
    // The sample still says 2121, so the option must override the port given.
    ASSERT_EQ(write_ftp_profile(nullptr, "C:\\p.prf", f, true, keep_all), 226);
    EXPECT_EQ(little(read_back("c/p.prf"), 223, 2), 21u);
}

TEST_F(Profiles, WriteFailureShowsMessageAndLeavesNoFile) {
    // SetUp does not register this text, so the test adds the answer before the write fails on the
    // missing directory.
    kvt::testing::answer_with_button("Could not save the profile. File I/O error.", IDOK);
    EXPECT_EQ(write_ftp_profile(nullptr, "C:\\no\\such\\dir\\p.prf", sample(), true, keep_all), -5);
    EXPECT_EQ(boxes_with("Could not save the profile. File I/O error."), 1);
}

TEST_F(Profiles, DosProfileLayoutAndAcceptance) {
    // 34 bytes are the version, six signature bytes, the letter count at offset 7 and 26 bytes
    // from offset 8.
    ASSERT_EQ(write_dos_profile(nullptr, "C:\\DOSPROF.PRF", "cd"), 34);
    const Bytes file = read_back("c/DOSPROF.PRF");
    ASSERT_EQ(file.size(), 34u);
    EXPECT_EQ(file[0], 3);
    EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 7), "DOSPFX");
    EXPECT_EQ(file[7], 2);
    EXPECT_EQ(file[8], 'c');
    EXPECT_EQ(file[9], 'd');

    Bytes wrong_sig = file;
    wrong_sig[2] = 'X';
    // Either the right length or the right signature is enough for acceptance; only a file that
    // fails both is refused.
    const struct {
        const char* name;
        Bytes bytes;
        bool accepted;
        const char* drives;
    } cases[] = {
        {"34 bytes, wrong signature", wrong_sig, true, "cd"},
        {"30 bytes, right signature", Bytes(file.begin(), file.begin() + 30), true, "cd"},
        {"30 bytes, wrong signature", Bytes(wrong_sig.begin(), wrong_sig.begin() + 30), false, ""},
        {"count past the bytes",
         [&] {
             // Nine bytes leave room for one letter at offset 8 while the count claims 26. The
             // result must be "c", so the reader may not rely on the count alone.
             Bytes b(file.begin(), file.begin() + 9);
             b[7] = 26;
             return b;
         }(),
         true, "c"},
    };
    for (const auto& c : cases) {
        kvt::testing::clear_dialog_answers();
        SetUp();
        put_file("c/d.prf", c.bytes);
        DOS_PROFILE record{};
        EXPECT_EQ(ReadDosProfile(nullptr, "C:\\d.prf", &record), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(boxes_with("Invalid DOS profile."), c.accepted ? 0 : 1) << c.name;
        if (c.accepted) {
            EXPECT_EQ(drive_letters_of(record), c.drives) << c.name;
        }
    }
}

TEST(RemoteOsBits, HighestForDialogsLowestForStartUp) {
    EXPECT_STREQ(highest_os_bit(0x0004 | 0x0008)->text, "VMS");
    EXPECT_STREQ(lowest_os_bit(0x0004 | 0x0008)->text, "UNIX");
    // Callers must expect null when no bit is set; settings_from_fields turns it into
    // autodetection.
    EXPECT_EQ(highest_os_bit(0), nullptr);
    EXPECT_EQ(os_bit_of_type(FSOS_WIN95), 0x1000);
    EXPECT_EQ(os_bit_of_type(FSOS_MACINTOSH), 0x0800);
    EXPECT_EQ(os_bit_of_text("MS-Windows NT Unix")->type, FSOS_NT_UNIX);
}

TEST(ProfileNames, ExtensionAddedOnlyWithoutADot) {
    EXPECT_EQ(with_profile_extension("server"), "server.PRF");
    // Any dot counts as an extension, so "my.host" is left alone although it does not end in .PRF.
    EXPECT_EQ(with_profile_extension("my.host"), "my.host");
}

} // namespace
} // namespace zlkfmg32
