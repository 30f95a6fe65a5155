// FTP file streams: the ASCII decoders against byte sequences worked out from the NVT and
// record-structure rules, and whole files stored and retrieved through FileOpen, WWrite, WRead
// and WClose against Debian's vsftpd.
#include "vsftpd_peer.h"

#include "data/ascii_decoding.h"

#include "testing/testing.h"
#include "volsw32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ftpdrv {
namespace {

using namespace std::string_literals;

// Decodes the blocks one after the other, as they would arrive.
std::string without_nul_after_cr(std::initializer_list<std::string> blocks) {
    std::string out;
    bool after_cr = false;
    for (std::string block : blocks) {
        block.resize(drop_nul_after_cr(block, after_cr));
        out += block;
    }
    return out;
}

TEST(FtpAsciiDecoding, CrNulBecomesCr) {
    EXPECT_EQ(without_nul_after_cr({"A\r\0B\r\n"s}), "A\rB\r\n");
    EXPECT_EQ(without_nul_after_cr({"A\r"s, "\0B"s}), "A\rB");
    EXPECT_EQ(without_nul_after_cr({"\0\0x\r\r\0"s}), "\0\0x\r\r"s);
}

std::string decode_records(std::initializer_list<std::string> blocks, std::size_t out_size,
                           bool* end = nullptr) {
    RecordDecoder decoder;
    std::string out;
    for (const std::string& block : blocks) {
        std::size_t at = 0;
        while (at < block.size()) {
            std::string piece(out_size, '?');
            const auto step =
                decoder.decode(std::span<const char>(block.data() + at, block.size() - at), piece);
            at += step.consumed;
            out.append(piece, 0, step.produced);
            if (step.end_of_file) {
                if (end) *end = true;
                return out;
            }
            if (step.consumed == 0 && step.produced == 0) break;
        }
    }
    return out;
}

TEST(FtpAsciiDecoding, RecordStructure) {
    bool end = false;
    EXPECT_EQ(decode_records({"ab\xff\x01"s
                              "cd\xff\x02"
                              "ignored"s},
                             64, &end),
              "ab\r\ncd");
    EXPECT_TRUE(end);
    EXPECT_EQ(decode_records({"\xff\x41"s}, 64), "\xff\x41");
    // Split between blocks and squeezed through a one-byte output.
    EXPECT_EQ(decode_records({"ab\xff"s,
                              "\x01"s
                              "c\xff"s,
                              "\x41\xff\x01"s},
                             1),
              "ab\r\nc\xff\x41\r\n");
    end = false;
    EXPECT_EQ(decode_records({"x\xff"s, "\x03"s}, 4, &end), "x");
    EXPECT_TRUE(end);
}

HGLOBAL text_block(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

class FtpVsftpdFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!peer_.available()) GTEST_SKIP() << peer_.why_unavailable();
        FS_OPEN_INFO info{};
        info.bKind = FS_KIND_FTP;
        info.bOSType = FSOS_AUTODETECT;
        info.dwOptions = FTPOPT_PARSEDIRS | FTPOPT_SELECTPORT;
        info.wControlPort = peer_.port();
        ASSERT_EQ(FSOpen(&fs_, "127.0.0.1", "anonymous", "guest@", nullptr, &info), 0);
    }
    void TearDown() override {
        if (fs_) FSClose(fs_);
    }

    int open_file(HGLOBAL& od, const std::string& name, int mode) {
        HGLOBAL block = text_block(name);
        HGLOBAL extra = GlobalAlloc(GHND, 16); // the switch wants one; the driver reads none
        const int result = FileOpen(&od, block, fs_, mode, extra);
        GlobalFree(extra);
        GlobalFree(block);
        return result;
    }

    // The whole remote file, read 100 bytes a call; the first failure instead, when one comes.
    int read_all(const std::string& name, int mode, std::string& out) {
        HGLOBAL od = nullptr;
        int result = open_file(od, name, mode);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buffer[100];
        while (result == 0) {
            const int n = WRead(od, buffer, sizeof buffer);
            if (n == FSERR_WOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (n < 0) result = n;
            if (n <= 0) break;
            EXPECT_LE(n, 100);
            out.append(buffer, static_cast<std::size_t>(n));
        }
        if (od) {
            const int closed = WClose(od);
            if (result == 0) result = closed;
        }
        return result;
    }

    ftp_test::VsftpdPeer peer_{kvt::testing::root_dir()};
    HGLOBAL fs_ = nullptr;
};

TEST_F(FtpVsftpdFiles, StoreAndRetrieveImage) {
    std::string contents;
    for (int i = 0; i < 70000; ++i) contents += static_cast<char>((i * 7919) & 0xff);

    HGLOBAL od = nullptr;
    ASSERT_EQ(open_file(od, "incoming/data.bin", FS_OPEN_WRITE), 0);
    for (std::size_t at = 0; at < contents.size(); at += 4096) {
        const int n = static_cast<int>(std::min<std::size_t>(4096, contents.size() - at));
        ASSERT_EQ(WWrite(od, contents.data() + at, n), n);
    }
    ASSERT_EQ(WClose(od), 0);
    const auto stored = std::filesystem::path(peer_.root()) / "incoming" / "data.bin";
    EXPECT_EQ(kvt::testing::read_file(stored.string()), contents);

    std::string back;
    ASSERT_EQ(read_all("incoming/data.bin", FS_OPEN_READ, back), 0);
    EXPECT_EQ(back, contents);
}

TEST_F(FtpVsftpdFiles, RefusalsAndExistence) {
    std::string out;
    EXPECT_EQ(read_all("no-such-file", FS_OPEN_READ, out), FSERR_SRCOPEN);
    // The session is in step after the refusal: a create-new store of an existing file is
    // refused before anything is sent, one of a new name goes through.
    std::ofstream(std::filesystem::path(peer_.root()) / "incoming" / "there.txt") << "x";
    HGLOBAL od = nullptr;
    EXPECT_EQ(open_file(od, "incoming/there.txt", FS_OPEN_WRITE | FS_OPEN_CREATE_NEW), FSERR_EXIST);
    if (od) FreeOD(od);
    od = nullptr;
    ASSERT_EQ(open_file(od, "incoming/new.txt", FS_OPEN_WRITE | FS_OPEN_CREATE_NEW), 0);
    EXPECT_EQ(WWrite(od, "new", 3), 3);
    EXPECT_EQ(WClose(od), 0);
    EXPECT_EQ(kvt::testing::read_file(
                  (std::filesystem::path(peer_.root()) / "incoming" / "new.txt").string()),
              "new");
    // A store into a directory that does not exist is refused at the first Write.
    od = nullptr;
    ASSERT_EQ(open_file(od, "no-such-dir/x.txt", FS_OPEN_WRITE), 0);
    EXPECT_EQ(WWrite(od, "x", 1), FSERR_DSTPERM); // vsftpd: 553 Could not create file
    WClose(od);
}

} // namespace
} // namespace ftpdrv
