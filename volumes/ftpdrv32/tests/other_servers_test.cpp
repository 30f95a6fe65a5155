// The driver against pyftpdlib made to look like other systems: detection from SYST and
// listings in those systems' formats (lines as the parser tables have them, from NT's and
// Windows 95's servers), a listing of binary garbage, and a server-to-server copy from a
// server that refuses PORT, which is relayed instead.
#include "pyftpdlib_peer.h"
#include "vsftpd_peer.h"

#include "control/ftp_connection.h"

#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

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

} // namespace
} // namespace ftpdrv
