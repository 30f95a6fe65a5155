// Text files from a UNIX server to a local drive and back, against vsftpd (converting in ASCII
// type) and pyftpdlib: a local text file ends its lines in LF as the platform's text does, and
// the file the server gets back is byte for byte the one it served, whether the driver guesses
// the type (image down, ASCII up) or the user fixed ASCII. The expected bytes are the served
// ones, written here by hand; no output of the driver is kept as a golden.
#include "pyftpdlib_peer.h"
#include "vsftpd_peer.h"

#include "control/ftp_connection.h"
#include "session/session.h"
#include "volume_fixture.h"

#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using namespace std::string_literals;
using volume_test::on_c;

int WINAPI go_on(LPARAM, int, LPARAM, LPARAM) {
    return 0;
}

HGLOBAL open_ftp(std::uint16_t port) {
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_FTP;
    info.bOSType = FSOS_UNIX;
    info.dwOptions = FTPOPT_SELECTPORT | FTPOPT_PARSEDIRS;
    info.wControlPort = port;
    HGLOBAL fs = nullptr;
    if (FSOpen(&fs, "127.0.0.1", "anonymous", "guest@", nullptr, &info) != 0 && fs) {
        FSClose(fs);
        fs = nullptr;
    }
    return fs;
}

// What the options dialog does when the user fixes ASCII: the type is sent and kept.
int fix_ascii(HGLOBAL fs) {
    auto* record = static_cast<FS_RECORD*>(GlobalLock(fs));
    auto& connection = *static_cast<FtpConnection*>(record->lpDriverState);
    GlobalUnlock(fs);
    const int result = switch_transfer_type(connection, TypeRequest{1, 1, 8});
    connection.option_flags |= kOptionTypeFixed;
    return result;
}

std::string many_lines() {
    std::string text;
    for (int i = 0; text.size() < 600 * 1024; ++i) text += "line " + std::to_string(i) + "\tend\n";
    return text;
}

struct ServedFile {
    std::string name;
    std::string text;
    // A bare CR goes up as the wire's CR NUL, which neither server turns back into a CR: such
    // a file comes down as it was, and goes back up changed.
    bool goes_back_unchanged = true;
};

// LF line ends, an empty line, a last line without its LF, bare CRs that are characters of the
// text, and a file of several blocks.
const std::vector<ServedFile>& served_files() {
    static const std::vector<ServedFile> files = {
        {"hello.txt", "hello\n"},
        {"lines.txt", "one\ntwo\n\nthree"},
        {"bare-cr.txt", "progress\r50%\rdone\n", false},
        {"many.txt", many_lines()},
    };
    return files;
}

// Compares without printing hundreds of kilobytes when they differ.
::testing::AssertionResult same_text(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected, first "
           << "difference at " << at << ": \"" << actual.substr(at, 8) << "\"";
}

int change_directory(HGLOBAL fs, const std::string& path) {
    HGLOBAL text = volume_test::block(path);
    const int result = ChDir(text, fs);
    GlobalFree(text);
    return result;
}

// Each file down from the server's root and back up into the writable directory, with the
// type guessed and then with ASCII fixed.
template <typename Peer>
void run_round_trips(Peer& peer, const std::string& served_root, const std::string& writable,
                     HGLOBAL local) {
    for (const ServedFile& file : served_files())
        ftp_test::serve_file(served_root + "/" + file.name, file.text);
    for (const bool fixed : {false, true}) {
        const std::string mode = fixed ? "fixed ASCII " : "guessed ";
        HGLOBAL ftp = open_ftp(peer.port());
        ASSERT_NE(ftp, nullptr) << mode;
        if (fixed) {
            EXPECT_EQ(fix_ascii(ftp), 0);
        }
        for (const auto& [name, text, unused] : served_files()) {
            std::filesystem::remove(on_c("work/" + name));
            EXPECT_EQ(CopyOneFile(ftp, local, name.c_str(), name.c_str(), 0, LPARAM(0), go_on), 0)
                << mode << name;
            EXPECT_TRUE(same_text(kvt::testing::read_file(on_c("work/" + name).string()), text))
                << mode << name;
        }
        EXPECT_GE(change_directory(ftp, writable), 0);
        for (const auto& [name, text, goes_back_unchanged] : served_files()) {
            if (!goes_back_unchanged) continue;
            const std::string back = (fixed ? "fixed-" : "guessed-") + name;
            EXPECT_EQ(CopyOneFile(local, ftp, name.c_str(), back.c_str(), 0, LPARAM(0), go_on), 0)
                << mode << name;
            EXPECT_TRUE(
                same_text(kvt::testing::read_file(served_root + "/" + writable + "/" + back), text))
                << mode << name;
        }
        FSClose(ftp);
    }
}

class TextRoundTrips : public volume_test::VolumeTest {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(on_c("work"));
        local_ = open_local("\\work");
    }
    HGLOBAL local_ = nullptr;
};

TEST_F(TextRoundTrips, Vsftpd) {
    ftp_test::VsftpdPeer peer(kvt::testing::root_dir(), "vsftpd", true, true);
    if (!peer.available()) {
        GTEST_SKIP() << peer.why_unavailable();
    }
    run_round_trips(peer, peer.root(), "incoming", local_);
}

TEST_F(TextRoundTrips, Pyftpdlib) {
    ftp_test::PyftpdlibPeer peer(kvt::testing::root_dir(), "pyftpdlib", {});
    if (!peer.available()) {
        GTEST_SKIP() << peer.why_unavailable();
    }
    std::filesystem::create_directories(peer.root() + "/up");
    run_round_trips(peer, peer.root(), "up", local_);
}

} // namespace
} // namespace ftpdrv
