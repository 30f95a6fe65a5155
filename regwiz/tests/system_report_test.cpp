// The system report's lines and order (checked against the report table by hand) and the
// reading of a text file for an edit control.
#include "bindings/system_report.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

using namespace regwiz;

// Writes small input files under the test root, runs WriteSystemReport and ReadFileToBlock on
// their C: paths and compares the whole results byte for byte.
TEST(SystemReport, WritesTheSetItemsInTableOrderWithRightAlignedLabels) {
    kvt::testing::write_root_file("c/WIZ/sysinfo.ini",
                                  "[System]\r\nOS=Linux\r\nCPU=x86\r\nMouse=\r\nCDRom=None\r\n");
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[Modem Diagnostics]\r\nModel=V.34\r\n");
    ASSERT_EQ(WriteSystemReport("C:\\WIZ\\", "C:\\WIZ\\MARLDLG.DAT", nullptr), 0);
    // Each label ends at column 30: 27 blanks and "CPU", 14 blanks and "Modem chip model". The
    // empty Mouse entry gets no line at all, and OS comes twice because the table lists it twice.
    std::string expected = std::string(27, ' ') + "CPU : x86\r\n" + std::string(28, ' ') +
                           "OS : Linux\r\n" + std::string(28, ' ') + "OS : Linux\r\n" +
                           std::string(24, ' ') + "CD Rom : None\r\n" + std::string(14, ' ') +
                           "Modem chip model : V.34\r\n";
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/WIZ/system.inf"), expected);
    EXPECT_EQ(ReadFileToBlock("C:\\WIZ\\system.inf"), expected);

    EXPECT_EQ(WriteSystemReport("C:\\NO\\SUCH\\DIR\\", "C:\\WIZ\\MARLDLG.DAT", nullptr), -1);
}

TEST(SystemReport, FilesReadForControlsKeepLongLinesWhole) {
    std::string long_line(300, 'L');
    // Bare line feeds must come back as CR LF, and "last", which has no line end, gains one.
    kvt::testing::write_root_file("c/WIZ/notes.txt", "one\n" + long_line + "\nlast");
    EXPECT_EQ(ReadFileToBlock("C:\\WIZ\\notes.txt"), "one\r\n" + long_line + "\r\nlast\r\n");
    EXPECT_FALSE(ReadFileToBlock("C:\\WIZ\\absent.txt"));
}
