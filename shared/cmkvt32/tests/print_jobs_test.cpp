// CMKVT32's print-job helpers against the default file printer, and its file examination.
#include "cmkvt32.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

namespace {

// Sends jobs to the default printer, whose output arrives as files in the "printed" directory
// under the test root, and compares them byte for byte. The PrintJob fixture holds one device
// context per test. A job is started, fed and ended on it, and only_job() is read after the end.
// The remaining tests need no device context and cover file recognition, short reads and printer
// settings.
std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    std::string dir = kvt::testing::root_dir() + "/printed";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

class PrintJob : public ::testing::Test {
  protected:
    void SetUp() override {
        dc = GetDefaultPrinterDCKVT();
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override { DeleteDC(dc); }
    std::string only_job() {
        auto files = printed_files();
        // Returns a text naming the count instead of failing, so a wrong number of jobs shows up
        // in the caller's comparison.
        if (files.size() != 1) return "<" + std::to_string(files.size()) + " jobs>";
        return kvt::testing::read_file(files[0]);
    }
    HDC dc = nullptr;
};

TEST_F(PrintJob, PreFormattedJobEndsWithCtrlDOnlyWhenAsked) {
    for (int control_d : {1, 0}) {
        // only_job() accepts exactly one file, so the output of the first pass must go before the
        // second prints.
        for (const auto& f : printed_files()) std::remove(f.c_str());
        ASSERT_GT(StartPreFormatPrintJobKVT(dc, "Raw", 0), 0);
        EXPECT_GT(PrintPostScriptLineKVT(dc, "%!PS\n", 5), 0);
        // A length of 0 sends nothing and returns 0; the word must not appear in the output.
        EXPECT_EQ(PrintPostScriptLineKVT(dc, "ignored", 0), 0);
        // The length decides what is sent, so a NUL byte inside the data goes out like any other.
        EXPECT_GT(PrintPostScriptLineKVT(dc, std::string("\0x", 2).data(), 2), 0);
        EXPECT_GT(EndPreFormatPrintJobKVT(dc, control_d), 0);
        // Seven bytes: five from the first line, then the NUL and the x. The literal needs its
        // length for the same reason.
        std::string expected("%!PS\n\0x", 7);
        if (control_d) expected += '\x04';
        EXPECT_EQ(only_job(), expected) << control_d;
    }
}

TEST_F(PrintJob, FileGoesOutInBlocksUnchanged) {
    std::string contents;
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating, so NUL, Ctrl-D and
    // line ends are all among the data that must pass unchanged.
    for (int i = 0; i < 1000; ++i) contents += char(i * 7);
    kvt::testing::write_root_file("c/data.ps", contents);
    HFILE file = _lopen("C:\\data.ps", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(StartPrintKVT(dc, "File"), 1);
    EXPECT_EQ(PostScriptOutKVT(dc, file), 1);
    _lclose(file);
    EXPECT_GT(EndPrintJobKVT(dc, 0), 0);
    EXPECT_EQ(only_job(), contents);
}

TEST_F(PrintJob, PageInfoFollowsTheFont) {
    PrinterPageInfo info{};
    // A marker value: the call fills in the structure but must leave this field as the caller set
    // it.
    info.nCallerField = 77;
    ASSERT_NE(GetPrinterInfoKVT(dc, &info), 0);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(info.nCallerField, 77);
    EXPECT_EQ(info.nPhysicalHeight, GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_EQ(info.nLineHeight, tm.tmHeight + tm.tmExternalLeading);
    // Three lines are held back from each page: a height of 6600 with lines of 100 gives 66 - 3 =
    // 63.
    EXPECT_EQ(info.nLinesPerPage, info.nPhysicalHeight / info.nLineHeight - 3);
}

TEST(PrintFiles, PostScriptAndEscapeDataAreRecognised) {
    struct Case {
        const char* contents;
        int result;
        int no_control_d;
    };
    // The PostScript mark counts on the first line or after one comment line, but not after two.
    // Escape data also gives 1. The flag is 0 just for the file that already starts with Ctrl-D.
    // The escape literal is split because the E would otherwise be read as a further hex digit.
    const Case cases[] = {
        {"\x04%!PS-Adobe-3.0\n", 1, 0},
        {"%!PS-Adobe-3.0\n", 1, 1},
        {"%comment\n%!PS-Adobe\n", 1, 1},
        {"%one\n%two\n%!PS-Adobe\n", 0, 1},
        {"\x1b"
         "E text\n",
         1, 1},
        {"plain text\n", 0, 1},
        {"", 0, -5},
    };
    for (const Case& c : cases) {
        kvt::testing::write_root_file("c/probe.txt", c.contents);
        // Starts at a value the call does not produce, so the empty file's row shows that the flag
        // was left unwritten.
        int flag = -5;
        EXPECT_EQ(IsFilePostScriptKVT("C:\\probe.txt", &flag), c.result) << c.contents;
        EXPECT_EQ(flag, c.no_control_d) << c.contents;
    }
    int flag = 0;
    // A file that cannot be opened gives -1, distinct from the 0 for an ordinary text file.
    EXPECT_EQ(IsFilePostScriptKVT("C:\\missing.txt", &flag), -1);
    EXPECT_EQ(DoesFileHaveControlDStartKVT("C:\\missing.txt"), -1);
    kvt::testing::write_root_file("c/probe.txt", "\x04rest");
    EXPECT_EQ(DoesFileHaveControlDStartKVT("C:\\probe.txt"), 1);
}

TEST(PrintFiles, ShortReadTerminatesTheBuffer) {
    kvt::testing::write_root_file("c/short.txt", "abc");
    HFILE file = _lopen("C:\\short.txt", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[8];
    // With no zero byte in the buffer beforehand, the string comparison passes only if the read
    // itself puts a terminator after the three bytes.
    std::fill(std::begin(buffer), std::end(buffer), 'z');
    EXPECT_EQ(ReadTheFileKVT(file, buffer, 6), 3);
    EXPECT_STREQ(buffer, "abc");
    // The end of the file gives 0, while the closed handle below gives -1.
    EXPECT_EQ(ReadTheFileKVT(file, buffer, 6), 0);
    _lclose(file);
    EXPECT_EQ(ReadTheFileKVT(file, buffer, 6), -1);
}

TEST(PrinterSettings, KeyAndCtrlDSetting) {
    char key[64];
    SetKeyKVT(key, "Laser 4", "LPT1:");
    // The key joins printer and port with a comma and drops the port's colon; the same text is the
    // profile section written below.
    EXPECT_STREQ(key, "Laser 4,LPT1");
    // With no setting stored the answer is 1; only after "0" is written under the key does it
    // become 0.
    EXPECT_EQ(PrinterRequiresControlDKVT("Laser 4", "LPT1:"), 1);
    WriteProfileStringA("Laser 4,LPT1", "ctrld", "0");
    EXPECT_EQ(PrinterRequiresControlDKVT("Laser 4", "LPT1:"), 0);
    EXPECT_EQ(GetPrinterDCKVT("No Printer", "winspool", "LPT1:"), nullptr);
}

} // namespace
