// The driver through the switch against a hostile server on loopback: downloads cut short,
// uploads the server never reads, listings that name "." and "..", replies and greetings that
// never end, Telnet negotiations the server never reads back, and a system it does not name.
// Each must end by itself with an error, and leave nothing under the destination's name.
#include "hostile_server.h"

#include "control/ftp_connection.h"
#include "protocol/protocol_ids.h"
#include "volume_fixture.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using ftp_test::HostileServer;
using ftp_test::HostileSetup;
using volume_test::on_c;
namespace fs = std::filesystem;

FtpConnection& connection_of(HGLOBAL volume) {
    auto* record = static_cast<FS_RECORD*>(GlobalLock(volume));
    auto& connection = *static_cast<FtpConnection*>(record->lpDriverState);
    GlobalUnlock(volume);
    return connection;
}

std::string pattern_bytes(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7919) >> 3);
    return out;
}

bool sent(const HostileServer& server, const std::string& command) {
    const auto commands = server.commands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class FtpHostileServer : public volume_test::VolumeTest {
  protected:
    // Starts the server and opens a volume on it; false (with the open's result) when the
    // open fails.
    int start(const HostileSetup& setup) {
        server_ = std::make_unique<HostileServer>(kvt::testing::root_dir(), "hostile", setup);
        if (!server_->available()) return FSERR_NXIO;
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_FTP;
        info.bOSType = FSOS_AUTODETECT;
        info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
        info.wControlPort = server_->port();
        const int result = FSOpen(&ftp_, "127.0.0.1", "anonymous", "guest@", nullptr, &info);
        if (result == 0) opened_.push_back(ftp_);
        return result;
    }
    void SetUp() override {
        fs::create_directories(on_c("work"));
        local_ = open_local("\\work");
    }

    std::unique_ptr<HostileServer> server_;
    HGLOBAL ftp_ = nullptr;
    HGLOBAL local_ = nullptr;
    volume_test::Recorder recorder_;
};

// The server sends part of the file and closes both connections without its completion
// reply, or sends less than the size it announced and then completes: neither is a whole
// file, whatever the data connection's end looked like.
TEST_F(FtpHostileServer, ADownloadCutShortFailsAndLeavesNoFile) {
    for (const char* misbehaviour : {"cut_download", "short_download"}) {
        SCOPED_TRACE(misbehaviour);
        HostileSetup setup;
        setup.misbehaviour = misbehaviour;
        setup.files["big.bin"] = pattern_bytes(300'000);
        ASSERT_EQ(start(setup), 0) << server_->why_unavailable();
        const int result = CopyOneFile(ftp_, local_, "big.bin", "big.bin", 0, recorder_.user(),
                                       volume_test::Recorder::callback);
        EXPECT_LT(result, 0);
        EXPECT_FALSE(fs::exists(on_c("work/big.bin")));
        EXPECT_TRUE(sent(*server_, "RETR big.bin"));
        FSClose(ftp_);
        opened_.pop_back();
        server_.reset();
    }
    // A whole file, as announced, arrives.
    HostileSetup setup;
    setup.files["big.bin"] = pattern_bytes(300'000);
    ASSERT_EQ(start(setup), 0);
    EXPECT_EQ(CopyOneFile(ftp_, local_, "big.bin", "big.bin", 0, recorder_.user(),
                          volume_test::Recorder::callback),
              0);
    EXPECT_EQ(fs::file_size(on_c("work/big.bin")), 300'000u);
}

// An upload to a server that takes the data connection and never reads it: the sends that
// would block poll the caller, a refusal ends the copy at once, and otherwise the copy ends
// with the time-out error after the configured time; the server is told to forget the name.
TEST_F(FtpHostileServer, AnUploadTheServerNeverReadsEnds) {
    volume_test::write_file("work/up.bin", pattern_bytes(64 << 20));
    HostileSetup setup;
    setup.misbehaviour = "stall_upload";
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "the caller refuses" : "the time-out");
        ASSERT_EQ(start(setup), 0) << server_->why_unavailable();
        connection_of(ftp_).reply_timeout_ms = 1500;
        int polls = 0;
        recorder_.answer = [&](int code, LPARAM, LPARAM) {
            return code == FSCB_POLL && ++polls >= 3 && refuse ? FSERR_CANCELLED : 0;
        };
        const int result = CopyOneFile(local_, ftp_, "up.bin", "up.bin", 0, recorder_.user(),
                                       volume_test::Recorder::callback);
        EXPECT_EQ(result, refuse ? 0 : FSERR_TIMEDOUT); // the engine reports a cancel as 0
        EXPECT_GE(polls, 3);
        EXPECT_TRUE(sent(*server_, "STOR up.bin"));
        EXPECT_TRUE(sent(*server_, "DELE up.bin"));
        FSClose(ftp_);
        opened_.pop_back();
        server_.reset();
    }
}

// Cancel of an upload to a server that hangs with it (takes the data connection, reads nothing
// and answers nothing more), with a reply time-out far beyond the test's bound: the copy ends
// soon after the cancel, without waiting out the time-out for a final reply that never comes.
KVT_CHILD_MAIN(cancel_a_hung_upload) {
    HGLOBAL local = volume_test::VolumeTest::local_volume();
    if (!local || volume_test::VolumeTest::chdir(local, "\\work") < 0) return 1;
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_UNIX;
    info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    info.wControlPort = static_cast<WORD>(std::stoi(args.at(0)));
    HGLOBAL ftp = nullptr;
    if (FSOpen(&ftp, "127.0.0.1", "anonymous", "guest@", nullptr, &info) != 0) return 1;
    connection_of(ftp).reply_timeout_ms = 600'000;
    volume_test::Recorder recorder;
    int polls = 0;
    recorder.answer = [&](int code, LPARAM, LPARAM) {
        return code == FSCB_POLL && ++polls == 3 ? FSERR_CANCELLED : 0;
    };
    const int result = CopyOneFile(local, ftp, "up.bin", "up.bin", 0, recorder.user(),
                                   volume_test::Recorder::callback);
    FSClose(ftp);
    FSClose(local);
    return result == 0 && polls == 3 ? 0 : 2;
}

TEST_F(FtpHostileServer, ACancelledUploadToAHungServerEndsAtOnce) {
    volume_test::write_file("work/up.bin", pattern_bytes(64 << 20));
    HostileSetup setup;
    setup.misbehaviour = "hung_upload";
    server_ = std::make_unique<HostileServer>(kvt::testing::root_dir(), "hostile", setup);
    ASSERT_TRUE(server_->available()) << server_->why_unavailable();
    // The bound is for a hang (a second reply time-out of ten minutes); the copy itself ends
    // within a few seconds of the cancel.
    EXPECT_EQ(kvt::testing::run_child("cancel_a_hung_upload", {std::to_string(server_->port())},
                                      std::chrono::seconds(45)),
              0);
    EXPECT_TRUE(sent(*server_, "STOR up.bin"));
}

// A name listing that names "." and "..": a tree copy takes the directory's own entries and
// does not go up into the server's directories again and again.
TEST_F(FtpHostileServer, NameListingsNeverLeadUp) {
    HostileSetup setup;
    setup.names = ".\r\n..\r\nfile.txt\r\n";
    setup.directories = "top";
    setup.files["file.txt"] = "contents\r\n";
    server_ = std::make_unique<HostileServer>(kvt::testing::root_dir(), "hostile", setup);
    ASSERT_TRUE(server_->available()) << server_->why_unavailable();
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_UNIX;
    info.dwOptions = FTPOPT_SELECTPORT; // names only: NLST
    info.wControlPort = server_->port();
    ASSERT_EQ(FSOpen(&ftp_, "127.0.0.1", "anonymous", "guest@", nullptr, &info), 0);
    opened_.push_back(ftp_);
    volume_test::Names names{{"top", FSNAME_DIRECTORY}};
    EXPECT_EQ(RCopy(names.handle, ftp_, local_, RCOPY_RECURSIVE, recorder_.user(),
                    volume_test::Recorder::callback),
              0);
    std::vector<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(on_c("work")))
        copied.push_back(fs::relative(entry.path(), on_c("work")).string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"top", "top/file.txt"}));
    // The directory was listed once: its file came with its subdirectories.
    const auto commands = server_->commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& command) { return command.starts_with("NLST"); }),
              1)
        << ::testing::PrintToString(commands);
}

// A greeting or a reply that never ends, and Telnet negotiations sent without end to a client
// whose answers the server never reads: the open ends by itself, within the reply time-out
// however fast the bytes come, and a well-behaved server is served afterwards.
TEST_F(FtpHostileServer, EndlessRepliesAndNegotiationsEndTheOpen) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[FTP_Protocol]\r\nReplyTimeout=2\r\n");
    for (const char* misbehaviour : {"endless_greeting", "endless_reply", "telnet_flood"}) {
        SCOPED_TRACE(misbehaviour);
        HostileSetup setup;
        setup.misbehaviour = misbehaviour;
        const int result = start(setup);
        EXPECT_LT(result, 0);
        if (result == 0) {
            FSClose(ftp_);
            opened_.pop_back();
        }
        server_.reset();
    }
    ASSERT_EQ(start(HostileSetup{}), 0);
    HGLOBAL directory = nullptr;
    EXPECT_EQ(PWD(ftp_, &directory), 0);
    EXPECT_EQ(volume_test::text_of(directory), "/");
    GlobalFree(directory);
}

// A server whose system nothing names: the user is asked, the choice is the volume's system
// (its listings are read by that system's parser), and Cancel fails the open and closes the
// connection.
TEST_F(FtpHostileServer, AnUnknownSystemIsAskedFor) {
    const struct {
        int list_index; // -1: Cancel
        int result;
        int os_type;
    } cases[] = {{-2, 0, FSOS_UNIX}, {2, 0, FSOS_MVS}, {-1, FSERR_CONNCANCELLED, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list_index);
        kvt::testing::clear_dialog_answers();
        std::string prompt;
        int preselected = -1;
        kvt::testing::answer_dialog("AUTODETECT_DLG", [&](kvt::testing::DialogAnswer& answer) {
            prompt = answer.text(IDC_AUTODETECT_TEXT);
            preselected = static_cast<int>(
                SendDlgItemMessageA(answer.hwnd(), IDC_AUTODETECT_LIST, CB_GETCURSEL, 0, 0));
            if (c.list_index >= 0)
                SendDlgItemMessageA(answer.hwnd(), IDC_AUTODETECT_LIST, CB_SETCURSEL,
                                    static_cast<WPARAM>(c.list_index), 0);
            answer.press(c.list_index == -1 ? IDCANCEL : IDOK);
        });
        HostileSetup setup;
        setup.syst = "QX-9 Type: Z";
        setup.listing = "-rw-r--r--   1 owner    group        5 Mar  3 12:00 a.txt\r\n";
        EXPECT_EQ(start(setup), c.result);
        const auto shown = kvt::testing::shown_dialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "File System Auto Detect");
        EXPECT_FALSE(shown[0].timed_out);
        EXPECT_EQ(preselected, FSOS_UNIX - 2) << "UNIX is chosen at the start";
        EXPECT_NE(prompt.find("could not automatically detect"), std::string::npos);
        if (c.result == 0) {
            auto* record = static_cast<FS_RECORD*>(GlobalLock(ftp_));
            EXPECT_EQ(record->bOSType, c.os_type);
            GlobalUnlock(ftp_);
            if (c.os_type == FSOS_UNIX) {
                // The chosen system's parser reads the listing.
                HGLOBAL od = nullptr, path = volume_test::block("");
                ASSERT_EQ(DirOpen(&od, path, ftp_), 0);
                DIR_ENTRY entries[4];
                ASSERT_EQ(WRead(od, entries, 4), 1);
                EXPECT_EQ(volume_test::text_of(entries[0].hName), "a.txt");
                GlobalFree(entries[0].hName);
                GlobalFree(entries[0].hDetail);
                WClose(od);
                GlobalFree(path);
            }
            FSClose(ftp_);
            opened_.pop_back();
        } else {
            FSClose(ftp_);
            EXPECT_TRUE(sent(*server_, "QUIT"));
        }
        server_.reset();
    }
}

// Get Info on a directory whose listing runs past what the driver keeps: the lines up to there
// are given, and a box says the listing is not complete.
TEST_F(FtpHostileServer, AnInfoListingTooLongIsGivenAsFarAsReadAndTold) {
    const std::string line = "-rw-r--r--   1 owner    group     4096 Mar  3 12:00 entry.txt\r\n";
    HostileSetup setup;
    while (setup.listing.size() <= 65u * 1024 * 1024) setup.listing += line;
    ASSERT_EQ(start(setup), 0);
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_with_button("Zelkor FTP", IDOK);
    struct Lines {
        static int WINAPI callback(LPCSTR, int, LONG_PTR user) {
            ++*reinterpret_cast<std::size_t*>(user);
            return 0;
        }
    };
    std::size_t lines = 0;
    auto* record = static_cast<FS_RECORD*>(GlobalLock(ftp_));
    record->lAppWord2 = reinterpret_cast<LONG_PTR>(&lines);
    HGLOBAL names = nullptr;
    AddNameToList(&names, "big", FSNAME_DIRECTORY);
    EXPECT_EQ(GetFileInfo(names, record, Lines::callback), 0);
    DeleteNameList(names);
    GlobalUnlock(ftp_);
    EXPECT_GT(lines, 64u * 1024 * 1024 / line.size() - 2);
    EXPECT_LT(lines, setup.listing.size() / line.size());
    const auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Zelkor FTP");
    EXPECT_EQ(shown[0].message, "Not enough memory for a complete listing.");
    EXPECT_TRUE(shown[0].answered);
}

} // namespace
} // namespace ftpdrv
