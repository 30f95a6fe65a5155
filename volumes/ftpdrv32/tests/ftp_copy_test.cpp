// The FTP volume's commands and copies through the switch: the directory commands against a
// scripted server (what each reply must become) and against Debian's vsftpd; downloads,
// uploads and server-to-server copies through the copy engine between vsftpd and the local
// driver, checked against the bytes vsftpd stores and serves (it keeps ASCII uploads as they
// arrive on the wire, so a stored file shows the wire form).
#include "scripted_server.h"
#include "vsftpd_peer.h"

#include "control/ftp_connection.h"
#include "protocol/protocol_ids.h"
#include "volume_fixture.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ftpdrv {
namespace {

using namespace std::string_literals;
using ftp_test::hear;
using ftp_test::say;
using volume_test::block;
using volume_test::on_c;
using volume_test::text_of;

HGLOBAL open_ftp(std::uint16_t port, BYTE os_type = FSOS_AUTODETECT,
                 DWORD options = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS, WORD character_set = 0) {
    FS_OPEN_INFO info{};
    info.wCharacterSet = character_set;
    info.bKind = FS_KIND_FTP;
    info.bOSType = os_type;
    info.dwOptions = options;
    info.wControlPort = port;
    HGLOBAL fs = nullptr;
    const int result = FSOpen(&fs, "127.0.0.1", "anonymous", "guest@", nullptr, &info);
    EXPECT_EQ(result, 0);
    if (result != 0 && fs) {
        FSClose(fs);
        fs = nullptr;
    }
    return fs;
}

FtpConnection& connection_of(HGLOBAL fs) {
    auto* record = static_cast<FS_RECORD*>(GlobalLock(fs));
    auto& connection = *static_cast<FtpConnection*>(record->lpDriverState);
    GlobalUnlock(fs);
    return connection;
}

int ftp_pwd(HGLOBAL fs, std::string& out) {
    HGLOBAL directory = nullptr;
    const int result = PWD(fs, &directory);
    if (directory) {
        out = text_of(directory);
        GlobalFree(directory);
    }
    return result;
}

template <typename Call> int by_name(Call call, const std::string& name, HGLOBAL fs) {
    HGLOBAL text = block(name);
    const int result = call(text, fs);
    GlobalFree(text);
    return result;
}

TEST(FtpCommands, RepliesOfAScriptedServer) {
    ftp_test::ScriptedServer server({
        say("220 ready\r\n"),
        hear(),
        say("331 pass\r\n"),
        hear(),
        say("230 in\r\n"),
        hear(),
        say("500 MKD not understood\r\n"),
        hear(),
        say("257 \"a\" created\r\n"),
        hear(),
        say("550 Permission denied\r\n"),
        hear(),
        say("257 \"/usr/home\" is current directory.\r\n"),
        hear(),
        say("250 CWD ok\r\n"),
        hear(),
        say("257 /tmp\r\n"),
        hear(),
        say("550 No such file or directory\r\n"),
        hear(),
        say("553 Not allowed\r\n"),
        hear(),
        say("350 ready for RNTO\r\n"),
        hear(),
        say("250 renamed\r\n"),
        hear(),
        say("502 RMD not implemented\r\n"),
        hear(),
        say("250 removed\r\n"),
        hear(),
        say("221 bye\r\n"),
    });
    HGLOBAL fs = open_ftp(server.port(), FSOS_UNIX);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(by_name(MkDir, "a", fs), 0);
    EXPECT_EQ(by_name(MkDir, "b", fs), FSERR_INVAL); // 550: no second try
    std::string directory;
    EXPECT_EQ(ftp_pwd(fs, directory), 0);
    EXPECT_EQ(directory, "/usr/home");
    EXPECT_EQ(ftp_pwd(fs, directory), 0); // from the cache: nothing sent
    EXPECT_EQ(directory, "/usr/home");
    EXPECT_EQ(by_name(ChDir, "sub", fs), 2);
    EXPECT_EQ(ftp_pwd(fs, directory), FSERR_OPNOTSUPP); // no quotes, no blank
    EXPECT_EQ(by_name(Delete, "gone", fs), FSERR_ACCES);
    EXPECT_EQ(by_name(Delete, "kept", fs), FSERR_NOENT);
    HGLOBAL from = block("old"), to = block("new");
    EXPECT_EQ(Rename(from, to, fs), 2);
    GlobalFree(from);
    GlobalFree(to);
    EXPECT_EQ(by_name(RmDir, "a", fs), 2);
    EXPECT_EQ(by_name(Delete, "two\r\nDELE lines", fs), FSERR_INVAL); // never sent
    FSClose(fs);
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{"USER anonymous\r\n", "PASS guest@\r\n", "MKD a\r\n",
                                        "XMKD a\r\n", "MKD b\r\n", "PWD\r\n", "CWD sub\r\n",
                                        "PWD\r\n", "DELE gone\r\n", "DELE kept\r\n", "RNFR old\r\n",
                                        "RNTO new\r\n", "RMD a\r\n", "XRMD a\r\n", "QUIT\r\n"}));
}

// Compares contents without printing megabytes of bytes when they differ.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << at;
}

int WINAPI go_on(LPARAM, int, LPARAM, LPARAM) {
    return 0;
}

class FtpVsftpdCopy : public volume_test::VolumeTest {
  protected:
    void SetUp() override {
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
        std::filesystem::create_directories(on_c("work"));
        local_ = open_local("\\work");
        ftp_ = open_ftp(peer_.port());
        ASSERT_NE(ftp_, nullptr);
        opened_.push_back(ftp_);
    }

    std::filesystem::path served(const std::string& name) const {
        return std::filesystem::path(peer_.root()) / name;
    }
    void serve(const std::string& name, const std::string& contents) const {
        ftp_test::serve_file(served(name), contents);
    }

    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
    HGLOBAL local_ = nullptr;
    HGLOBAL ftp_ = nullptr;
    volume_test::Recorder recorder_;
};

TEST_F(FtpVsftpdCopy, DirectoryCommands) {
    std::string start;
    ASSERT_EQ(ftp_pwd(ftp_, start), 0);
    EXPECT_EQ(start, "/");
    EXPECT_EQ(by_name(MkDir, "incoming/made", ftp_), 0);
    EXPECT_TRUE(std::filesystem::is_directory(served("incoming/made")));
    EXPECT_EQ(by_name(MkDir, "incoming/made", ftp_), FSERR_INVAL); // 550 Create directory failed
    EXPECT_EQ(by_name(ChDir, "incoming/made", ftp_), 2);
    std::string now;
    EXPECT_EQ(ftp_pwd(ftp_, now), 0);
    EXPECT_EQ(now, "/incoming/made");
    EXPECT_EQ(by_name(ChDir, "/nowhere", ftp_), FSERR_ACCES); // 550 Failed to change directory

    serve("incoming/f.txt", "x");
    EXPECT_EQ(by_name(ChDir, "/incoming", ftp_), 2);
    HGLOBAL from = block("f.txt"), to = block("g.txt");
    EXPECT_EQ(Rename(from, to, ftp_), 2);
    EXPECT_EQ(Rename(from, to, ftp_), FSERR_ACCES); // RNFR of a missing name: 550
    GlobalFree(from);
    GlobalFree(to);
    EXPECT_TRUE(std::filesystem::exists(served("incoming/g.txt")));

    // Attributes: a directory is that only; a file is not one; the probe comes back.
    HGLOBAL attributes = GlobalAlloc(GHND, sizeof(FS_ATTRIBUTES));
    HGLOBAL name = block("made");
    EXPECT_EQ(GetAttributes(name, ftp_, attributes), 0);
    EXPECT_EQ(static_cast<FS_ATTRIBUTES*>(GlobalLock(attributes))->bFlags, FSA_DIRECTORY);
    GlobalUnlock(attributes);
    GlobalFree(name);
    name = block("g.txt");
    EXPECT_EQ(GetAttributes(name, ftp_, attributes), 0);
    EXPECT_EQ(static_cast<FS_ATTRIBUTES*>(GlobalLock(attributes))->bFlags, 0);
    GlobalUnlock(attributes);
    GlobalFree(name);
    GlobalFree(attributes);
    EXPECT_EQ(ftp_pwd(ftp_, now), 0);
    EXPECT_EQ(now, "/incoming");

    EXPECT_EQ(by_name(Delete, "g.txt", ftp_), 0);
    EXPECT_EQ(by_name(Delete, "g.txt", ftp_), FSERR_ACCES);
    EXPECT_EQ(by_name(RmDir, "made", ftp_), 2);
    EXPECT_FALSE(std::filesystem::exists(served("incoming/made")));
}

// The names and kinds of a listing of the current directory, read two entries a call; the
// filter leaves out what the kinds say.
std::vector<std::pair<std::string, int>> list_names(HGLOBAL fs, int filter, int& result) {
    std::vector<std::pair<std::string, int>> names;
    HGLOBAL od = nullptr;
    HGLOBAL path = block("");
    result = DirOpen(&od, path, fs);
    GlobalFree(path);
    if (result != 0) return names;
    WIOCtl(od, FS_IOCTL_FILTER, filter);
    DIR_ENTRY entries[2];
    int n = 0;
    while ((n = WRead(od, entries, 2)) > 0) {
        for (int i = 0; i < n; ++i) {
            names.emplace_back(text_of(entries[i].hName), entries[i].bKind);
            GlobalFree(entries[i].hName);
            if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        }
    }
    if (n < 0) result = n;
    WClose(od);
    return names;
}

TEST_F(FtpVsftpdCopy, NameListingProbesEachName) {
    // Without parsing of directory lists the volume lists with NLST and asks about each name.
    HGLOBAL names_only = open_ftp(peer_.port(), FSOS_AUTODETECT, FTPOPT_SELECTPORT);
    ASSERT_NE(names_only, nullptr);
    opened_.push_back(names_only);
    std::filesystem::create_directories(served("sub dir"));
    serve("a file.txt", "x");
    serve("b.bin", "y");
    using Names = std::vector<std::pair<std::string, int>>;
    int result = 1;
    EXPECT_EQ(list_names(names_only, FSL_DIRS | FSL_FILES, result),
              (Names{{"a file.txt", 2}, {"b.bin", 2}, {"incoming", 1}, {"sub dir", 1}}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list_names(names_only, FSL_DIRS, result), (Names{{"incoming", 1}, {"sub dir", 1}}));
    // Every probe came back to where the listing started.
    std::string now;
    EXPECT_EQ(ftp_pwd(names_only, now), 0);
    EXPECT_EQ(now, "/");
}

TEST_F(FtpVsftpdCopy, FileInfoPassesEveryLine) {
    serve("b.bin", "12345");
    serve("c.txt", "x");
    struct Lines {
        static int WINAPI callback(LPCSTR line, int length, LONG_PTR user) {
            auto& lines = *reinterpret_cast<std::vector<std::string>*>(user);
            EXPECT_EQ(static_cast<int>(std::strlen(line)), length);
            lines.emplace_back(line, static_cast<std::size_t>(length));
            return 0;
        }
    };
    std::vector<std::string> lines;
    auto* record = static_cast<FS_RECORD*>(GlobalLock(ftp_));
    record->lAppWord2 = reinterpret_cast<LONG_PTR>(&lines);
    HGLOBAL names = nullptr;
    AddNameToList(&names, "b.bin", FSNAME_FILE);
    AddNameToList(&names, "c.txt", FSNAME_FILE);
    EXPECT_EQ(GetFileInfo(names, record, Lines::callback), 0);
    DeleteNameList(names);
    GlobalUnlock(ftp_);
    ASSERT_EQ(lines.size(), 2u);
    // vsftpd's long listing line of each file: mode first, name last, size before the date.
    EXPECT_TRUE(lines[0].starts_with("-rw-r--r--") && lines[0].ends_with(" b.bin")) << lines[0];
    EXPECT_NE(lines[0].find(" 5 "), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" c.txt")) << lines[1];
}

std::string binary_contents(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 2654435761u) >> 13);
    return out;
}

TEST_F(FtpVsftpdCopy, DownloadsByGuess) {
    struct Case {
        const char* name;
        std::string remote;
        std::string local;
    };
    const std::string big = binary_contents(3 * 1024 * 1024 + 7);
    const std::vector<Case> cases = {
        {"image.bin", big, big},
        {"unix.txt", "one\ntwo\n\nthree\n", "one\ntwo\n\nthree\n"}, // the server's own LF
        {"dos.txt", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"no-line-end.txt", "just words", "just words"}, // asked, and taken as text
        {"empty", "", ""},
    };
    kvt::testing::answer_dialog("FTP_FILETYPE_DLG", [](kvt::testing::DialogAnswer& dialog) {
        dialog.press(IDC_FILETYPE_TRANSFER);
    });
    for (const Case& c : cases) {
        serve(c.name, c.remote);
        EXPECT_EQ(CopyOneFile(ftp_, local_, c.name, c.name, 0, recorder_.user(),
                              volume_test::Recorder::callback),
                  0)
            << c.name;
        EXPECT_TRUE(same_bytes(kvt::testing::read_file(on_c("work/"s + c.name).string()), c.local))
            << c.name;
    }
}

// Text without a line end is left to the user: transferred as chosen, skipped, or the copy
// cancelled, and the choice kept for the remaining files when asked to.
TEST_F(FtpVsftpdCopy, FileTypeQuestion) {
    serve("plain", "no line end at all");
    serve("more", "line\n");
    std::string name, system;
    int answer = IDC_FILETYPE_TRANSFER;
    bool same_type = false;
    int asked = 0;
    std::string window_class;
    kvt::testing::answer_dialog("FTP_FILETYPE_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        ++asked;
        char class_name[64] = {};
        GetClassNameA(dialog.hwnd(), class_name, sizeof class_name);
        window_class = class_name;
        name = dialog.text(IDC_FILETYPE_NAME);
        system = dialog.text(IDC_STATUS_SYSTEM);
        dialog.press(IDC_OPTION_BINARY);
        if (same_type) dialog.press(IDC_FILETYPE_SAME);
        dialog.press(answer);
    });
    const auto copy = [&](const char* file) {
        std::filesystem::remove(on_c("work/"s + file));
        return CopyOneFile(ftp_, local_, file, file, 0, LPARAM(0), go_on);
    };
    EXPECT_EQ(copy("plain"), 0);
    EXPECT_EQ(window_class, "FTP_FileTypeDialog");
    EXPECT_EQ(name, "plain");
    EXPECT_EQ(system, "UNIX");
    EXPECT_EQ(kvt::testing::read_file(on_c("work/plain").string()), "no line end at all");

    answer = IDC_FILETYPE_SKIP;
    EXPECT_EQ(copy("plain"), FSERR_SKIPPED);
    EXPECT_FALSE(std::filesystem::exists(on_c("work/plain")));
    answer = IDCANCEL;
    EXPECT_EQ(copy("plain"), 0); // the engine reports a cancel as 0
    EXPECT_FALSE(std::filesystem::exists(on_c("work/plain")));
    EXPECT_EQ(asked, 3);

    // Binary for the rest of the copy: the next file, with a line end, is neither asked about
    // nor converted.
    answer = IDC_FILETYPE_TRANSFER;
    same_type = true;
    HGLOBAL names = nullptr;
    AddNameToList(&names, "plain", FSNAME_FILE);
    AddNameToList(&names, "more", FSNAME_FILE);
    EXPECT_EQ(RCopy(names, ftp_, local_, 0, LPARAM(0), go_on), 0);
    DeleteNameList(names);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(kvt::testing::read_file(on_c("work/more").string()), "line\n");
}

TEST_F(FtpVsftpdCopy, UploadsByGuess) {
    struct Case {
        const char* name;
        std::string local;
        std::string stored;
        int result;
    };
    const std::string big = binary_contents(2 * 1024 * 1024 + 3);
    std::string text;
    for (int i = 0; i < 5; ++i) text += "0123456789 abcdefghi\r\n"; // 110 printable bytes
    const std::vector<Case> cases = {
        {"image.bin", big, big, 0},
        {"text.txt", text, text, 0},                 // TYPE A, bytes unchanged on the wire
        {"bare-cr.txt", "a\rb\r", "a\r\0b\r\0"s, 0}, // a bare CR travels as CR NUL
        {"empty", "", "", 0},
        // The record tag asks for STRU R, which vsftpd refuses ("504 Bad STRU command").
        {"tagged", "\x78\x56\x34\x12\x21\x43\x65\x87rest"s, "", FSERR_BADREPLY},
    };
    ASSERT_EQ(by_name(ChDir, "incoming", ftp_), 2);
    for (const Case& c : cases) {
        volume_test::write_file("work/"s + c.name, c.local);
        const std::string target = "incoming/"s + c.name;
        EXPECT_EQ(CopyOneFile(local_, ftp_, c.name, c.name, 0, recorder_.user(),
                              volume_test::Recorder::callback),
                  c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_TRUE(same_bytes(kvt::testing::read_file(served(target).string()), c.stored))
                << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(served(target))) << c.name;
        }
    }
}

TEST_F(FtpVsftpdCopy, FailuresLeaveNothingUnderTheName) {
    // A source the server will not give: the caller is told its name, as of a local file that
    // cannot be read, and the local file the engine opened is gone again.
    EXPECT_EQ(CopyOneFile(ftp_, local_, "missing.bin", "missing.bin", 0, recorder_.user(),
                          volume_test::Recorder::callback),
              0);
    EXPECT_NE(std::find(recorder_.events.begin(), recorder_.events.end(),
                        "name missing.bin " + std::to_string(FSERR_SRCOPEN)),
              recorder_.events.end());
    EXPECT_FALSE(std::filesystem::exists(on_c("work/missing.bin")));
    // The caller may stop the copy there instead.
    recorder_.answer = [](int code, LPARAM, LPARAM b) {
        const bool unreadable = code == FSCB_NAME_PROBLEM &&
                                reinterpret_cast<LPFS_NAME_PROBLEM>(b)->lError == FSERR_SRCOPEN;
        return unreadable ? FSERR_SKIPPED : 0;
    };
    EXPECT_EQ(CopyOneFile(ftp_, local_, "missing.bin", "missing.bin", 0, recorder_.user(),
                          volume_test::Recorder::callback),
              FSERR_SKIPPED);

    // A download stopped by the caller part way (the engine reports a cancel as 0): the
    // partial file is removed, and the session still answers afterwards.
    serve("large.bin", binary_contents(8 * 1024 * 1024));
    recorder_.answer = [](int code, LPARAM, LPARAM b) {
        return code == FSCB_PROGRESS && b > 1024 * 1024 ? -1 : 0;
    };
    EXPECT_EQ(CopyOneFile(ftp_, local_, "large.bin", "large.bin", 0, recorder_.user(),
                          volume_test::Recorder::callback),
              0);
    EXPECT_FALSE(std::filesystem::exists(on_c("work/large.bin")));
    std::string now;
    EXPECT_EQ(ftp_pwd(ftp_, now), 0);

    // An upload into a directory the server will not write: nothing is left on either side.
    volume_test::write_file("work/up.bin", binary_contents(1000));
    EXPECT_EQ(CopyOneFile(local_, ftp_, "up.bin", "up.bin", 0, LPARAM(0), go_on), FSERR_DSTPERM);
    EXPECT_FALSE(std::filesystem::exists(served("up.bin")));
    EXPECT_TRUE(std::filesystem::exists(on_c("work/up.bin")));
}

// A tree with links sent to a server: a link to a file goes as the file's contents; a link to
// a directory and one that leads nowhere are named to the caller (here told to skip them), so
// that nothing is left out without a word.
TEST_F(FtpVsftpdCopy, LinksInATreeSentToAServer) {
    volume_test::write_file("work/t/real.txt", "real");
    volume_test::write_file("work/elsewhere/inner.txt", "inner");
    std::filesystem::create_symlink("real.txt", on_c("work/t/file-link"));
    std::filesystem::create_symlink(on_c("work/elsewhere"), on_c("work/t/dir-link"));
    std::filesystem::create_symlink("nowhere", on_c("work/t/dangling"));
    ASSERT_EQ(by_name(ChDir, "incoming", ftp_), 2);
    recorder_.answer = [](int code, LPARAM, LPARAM b) {
        const bool refused =
            code == FSCB_NAME_PROBLEM && reinterpret_cast<LPFS_NAME_PROBLEM>(b)->lError != 0;
        return refused ? FSCB_SKIP : 0;
    };
    volume_test::Names names{{"t", FSNAME_DIRECTORY}};
    EXPECT_EQ(RCopy(names.handle, local_, ftp_, RCOPY_RECURSIVE, recorder_.user(),
                    volume_test::Recorder::callback),
              0);
    std::vector<std::string> problems;
    for (const std::string& e : recorder_.events)
        if (e.starts_with("name") && !e.ends_with(" 0")) problems.push_back(e);
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (std::vector<std::string>{"name dangling -2", "name dir-link -21"}));
    EXPECT_EQ(volume_test::names_in(served("incoming/t")),
              (std::vector<std::string>{"file-link", "real.txt"}));
    EXPECT_EQ(kvt::testing::read_file(served("incoming/t/file-link").string()), "real");
}

// A tree with links fetched from the server: a link to a file comes as the file's contents,
// a link to a directory is named to the caller (here told to skip it), never followed.
TEST_F(FtpVsftpdCopy, LinksInATreeFetchedFromAServer) {
    std::filesystem::create_directories(served("t"));
    std::filesystem::create_directories(served("elsewhere"));
    serve("t/real.txt", "real\n");
    serve("elsewhere/inner.txt", "inner");
    std::filesystem::create_symlink("real.txt", served("t/file-link"));
    std::filesystem::create_symlink("../elsewhere", served("t/dir-link"));
    recorder_.answer = [](int code, LPARAM, LPARAM b) {
        const bool refused =
            code == FSCB_NAME_PROBLEM && reinterpret_cast<LPFS_NAME_PROBLEM>(b)->lError != 0;
        return refused ? FSCB_SKIP : 0;
    };
    volume_test::Names names{{"t", FSNAME_DIRECTORY}};
    EXPECT_EQ(RCopy(names.handle, ftp_, local_, RCOPY_RECURSIVE, recorder_.user(),
                    volume_test::Recorder::callback),
              0);
    std::vector<std::string> problems;
    for (const std::string& e : recorder_.events)
        if (e.starts_with("name") && !e.ends_with(" 0")) problems.push_back(e);
    EXPECT_EQ(problems, std::vector<std::string>{"name dir-link -21"});
    EXPECT_EQ(volume_test::names_in(on_c("work/t")),
              (std::vector<std::string>{"file-link", "real.txt"}));
    EXPECT_EQ(kvt::testing::read_file(on_c("work/t/file-link").string()), "real\n");
}

// A download over an existing file that fails keeps the file: stopped by the caller here, and
// on a full disk in a child of its own below.
TEST_F(FtpVsftpdCopy, AFailedDownloadOverAFileKeepsIt) {
    serve("large.bin", binary_contents(8 * 1024 * 1024));
    volume_test::write_file("work/large.bin", "old");
    recorder_.answer = [](int code, LPARAM, LPARAM b) {
        return code == FSCB_PROGRESS && b > 1024 * 1024 ? -1 : 0;
    };
    EXPECT_EQ(CopyOneFile(ftp_, local_, "large.bin", "large.bin", RCOPY_OVERWRITE, recorder_.user(),
                          volume_test::Recorder::callback),
              0);
    EXPECT_EQ(kvt::testing::read_file(on_c("work/large.bin").string()), "old");
    EXPECT_EQ(volume_test::names_in(on_c("work")), std::vector<std::string>{"large.bin"});
}

// 5 MB from the server at args[0] over a 1 MB file on a disk of 2 MB, in a mount namespace of
// this child's own.
KVT_CHILD_MAIN(download_over_a_file_on_a_full_disk) {
    const std::string old_contents(1 << 20, 'o');
    if (!volume_test::mount_small_disk("full", "2m")) return volume_test::child_cannot_isolate;
    volume_test::write_file("full/data.bin", old_contents);
    HGLOBAL local = volume_test::VolumeTest::local_volume();
    if (!local || volume_test::VolumeTest::chdir(local, "\\full") < 0) return 1;
    HGLOBAL ftp = open_ftp(static_cast<std::uint16_t>(std::stoi(args.at(0))));
    if (!ftp) return 1;
    const int result =
        CopyOneFile(ftp, local, "data.bin", "data.bin", RCOPY_OVERWRITE, LPARAM(0), go_on);
    FSClose(ftp);
    FSClose(local);
    if (result != FSERR_DISKFULL) return 2;
    if (volume_test::contents_of(on_c("full/data.bin")) != old_contents) return 3;
    if (volume_test::names_in(on_c("full")) != std::vector<std::string>{"data.bin"}) return 4;
    return 0;
}

TEST_F(FtpVsftpdCopy, AFailedDownloadOverAFileOnAFullDiskKeepsTheFile) {
    serve("data.bin", binary_contents(5 * 1024 * 1024));
    const int outcome = kvt::testing::run_child("download_over_a_file_on_a_full_disk",
                                                {std::to_string(peer_.port())});
    if (outcome == volume_test::child_cannot_isolate)
        GTEST_SKIP() << "no mount namespace for this process";
    // 2: not reported as a full disk; 3: the old file changed or went; 4: something left beside it.
    EXPECT_EQ(outcome, 0);
}

// A download from the server at args[0] into \\work, args[1] the name, args[2] "overwrite" or
// "new": past its first megabyte it says so in work/killed.mark and waits to be killed.
KVT_CHILD_MAIN(download_until_killed) {
    HGLOBAL local = volume_test::VolumeTest::local_volume();
    if (!local || volume_test::VolumeTest::chdir(local, "\\work") < 0) return 1;
    HGLOBAL ftp = open_ftp(static_cast<std::uint16_t>(std::stoi(args.at(0))));
    if (!ftp) return 1;
    const int flags = args.at(2) == "overwrite" ? RCOPY_OVERWRITE : 0;
    auto wait_to_be_killed = [](LPARAM, int code, LPARAM, LPARAM b) -> int {
        if (code != FSCB_PROGRESS || b <= 1024 * 1024) return 0;
        if (!std::filesystem::exists(on_c("work/killed.mark")))
            volume_test::write_file("work/killed.mark", "");
        for (int i = 0; i < 600; ++i) usleep(50'000);
        return -1;
    };
    CopyOneFile(ftp, local, args.at(1).c_str(), args.at(1).c_str(), flags, LPARAM(0),
                wait_to_be_killed);
    return 2; // not killed in time
}

// A download killed part way with SIGKILL leaves nothing under the file's name, and a file it
// was to replace as it was.
TEST_F(FtpVsftpdCopy, ADownloadKilledPartWayLeavesNothingUnderItsName) {
    serve("tr.bin", binary_contents(6 * 1024 * 1024 + 512 * 1024));
    volume_test::write_file("work/old.bin", "old");
    serve("old.bin", binary_contents(6 * 1024 * 1024));
    for (const char* mode : {"new", "overwrite"}) {
        SCOPED_TRACE(mode);
        const std::string name = std::string(mode) == "new" ? "tr.bin" : "old.bin";
        std::filesystem::remove(on_c("work/killed.mark"));
        const pid_t child = kvt::testing::spawn_child(
            "download_until_killed", {std::to_string(peer_.port()), name, mode});
        bool marked = false;
        for (int i = 0; i < 600 && !marked; ++i) {
            marked = std::filesystem::exists(on_c("work/killed.mark"));
            if (!marked) usleep(50'000);
        }
        kill(child, SIGKILL);
        EXPECT_EQ(kvt::testing::wait_child(child), -1);
        ASSERT_TRUE(marked) << "the download never passed its first megabyte";
        EXPECT_FALSE(std::filesystem::exists(on_c("work/tr.bin")));
        EXPECT_EQ(kvt::testing::read_file(on_c("work/old.bin").string()), "old");
    }
}

// With the code-set library (the suite's stand-in: its host code set 2 has capitals only),
// text, commands, replies and listings are converted on their way in and out; binary data is
// not.
class FtpCodeSets : public volume_test::VolumeTest {
  protected:
    void SetUp() override {
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
        // Before the driver's first load: it binds the library when it is attached.
        setenv("KVT_LIBPATH", NETUTIL_STAND_IN_DIR ":" KVT_SUITE_BIN_DIR, 1);
    }
    void TearDown() override {
        VolumeTest::TearDown();
        setenv("KVT_LIBPATH", KVT_SUITE_BIN_DIR, 1);
    }
    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
};

TEST_F(FtpCodeSets, TextAndNamesAreConvertedBinaryIsNot) {
    std::filesystem::create_directories(on_c("work"));
    HGLOBAL local = open_local("\\work");
    // The system is named: the stand-in's small letters would hide vsftpd's SYST answer.
    HGLOBAL ftp = open_ftp(peer_.port(), FSOS_UNIX, FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS, 2);
    ASSERT_NE(ftp, nullptr);
    opened_.push_back(ftp);
    // The host's names are in capitals; the local side knows them in small letters.
    const std::filesystem::path root(peer_.root());
    ftp_test::serve_file(root / "HOST.TXT", "FROM THE HOST\n");
    const std::string binary = binary_contents(5000);
    ftp_test::serve_file(root / "DATA.BIN", binary);
    int result = 1;
    EXPECT_EQ(list_names(ftp, FSL_FILES, result),
              (std::vector<std::pair<std::string, int>>{{"data.bin", 2}, {"host.txt", 2}}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CopyOneFile(ftp, local, "host.txt", "host.txt", 0, LPARAM(0), go_on), 0);
    EXPECT_EQ(kvt::testing::read_file(on_c("work/host.txt").string()), "from the host\n");
    EXPECT_EQ(CopyOneFile(ftp, local, "data.bin", "data.bin", 0, LPARAM(0), go_on), 0);
    EXPECT_TRUE(same_bytes(kvt::testing::read_file(on_c("work/data.bin").string()), binary));

    std::filesystem::create_directories(root / "UP");
    ::chmod((root / "UP").c_str(), 0777);
    ASSERT_EQ(by_name(ChDir, "up", ftp), 2);
    std::string directory;
    EXPECT_EQ(ftp_pwd(ftp, directory), 0);
    EXPECT_EQ(directory, "/up");
    volume_test::write_file("work/local.txt", "Typed here\r\n");
    EXPECT_EQ(CopyOneFile(local, ftp, "local.txt", "local.txt", 0, LPARAM(0), go_on), 0);
    EXPECT_EQ(kvt::testing::read_file((root / "UP" / "LOCAL.TXT").string()), "TYPED HERE\r\n");
    EXPECT_EQ(CopyOneFile(local, ftp, "data.bin", "data.bin", 0, LPARAM(0), go_on), 0);
    EXPECT_TRUE(same_bytes(kvt::testing::read_file((root / "UP" / "DATA.BIN").string()), binary));
}

// Relayed text goes from one server's character set into the other's (the stand-in's hosts
// keep text in capitals, the local set in small letters); between servers of the same set it
// is left alone, where a trip through the local set would lose the small letters.
TEST_F(FtpCodeSets, RelayedTextChangesCharacterSet) {
    ftp_test::VsftpdPeer other{kvt::testing::root_dir(), "other"};
    ASSERT_TRUE(other.available());
    const DWORD options = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    HGLOBAL converting = open_ftp(peer_.port(), FSOS_UNIX, options, 2);
    HGLOBAL converting_too = open_ftp(other.port(), FSOS_UNIX, options, 2);
    HGLOBAL plain = open_ftp(other.port(), FSOS_UNIX, options);
    ASSERT_TRUE(converting && converting_too && plain);
    for (HGLOBAL fs : {converting, converting_too, plain}) opened_.push_back(fs);
    const std::filesystem::path root(peer_.root());
    const std::filesystem::path other_root(other.root());
    // Writable directories named as the converting sides see them.
    for (const std::filesystem::path& up : {root / "UP", other_root / "UP"}) {
        std::filesystem::create_directories(up);
        ::chmod(up.c_str(), 0777);
    }
    ASSERT_EQ(by_name(ChDir, "incoming", plain), 2);
    ASSERT_EQ(by_name(ChDir, "up", converting_too), 2);
    ftp_test::serve_file(root / "HOST.TXT", "FROM THE HOST\n");
    ftp_test::serve_file(root / "MIXED.TXT", "MiXeD\n");
    const std::string binary = binary_contents(5000);
    ftp_test::serve_file(root / "DATA.BIN", binary);
    ftp_test::serve_file(other_root / "low.txt", "typed here\n");

    EXPECT_EQ(CopyOneFile(converting, plain, "host.txt", "host.txt", 0, LPARAM(0), go_on), 0);
    EXPECT_EQ(kvt::testing::read_file((other_root / "incoming" / "host.txt").string()),
              "from the host\r\n");
    EXPECT_EQ(CopyOneFile(converting, plain, "data.bin", "data.bin", 0, LPARAM(0), go_on), 0);
    EXPECT_TRUE(same_bytes(kvt::testing::read_file((other_root / "incoming" / "data.bin").string()),
                           binary));
    EXPECT_EQ(
        CopyOneFile(converting, converting_too, "mixed.txt", "mixed.txt", 0, LPARAM(0), go_on), 0);
    EXPECT_EQ(kvt::testing::read_file((other_root / "UP" / "MIXED.TXT").string()), "MiXeD\r\n");

    ASSERT_EQ(by_name(ChDir, "/", plain), 2);
    ASSERT_EQ(by_name(ChDir, "up", converting), 2);
    EXPECT_EQ(CopyOneFile(plain, converting, "low.txt", "low.txt", 0, LPARAM(0), go_on), 0);
    EXPECT_EQ(kvt::testing::read_file((root / "UP" / "LOW.TXT").string()), "TYPED HERE\r\n");
}

// Two servers at once: the copy goes straight from server to server when one side is in
// passive mode and takes PASV, else through this client.
class FtpServerToServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!source_.available()) GTEST_SKIP() << source_.why_unavailable();
        ASSERT_TRUE(destination_.available());
        ASSERT_TRUE(refusing_.available());
    }
    void TearDown() override {
        for (HGLOBAL fs : opened_) FSClose(fs);
    }
    HGLOBAL open(const ftp_test::VsftpdPeer& peer) {
        HGLOBAL fs = open_ftp(peer.port());
        if (fs) opened_.push_back(fs);
        return fs;
    }
    // Copies the source's name into the destination's incoming directory; the progress
    // reports the client saw (none when the data went from server to server).
    int copy(HGLOBAL from, HGLOBAL to, const char* name, int& progress_reports) {
        volume_test::Recorder recorder;
        recorder.record_progress = true;
        const int result =
            CopyOneFile(from, to, name, name, 0, recorder.user(), volume_test::Recorder::callback);
        progress_reports = 0;
        for (const std::string& event : recorder.events)
            if (event.starts_with("progress ") && event != "progress 0") ++progress_reports;
        return result;
    }

    ftp_test::VsftpdPeer source_{kvt::testing::root_dir(), "source"};
    ftp_test::VsftpdPeer destination_{kvt::testing::root_dir(), "destination"};
    ftp_test::VsftpdPeer refusing_{kvt::testing::root_dir(), "refusing", false};
    std::vector<HGLOBAL> opened_;
};

TEST_F(FtpServerToServer, RelayDirectAndRefusedPasv) {
    const std::string data = binary_contents(1024 * 1024 + 11);
    ftp_test::serve_file(std::filesystem::path(source_.root()) / "data.bin", data);
    ftp_test::serve_file(std::filesystem::path(source_.root()) / "unix.txt", "a\nb\n");
    HGLOBAL from = open(source_);
    HGLOBAL to = open(destination_);
    HGLOBAL refusing = open(refusing_);
    ASSERT_TRUE(from && to && refusing);
    ASSERT_EQ(by_name(ChDir, "incoming", to), 2);
    ASSERT_EQ(by_name(ChDir, "incoming", refusing), 2);
    const auto stored = [](const ftp_test::VsftpdPeer& peer, const std::string& name) {
        return kvt::testing::read_file(
            (std::filesystem::path(peer.root()) / "incoming" / name).string());
    };

    // Neither side passive: relayed, and text from a UNIX server goes out as CR LF text.
    int reports = 0;
    EXPECT_EQ(copy(from, to, "data.bin", reports), 0);
    EXPECT_TRUE(same_bytes(stored(destination_, "data.bin"), data));
    EXPECT_GT(reports, 0);
    EXPECT_EQ(copy(from, to, "unix.txt", reports), 0);
    EXPECT_TRUE(same_bytes(stored(destination_, "unix.txt"), "a\r\nb\r\n"));

    // The destination passive: PASV to it, PORT to the source, the data never passes here.
    std::filesystem::remove(std::filesystem::path(destination_.root()) / "incoming" / "data.bin");
    connection_of(to).flags3 |= kFlags3Passive;
    EXPECT_EQ(copy(from, to, "data.bin", reports), 0);
    EXPECT_TRUE(same_bytes(stored(destination_, "data.bin"), data));
    EXPECT_EQ(reports, 0);

    // A destination that refuses PASV gets the relay, and the copy still succeeds.
    connection_of(refusing).flags3 |= kFlags3Passive;
    EXPECT_EQ(copy(from, refusing, "data.bin", reports), 0);
    EXPECT_TRUE(same_bytes(stored(refusing_, "data.bin"), data));
    EXPECT_GT(reports, 0);
}

} // namespace
} // namespace ftpdrv
