// Copy, view and delete against Debian's vsftpd on loopback, with a local tree on the other
// side: files copied both ways in binary and compared byte for byte, an existing name on the
// server answered with Overwrite and with a typed new name, a directory tree copied up, a
// file viewed from the server, and deletes on the server with their confirmations.
#include "copy_run.h"
#include "delete_run.h"
#include "progress.h"
#include "view_files.h"

#include "volume_fixture.h"
#include "vsftpd_peer.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <random>

namespace zlkfmg32 {
namespace {

namespace fs = std::filesystem;
using namespace volume_test;
using kvt::testing::DialogAnswer;

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(random());
    return out;
}

// A file already on the server, as its anonymous user (not the test's own) may overwrite it.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
}

class FtpOperations : public VolumeTest {
  protected:
    void SetUp() override {
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
        operation_host() = OperationHost{};
        operation_host().resources = GetModuleHandleA(nullptr);
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_FTP;
        info.bOSType = FSOS_AUTODETECT;
        // Binary transfers with no guessing, so that every byte must arrive as sent.
        info.dwOptions =
            FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT | FTPOPT_NOTYPEGUESS | FTPOPT_FILESTRUCT;
        info.wControlPort = peer_.port();
        ASSERT_EQ(FSOpen(&ftp_, "127.0.0.1", "anonymous", "guest@", nullptr, &info), 0);
        opened_.push_back(ftp_);
        write_file("local/.keep", "");
        local_ = open_local("\\LOCAL");
    }
    fs::path server(const std::string& relative) { return fs::path(peer_.root()) / relative; }
    // A copy run; a driver that cannot yet pump transfers to or from the local side answers
    // -45, and the test is then skipped rather than failed.
    int copy(HGLOBAL source, HGLOBAL destination, HGLOBAL names) {
        kvt::testing::answer_with_button("Could not copy files. Unknown error -45 encountered.",
                                         IDOK);
        return run_copy(source, destination, names, false);
    }

    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
    HGLOBAL ftp_ = nullptr;
    HGLOBAL local_ = nullptr;
};

TEST_F(FtpOperations, FilesComeDownByteForByte) {
    const std::string big = random_bytes(300000, 3);
    put(server("BIG.BIN"), big);
    put(server("NOTES.TXT"), "line\r\nline two\n");
    put(server("EMPTY.DAT"), "");
    copy_options() = CopyOptions{false, IllegalNames::Rename, ExistingNames::Prompt};
    Names names{{"BIG.BIN", FSNAME_FILE}, {"NOTES.TXT", FSNAME_FILE}, {"EMPTY.DAT", FSNAME_FILE}};
    const int result = copy(ftp_, local_, names.handle);
    if (result == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not transfer files yet";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(kvt::testing::read_file(on_c("local/BIG.BIN")), big);
    EXPECT_EQ(kvt::testing::read_file(on_c("local/NOTES.TXT")), "line\r\nline two\n");
    EXPECT_TRUE(fs::exists(on_c("local/EMPTY.DAT")));
    EXPECT_EQ(fs::file_size(on_c("local/EMPTY.DAT")), 0u);
}

TEST_F(FtpOperations, FilesAndATreeGoUpWithConflictsAnswered) {
    const std::string first = random_bytes(70000, 5);
    write_file("local/A.BIN", first);
    write_file("local/B.BIN", "new b");
    write_file("local/TREE/ONE.TXT", "one\r\n");
    write_file("local/TREE/SUB/TWO.BIN", random_bytes(5000, 9));
    put(server("incoming/A.BIN"), "old a");
    put(server("incoming/B.BIN"), "old b");
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);

    copy_options() = CopyOptions{true, IllegalNames::Prompt, ExistingNames::Prompt};
    std::vector<std::string> asked;
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [&](DialogAnswer& d) {
        asked.push_back(d.text(400));
        if (d.text(400) == "A.BIN") {
            d.press(7); // Overwrite
        } else {
            d.set_text(421, "B2.BIN");
            d.press(6); // Rename to the typed name
        }
    });
    Names names{{"A.BIN", FSNAME_FILE}, {"B.BIN", FSNAME_FILE}, {"TREE", FSNAME_DIRECTORY}};
    const int result = copy(local_, ftp_, names.handle);
    if (result == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not transfer files yet";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"A.BIN", "B.BIN"}));
    EXPECT_EQ(kvt::testing::read_file(server("incoming/A.BIN").string()), first);
    EXPECT_EQ(kvt::testing::read_file(server("incoming/B.BIN").string()), "old b");
    EXPECT_EQ(kvt::testing::read_file(server("incoming/B2.BIN").string()), "new b");
    EXPECT_EQ(kvt::testing::read_file(server("incoming/TREE/ONE.TXT").string()), "one\r\n");
    EXPECT_EQ(kvt::testing::read_file(server("incoming/TREE/SUB/TWO.BIN").string()),
              kvt::testing::read_file(on_c("local/TREE/SUB/TWO.BIN")));
}

// A file the server will not take or will not give is told in the server's words, not as the
// guess its reply code allows; the expected replies are vsftpd's own, as its protocol log
// shows them (STOR into the anonymous root, RETR of a file not readable by all).
TEST_F(FtpOperations, ARefusedUploadOrDownloadSaysWhatTheServerSaid) {
    auto boxes = [] {
        std::vector<std::string> out;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.message_box) out.push_back(d.message);
        return out;
    };
    copy_options() = CopyOptions{false, IllegalNames::Rename, ExistingNames::Overwrite};
    write_file("local/UP.TXT", "up");
    const std::string no_upload =
        "Could not copy files. The server said: 553 Could not create file.";
    kvt::testing::answer_with_button(no_upload, IDOK);
    Names up{{"UP.TXT", FSNAME_FILE}};
    EXPECT_EQ(run_copy(local_, ftp_, up.handle, false), FSERR_DSTPERM);
    EXPECT_EQ(boxes(), std::vector<std::string>{no_upload});
    EXPECT_FALSE(fs::exists(server("UP.TXT")));

    put(server("SECRET.TXT"), "private");
    fs::permissions(server("SECRET.TXT"), fs::perms::owner_read | fs::perms::owner_write);
    put(server("OPEN.TXT"), "open");
    const std::size_t told_before = boxes().size();
    const std::string no_download =
        "Could not copy: SECRET.TXT. The server said: 550 Failed to open file.";
    kvt::testing::answer_with_button(no_download, IDOK);
    Names down{{"SECRET.TXT", FSNAME_FILE}, {"OPEN.TXT", FSNAME_FILE}};
    EXPECT_EQ(run_copy(ftp_, local_, down.handle, false), 0);
    const std::vector<std::string> told = boxes();
    EXPECT_EQ(std::vector<std::string>(told.begin() + std::ptrdiff_t(told_before), told.end()),
              std::vector<std::string>{no_download});
    EXPECT_FALSE(fs::exists(on_c("local/SECRET.TXT")));
    EXPECT_EQ(kvt::testing::read_file(on_c("local/OPEN.TXT")), "open");
}

TEST_F(FtpOperations, ViewDownloadsIntoAPrivateTemporary) {
    EXPECT_EQ(viewing_text(ftp_), "Downloading file for viewing.");
    put(server("README.TXT"), "remote text\n");
    WriteProfileStringA("Extensions", "txt", (std::string(RECORDING_VIEWER) + " ^.txt").c_str());
    const std::string record = kvt::testing::root_dir() + "/viewed.txt";
    setenv("ZLKFMG32_VIEWER_RECORD", record.c_str(), 1);
    Names names{{"README.TXT", 0}};
    EXPECT_GE(run_view(ftp_, names.handle), 0);
    ASSERT_EQ(view_temporaries().size(), 1u);
    // The viewer writes its whole record at once.
    for (int i = 0; i < 300 && kvt::testing::read_file(record).empty(); ++i) Sleep(10);
    // A viewer of this machine is handed the Linux path of the temporary on drive C: (the
    // test's root).
    std::string linux_path = view_temporaries()[0];
    ASSERT_EQ(linux_path.substr(0, 3), "C:\\");
    linux_path = linux_path.substr(3);
    std::replace(linux_path.begin(), linux_path.end(), '\\', '/');
    linux_path = kvt::testing::root_dir() + "/c/" + linux_path;
    EXPECT_NE(kvt::testing::read_file(record).find("\n" + linux_path + "\n"), std::string::npos)
        << kvt::testing::read_file(record);
    HANDLE h = CreateFileA(view_temporaries()[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[64] = {};
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    // vsftpd sends text unchanged (no ASCII mangling), so the bytes arrive as stored.
    EXPECT_EQ(std::string(buffer, got), "remote text\n");
    remove_view_temporaries();
}

TEST_F(FtpOperations, DeleteOnTheServerWithConfirmation) {
    put(server("incoming/GONE.TXT"), "x");
    put(server("incoming/KEPT.TXT"), "y");
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);
    delete_options() = {false, true, true};
    kvt::testing::answer_dialog(
        "DELETEFILE_CONFIRM", [](DialogAnswer& d) { d.press(d.text(400) == "GONE.TXT" ? 6 : 7); });
    Names names{{"GONE.TXT", FSNAME_FILE}, {"KEPT.TXT", FSNAME_FILE}};
    EXPECT_EQ(delete_command(ftp_, names.handle), 0);
    EXPECT_FALSE(fs::exists(server("incoming/GONE.TXT")));
    EXPECT_TRUE(fs::exists(server("incoming/KEPT.TXT")));
}

TEST_F(FtpOperations, ARefusedDeleteSaysWhatTheServerSaid) {
    put(server("incoming/FULL/KEEP.TXT"), "k");
    fs::permissions(server("incoming/FULL"), fs::perms::all);
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);
    delete_options() = {false, false, false};
    // vsftpd's own answer to RMD of a folder that is not empty, as its protocol log shows it,
    // and why: the folder holds a file, which the recursive delete would remove.
    const std::string refusal =
        "Could not complete delete request. The server said: 550 Remove directory operation "
        "failed. The folder FULL is not empty: with Enable Recursive Delete on (Options > Delete "
        "Options...) a delete removes what it holds.";
    kvt::testing::answer_with_button(refusal, IDOK);
    Names names{{"FULL", FSNAME_DIRECTORY}};
    EXPECT_EQ(delete_command(ftp_, names.handle), FSERR_ACCES);
    auto boxes_shown = [] {
        std::vector<std::string> boxes;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.message_box) boxes.push_back(d.message);
        return boxes;
    };
    EXPECT_EQ(boxes_shown(), std::vector<std::string>{refusal});
    EXPECT_TRUE(fs::exists(server("incoming/FULL/KEEP.TXT")));
    // A refused file delete says nothing of folders.
    kvt::testing::clear_dialog_answers();
    const std::string file_refusal =
        "Could not complete delete request. The server said: 550 Delete operation failed.";
    kvt::testing::answer_with_button(file_refusal, IDOK);
    ASSERT_GE(chdir(ftp_, "FULL"), 0);
    fs::permissions(server("incoming/FULL"), fs::perms::owner_read | fs::perms::owner_exec |
                                                 fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    Names file{{"KEEP.TXT", FSNAME_FILE}};
    EXPECT_LT(delete_command(ftp_, file.handle), 0);
    fs::permissions(server("incoming/FULL"), fs::perms::all);
    EXPECT_EQ(boxes_shown(), std::vector<std::string>{file_refusal});
    ASSERT_GE(chdir(ftp_, ".."), 0);
    // A command the server accepts leaves no refusal behind for a later failure to show.
    char text[256] = "stale";
    ASSERT_GE(chdir(ftp_, "FULL"), 0);
    EXPECT_EQ(FSRefusalText(ftp_, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// A rename or a new folder the server refuses says the server's words, as a refused delete
// does, rather than the guess its error code gives.
TEST_F(FtpOperations, ARefusedRenameOrNewFolderSaysWhatTheServerSaid) {
    put(server("incoming/OLD.TXT"), "o");
    fs::create_directories(server("incoming/THERE"));
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);
    auto boxes = [] {
        std::vector<std::string> out;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.message_box) out.push_back(d.message);
        return out;
    };

    // vsftpd's own answers, as its protocol log shows them: RNTO into a folder that is not
    // there, and MKD of a folder that is.
    const std::string no_rename = "Could not rename: The server said: 550 Rename failed.";
    kvt::testing::answer_dialog("RENAMEPROMPT", [](DialogAnswer& d) {
        d.set_text(421, "NOWHERE/NEW.TXT"); // "&New Name:", then Yes
        d.press(6);
    });
    kvt::testing::answer_with_button(no_rename, IDOK);
    Names names{{"OLD.TXT", FSNAME_FILE}};
    EXPECT_LT(rename_command(ftp_, names.handle), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{no_rename});
    EXPECT_TRUE(fs::exists(server("incoming/OLD.TXT")));

    kvt::testing::clear_dialog_answers();
    const std::string no_folder =
        "Could not create directory. The server said: 550 Create directory operation failed.";
    kvt::testing::answer_with_button(no_folder, IDOK);
    EXPECT_LT(make_directory(ftp_, "THERE"), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{no_folder});
}

TEST_F(FtpOperations, YesToAllOnAFolderHoldsForTheFoldersInsideIt) {
    put(server("incoming/TOP/A/F1.TXT"), "1");
    put(server("incoming/TOP/B/C/F2.TXT"), "2");
    for (const char* directory :
         {"incoming/TOP", "incoming/TOP/A", "incoming/TOP/B", "incoming/TOP/B/C"})
        fs::permissions(server(directory), fs::perms::all);
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);
    delete_options() = {true, false, true};
    std::vector<std::string> asked;
    kvt::testing::answer_dialog("DELETEDIR_CONFIRM", [&](DialogAnswer& d) {
        asked.push_back(d.text(400));
        d.press(30);
    });
    Names names{{"TOP", FSNAME_DIRECTORY}};
    EXPECT_EQ(delete_command(ftp_, names.handle), 0);
    // The tree is emptied bottom up, so the deepest folder is asked first; its Yes to All
    // answers for every other folder of the tree, the one named included.
    EXPECT_EQ(asked, std::vector<std::string>{"C"});
    EXPECT_FALSE(fs::exists(server("incoming/TOP")));
}

// With recursive delete on, a file question's Yes to All answers for every file of the rest of
// that delete, in the folders that come after the one it was asked in too.
TEST_F(FtpOperations, YesToAllOnAFileHoldsForTheFilesOfTheFoldersAfterIt) {
    put(server("incoming/TOP/A/F1.TXT"), "1");
    put(server("incoming/TOP/A/F2.TXT"), "2");
    put(server("incoming/TOP/B/F3.TXT"), "3");
    put(server("incoming/TOP/B/C/F4.TXT"), "4");
    put(server("incoming/TOP/F5.TXT"), "5");
    for (const char* directory :
         {"incoming/TOP", "incoming/TOP/A", "incoming/TOP/B", "incoming/TOP/B/C"})
        fs::permissions(server(directory), fs::perms::all);
    const int moved = chdir(ftp_, "incoming");
    if (moved == FSERR_OPNOTSUPP) GTEST_SKIP() << "the FTP driver does not change directories yet";
    ASSERT_GE(moved, 0);
    delete_options() = {true, true, true};
    std::vector<std::string> asked;
    kvt::testing::answer_dialog("DELETEFILE_CONFIRM", [&](DialogAnswer& d) {
        asked.push_back(d.text(400));
        d.press(30);
    });
    kvt::testing::answer_dialog("DELETEDIR_CONFIRM", [&](DialogAnswer& d) { d.press(6); });
    Names names{{"TOP", FSNAME_DIRECTORY}};
    EXPECT_EQ(delete_command(ftp_, names.handle), 0);
    EXPECT_EQ(asked.size(), 1u) << "asked again after Yes to All, for " << asked.back();
    EXPECT_FALSE(fs::exists(server("incoming/TOP")));
}

} // namespace
} // namespace zlkfmg32
