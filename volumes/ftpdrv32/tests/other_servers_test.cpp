// The driver against pyftpdlib made to look like other systems: detection from SYST and
// listings in those systems' formats (lines as the parser tables have them, from NT's and
// Windows 95's servers), a listing of binary garbage, and a server-to-server copy from a
// server that refuses PORT, which is relayed instead; a VMS host serving its variable-length
// record and stream files, downloaded and relayed by the file-type guess.
#include "pyftpdlib_peer.h"
#include "vsftpd_peer.h"

#include "control/ftp_connection.h"
#include "protocol/protocol_ids.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using namespace std::string_literals;

using Names = std::vector<std::pair<std::string, int>>;

struct Opened {
    HGLOBAL fs = nullptr;
    ~Opened() {
        if (fs) FSClose(fs);
    }
    FS_RECORD* record() const { return static_cast<FS_RECORD*>(GlobalLock(fs)); }
};

int open_ftp(Opened& out, std::uint16_t port) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_AUTODETECT;
    info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    info.wControlPort = port;
    return FSOpen(&out.fs, "127.0.0.1", "anonymous", "guest@", nullptr, &info);
}

HGLOBAL text_block(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

Names list(HGLOBAL fs, int& result) {
    Names names;
    HGLOBAL od = nullptr;
    HGLOBAL path = text_block("");
    result = DirOpen(&od, path, fs);
    GlobalFree(path);
    if (result != 0) return names;
    DIR_ENTRY entries[4];
    int n = 0;
    while ((n = WRead(od, entries, 4)) > 0) {
        for (int i = 0; i < n; ++i) {
            names.emplace_back(static_cast<const char*>(GlobalLock(entries[i].hName)),
                               entries[i].bKind);
            GlobalUnlock(entries[i].hName);
            GlobalFree(entries[i].hName);
            if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        }
    }
    if (n < 0) result = n;
    WClose(od);
    return names;
}

TEST(FtpOtherSystems, DetectionAndListings) {
    struct Case {
        const char* what;
        const char* syst;
        std::string listing;
        int os_type;
        Names names;
    };
    const std::vector<Case> cases = {
        {"NT in its DOS style", "Windows_NT",
         "07-10-96  12:34PM       <DIR>          Program Files\r\n"
         "07-10-96  12:34PM                 1234 notes.txt\r\n",
         FSOS_NT_DOS, Names{{"Program Files", 1}, {"notes.txt", 2}}},
        {"Windows 95", "Windows_95 version 4.0",
         "<DIR>          07-10-96  12:34  Old Files\r\n"
         "          1234 07-10-96  12:34  a b.txt\r\n",
         FSOS_WIN95, Names{{"Old Files", 1}, {"a b.txt", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ftp_test::PyftpdlibSetup setup;
        setup.syst = c.syst;
        setup.listing = c.listing;
        ftp_test::PyftpdlibPeer peer(kvt::testing::root_dir(), "peer", setup);
        if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
        Opened opened;
        ASSERT_EQ(open_ftp(opened, peer.port()), 0);
        EXPECT_EQ(opened.record()->bOSType, c.os_type);
        GlobalUnlock(opened.fs);
        int result = 1;
        EXPECT_EQ(list(opened.fs, result), c.names);
        EXPECT_EQ(result, 0);
    }
}

// A UNIX listing larger than any receive, with a line too long to be one, an empty line and a
// last line without its CR LF: every other line is an entry, in order, however the listing
// falls across receives.
TEST(FtpOtherSystems, LongListingAcrossReceives) {
    ftp_test::PyftpdlibSetup setup;
    Names expected;
    setup.listing = "total 9000\r\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "file_" + std::to_string(i);
        setup.listing += "-rw-r--r--   1 owner    group  " + std::to_string(i * 13) +
                         " Dec 18 18:04 " + name + "\r\n";
        expected.emplace_back(name, 2);
        if (i == 1000)
            setup.listing += "-rw-r--r--   1 owner    group  1 Dec 18 18:04 " +
                             std::string(3000, 'y') + "\r\n\r\n";
    }
    setup.listing += "drwxr-xr-x   2 owner    group  4096 Dec 18  2019 last one";
    expected.emplace_back("last one", 1);
    ftp_test::PyftpdlibPeer peer(kvt::testing::root_dir(), "long", setup);
    if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
    Opened opened;
    ASSERT_EQ(open_ftp(opened, peer.port()), 0);
    int result = 1;
    EXPECT_EQ(list(opened.fs, result), expected);
    EXPECT_EQ(result, 0);
}

TEST(FtpOtherSystems, BinaryGarbageListing) {
    std::string garbage;
    for (unsigned i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 11);
    ftp_test::PyftpdlibSetup setup;
    setup.listing = garbage;
    ftp_test::PyftpdlibPeer peer(kvt::testing::root_dir(), "garbage", setup);
    if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
    Opened opened;
    ASSERT_EQ(open_ftp(opened, peer.port()), 0);
    int result = 1;
    const Names names = list(opened.fs, result);
    EXPECT_GE(result, 0); // whatever it makes of it, it ends
    // The session is still in step: a second listing and a directory change work.
    list(opened.fs, result);
    EXPECT_GE(result, 0);
    HGLOBAL path = text_block("/");
    EXPECT_EQ(ChDir(path, opened.fs), 2);
    GlobalFree(path);
}

TEST(FtpOtherSystems, ServerThatRefusesPortIsRelayed) {
    ftp_test::PyftpdlibSetup setup;
    setup.refuse_port = true;
    ftp_test::PyftpdlibPeer source(kvt::testing::root_dir(), "source", setup);
    if (!source.available()) GTEST_SKIP() << source.why_unavailable();
    ftp_test::VsftpdPeer destination(kvt::testing::root_dir(), "destination");
    if (!destination.available()) GTEST_SKIP() << destination.why_unavailable();
    std::string data;
    for (unsigned i = 0; i < 300000; ++i) data += static_cast<char>((i * 7919u) >> 3);
    ftp_test::serve_file(source.root() + "/data.bin", data);

    Opened from, to;
    ASSERT_EQ(open_ftp(from, source.port()), 0);
    ASSERT_EQ(open_ftp(to, destination.port()), 0);
    HGLOBAL incoming = text_block("incoming");
    ASSERT_EQ(ChDir(incoming, to.fs), 2);
    GlobalFree(incoming);
    // Both passive: PASV goes to the destination and PORT to the source, which refuses; the
    // relay then takes its data over PASV from both.
    for (const Opened* side : {&from, &to}) {
        static_cast<FtpConnection*>(side->record()->lpDriverState)->flags3 |= kFlags3Passive;
        GlobalUnlock(side->fs);
    }
    int progress_reports = 0;
    struct Counter {
        static int WINAPI callback(LPARAM user, int code, LPARAM, LPARAM b) {
            if (code == FSCB_PROGRESS && b > 0) ++*reinterpret_cast<int*>(user);
            return 0;
        }
    };
    EXPECT_EQ(CopyOneFile(from.fs, to.fs, "data.bin", "data.bin", 0, LPARAM(&progress_reports),
                          Counter::callback),
              0);
    EXPECT_GT(progress_reports, 0); // the data came through this client
    EXPECT_TRUE(kvt::testing::read_file(destination.root() + "/incoming/data.bin") == data);
}

// Names are data: a listing that names files with a path, a drive or ".." makes nothing outside
// the directory the copy writes into.
TEST(FtpOtherSystems, ListedNamesNeverLeaveTheDestination) {
    ftp_test::PyftpdlibSetup setup;
    setup.listing = "drwxr-xr-x   2 ftp  ftp      4096 Dec 18 10:00 sub\r\n"
                    "-rw-r--r--   1 ftp  ftp         5 Dec 18 10:00 ../up.txt\r\n"
                    "-rw-r--r--   1 ftp  ftp         5 Dec 18 10:00 ..\\back.txt\r\n"
                    "-rw-r--r--   1 ftp  ftp         5 Dec 18 10:00 C:drive.txt\r\n"
                    "-rw-r--r--   1 ftp  ftp         5 Dec 18 10:00 /etc/abs.txt\r\n";
    ftp_test::PyftpdlibPeer peer(kvt::testing::root_dir(), "names", setup);
    if (!peer.available()) GTEST_SKIP() << peer.why_unavailable();
    std::filesystem::create_directories(peer.root() + "/sub");
    const std::filesystem::path drive_c = std::filesystem::path(kvt::testing::root_dir()) / "c";
    std::filesystem::create_directories(drive_c / "in" / "out");

    Opened ftp;
    ASSERT_EQ(open_ftp(ftp, peer.port()), 0);
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    Opened local;
    ASSERT_GE(FSOpen(&local.fs, "local", "", "", "C:\\", &info), 0);
    HGLOBAL out = text_block("\\in\\out");
    ASSERT_GE(ChDir(out, local.fs), 0);
    GlobalFree(out);

    HGLOBAL names = nullptr;
    AddNameToList(&names, "sub", FSNAME_DIRECTORY);
    // A name the engine finds unfit is skipped; every other one is copied.
    struct Skip {
        static int WINAPI callback(LPARAM, int code, LPARAM, LPARAM b) {
            if (code != FSCB_NAME_PROBLEM) return FSCB_GO;
            return reinterpret_cast<FS_NAME_PROBLEM*>(b)->lError == 0 ? FSCB_GO : FSCB_SKIP;
        }
    };
    RCopy(names, ftp.fs, local.fs, RCOPY_RECURSIVE, 0, Skip::callback);
    DeleteNameList(names);
    // Whatever the copy made, it is below the destination.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive_c)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file()) {
            EXPECT_EQ(path.rfind((drive_c / "in" / "out").string(), 0), 0u) << path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(drive_c / "in" / "up.txt"));
    EXPECT_FALSE(std::filesystem::exists(drive_c / "drive.txt"));
}

int WINAPI keep_going(LPARAM, int, LPARAM, LPARAM) {
    return 0;
}

// A VMS host: the greeting names UCX, so the server takes a change into any directory and
// keeps text in variable-length records or stream files. Each record holds a 16-bit
// little-endian length, the data and a pad byte after an odd length; the expected local text
// is the records' lines joined with CR LF, built here from the lines, not by the converter.
class FtpVmsHost : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_.banner = "NODE1 FTP server (UCX V5.1) ready.";
        setup_.syst = "VMS OpenVMS V7.3";
        peer_ = std::make_unique<ftp_test::PyftpdlibPeer>(kvt::testing::root_dir(), "vms", setup_);
        if (!peer_->available()) GTEST_SKIP() << peer_->why_unavailable();
        ASSERT_EQ(open_ftp(ftp_, peer_->port()), 0);
        EXPECT_EQ(ftp_.record()->bOSType, FSOS_VMS);
        GlobalUnlock(ftp_.fs);
    }
    void serve(const std::string& name, const std::string& contents) const {
        ftp_test::serve_file(peer_->root() + "/" + name, contents);
    }
    static std::string records_of(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) {
            out += static_cast<char>(line.size() & 0xff);
            out += static_cast<char>(line.size() >> 8);
            out += line;
            if (line.size() % 2) out += '\0';
        }
        return out;
    }
    static std::string crlf_lines(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) out += line + "\r\n";
        return out;
    }

    ftp_test::PyftpdlibSetup setup_;
    std::unique_ptr<ftp_test::PyftpdlibPeer> peer_;
    Opened ftp_;
};

TEST_F(FtpVmsHost, DownloadsByTheVmsGuess) {
    // Lines of many lengths, odd and even and empty, so that lengths, records and pad bytes
    // fall across the 2048-byte blocks.
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back(
            std::string(static_cast<std::size_t>(i * 7 % 97), static_cast<char>('a' + i % 26)));
    const std::string binary_records = records_of({"\x01\x02\x03"s, "ok", "\x7f\x80"s});
    const std::string long_record = "\x01\x02"s + std::string(513, 'z');
    struct Case {
        const char* name;
        std::string remote;
        std::string local;
    };
    const std::vector<Case> cases = {
        {"LF.TXT;1", "one\ntwo\n\nthree\n", "one\r\ntwo\r\n\r\nthree\r\n"},     // 6
        {"CR.TXT;1", "one\rtwo\r\n\fthree\r", "one\r\ntwo\r\n\r\n\fthree\r\n"}, // 7
        {"LINES.DAT;1", records_of(lines), crlf_lines(lines)},                  // 8
        {"SHORT.DAT;1", records_of({"hello", std::string(80, 'x')}),
         "hello\r\n" + std::string(80, 'x') + "\r\n"},
        {"BINREC.DAT;1", binary_records, binary_records}, // 9: kept as it is
        {"IMAGE.EXE;1", long_record, long_record},        // 16: not in records
    };
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    Opened local;
    const std::filesystem::path drive_c = std::filesystem::path(kvt::testing::root_dir()) / "c";
    std::filesystem::create_directories(drive_c / "vms");
    ASSERT_GE(FSOpen(&local.fs, "local", "", "", "C:\\", &info), 0);
    HGLOBAL into = text_block("\\vms");
    ASSERT_GE(ChDir(into, local.fs), 0);
    GlobalFree(into);
    int asked = 0;
    kvt::testing::answer_dialog("FTP_FILETYPE_DLG", [&](kvt::testing::DialogAnswer&) { ++asked; });
    for (const Case& c : cases) {
        serve(c.name, c.remote);
        EXPECT_EQ(CopyOneFile(ftp_.fs, local.fs, c.name, c.name, 0, LPARAM(0), keep_going), 0)
            << c.name;
        EXPECT_TRUE(kvt::testing::read_file((drive_c / "vms" / c.name).string()) == c.local)
            << c.name;
    }
    EXPECT_EQ(asked, 0);

    // Mixed line ends are the user's to say: LF chosen, the file goes as LF text.
    kvt::testing::answer_dialog("FTP_FILETYPE_DLG", [&](kvt::testing::DialogAnswer& dialog) {
        ++asked;
        dialog.press(IDC_FILETYPE_LF);
        dialog.press(IDC_FILETYPE_TRANSFER);
    });
    serve("MIXED.TXT;1", "a\nb\r\n");
    EXPECT_EQ(
        CopyOneFile(ftp_.fs, local.fs, "MIXED.TXT;1", "MIXED.TXT;1", 0, LPARAM(0), keep_going), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(kvt::testing::read_file((drive_c / "vms" / "MIXED.TXT;1").string()), "a\r\nb\r\r\n");
}

// A VMS name listing: names with their directory give the name alone, the DIR extension makes
// a directory (the volume parses directories), and a name with a blank or the echo of the
// pattern is no entry. File names on this server stand for the lines a VMS server sends.
TEST_F(FtpVmsHost, NameListing) {
    for (const char* name :
         {"LOGIN.COM;2", "DISK$USER:[SMITH]NOTES.TXT;1", "SUB.DIR;1", "A B.TXT;1", "*.*;"})
        serve(name, "x");
    int result = 1;
    Names names = list(ftp_.fs, result);
    EXPECT_EQ(result, 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{{"LOGIN.COM;2", 2}, {"NOTES.TXT;1", 2}, {"SUB.DIR;1", 1}}));
}

// Relayed to a UNIX server: records and LF text arrive there as ASCII lines (vsftpd stores an
// ASCII upload as it comes off the wire, CR LF included); binary records in image type.
TEST_F(FtpVmsHost, RelaysByTheVmsGuess) {
    ftp_test::VsftpdPeer destination(kvt::testing::root_dir(), "unix");
    if (!destination.available()) GTEST_SKIP() << destination.why_unavailable();
    const std::vector<std::string> lines = {"first", "", "third line", std::string(511, 'q')};
    const std::string binary_records = records_of({"ok", "\x01\x02\x03"s});
    serve("LINES.DAT;1", records_of(lines));
    serve("LF.TXT;1", "one\ntwo\n");
    serve("BINREC.DAT;1", binary_records);
    Opened to;
    ASSERT_EQ(open_ftp(to, destination.port()), 0);
    HGLOBAL incoming = text_block("incoming");
    ASSERT_EQ(ChDir(incoming, to.fs), 2);
    GlobalFree(incoming);
    const auto stored = [&](const char* name) {
        return kvt::testing::read_file(destination.root() + "/incoming/" + name);
    };
    struct Case {
        const char* from;
        const char* to;
        std::string stored;
    };
    for (const Case& c : {Case{"LINES.DAT;1", "lines.dat", crlf_lines(lines)},
                          Case{"LF.TXT;1", "lf.txt", "one\r\ntwo\r\n"},
                          Case{"BINREC.DAT;1", "binrec.dat", binary_records}}) {
        EXPECT_EQ(CopyOneFile(ftp_.fs, to.fs, c.from, c.to, 0, LPARAM(0), keep_going), 0) << c.from;
        EXPECT_TRUE(stored(c.to) == c.stored) << c.from;
    }
}

} // namespace
} // namespace ftpdrv
