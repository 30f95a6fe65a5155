// Data files and directories from a script: the 20-row file table, line reads, byte reads
// and writes, deletes by pattern, and the directory statements' results, on files below the
// test's own root.
#include "script_fixture.h"

#include "dir_listing.h"

#include <filesystem>

namespace cuevan::test {
namespace {

namespace fs = std::filesystem;

// Twenty opens fill rows 0 to 19, and the next one has no row left. Closing row 5 frees it for the
// last open. A full table is reported through the result -1, not through a box, so the script goes
// on.
TEST_F(CuevanScriptTest, FileTableHoldsTwentyFilesAndReusesTheLowestRow) {
    std::string script = "DECLARE #f #r #five\n";
    // Each open overwrites #f, but the file stays open: a row is freed by CLOSE or by the end of
    // the run, not by losing its number.
    for (int i = 0; i < 20; ++i)
        script += "#f = OPEN FILE \"" + dos("f" + std::to_string(i)) + "\"\n";
    script += "#r = OPEN FILE \"" + dos("extra") +
              "\"\n"
              "#five = 5\n"
              "#five = CLOSE #five\n"
              "#f = OPEN FILE \"" +
              dos("again") + "\" WRITE\n";
    ASSERT_EQ(run(script), 0) << only_error();
    EXPECT_EQ(integer("#r"), -1);
    EXPECT_EQ(integer("#five"), 0);
    EXPECT_EQ(integer("#f"), 5);
}

TEST_F(CuevanScriptTest, WritesAndReadsLinesBytesAndCharacters) {
    // The input has two ordinary lines, an empty one and a last line without an ending. The four
    // GETS calls stop before "last".
    kvt::testing::write_root_file("in.txt", "first\r\nsecond line\r\n\r\nlast");
    ASSERT_EQ(run("DECLARE #f #o #n1 #n2 #n3 #n4 #c #c1 #w #p $a $b $c $d %buf[4]\n"
                  "#f = OPEN FILE \"" +
                  dos("in.txt") +
                  "\" READ\n"
                  "#n1 = GETS #f $a 100\n"
                  "#n2 = GETS #f $b 3\n"
                  "#n3 = GETS #f $c 100\n"
                  "#n4 = GETS #f $d 100\n"
                  "#c = CLOSE #f\n"
                  "#c = CLOSE #f\n"
                  "#o = OPEN FILE \"" +
                  dos("out.bin") +
                  "\"\n"
                  "%buf[0] = 'h'\n%buf[1] = 'i'\n"
                  "#w = WRITE #o %buf 2\n"
                  "#p = PUTS #o \"!\"\n"
                  "#c1 = PUTC #o '\\010'\n"),
              0)
        << only_error();
    // GETS stops at CR and skips LF, which still counts against its byte limit: the second
    // call takes the line feed, "s" and "e"; the third the rest of that line; the fourth the
    // line feed left of it and the empty line.
    EXPECT_EQ(text("$a"), "first");
    // The count leaves out the CR that ended the line.
    EXPECT_EQ(integer("#n1"), 5);
    EXPECT_EQ(text("$b"), "se");
    EXPECT_EQ(text("$c"), "cond line");
    // An empty line gives 0, which differs from the -1 that GETC gives at the end of a file.
    EXPECT_EQ(integer("#n4"), 0);
    // The second CLOSE overwrites the result of the first, so only the repeated close is checked
    // here.
    EXPECT_EQ(integer("#c"), -1) << "a closed row is not in use";
    EXPECT_EQ(integer("#w"), 2);
    EXPECT_EQ(integer("#p"), 1);
    EXPECT_EQ(integer("#c1"), 1);
    // WRITE takes 2 of the buffer's 4 bytes, PUTS adds the "!" and PUTC adds '\010', decimal 10, a
    // line feed. The script does not close #o, so its bytes must be in the file by the time the
    // run returns.
    EXPECT_EQ(kvt::testing::read_file(path("out.bin")), "hi!\n");
}

// READ asks for 100 bytes with room for 8 and gets the 3 that exist. The next GETC finds nothing
// left and gives -1. Row 7 was never opened, so reading from it gives -1 as well and does not end
// the run.
TEST_F(CuevanScriptTest, ReadAndGetcStopAtTheEndOfTheFile) {
    kvt::testing::write_root_file("three", "xyz");
    // $s is given two characters because an element can be a target only if it exists; $s[0] of an
    // empty string would end the run with an index error.
    ASSERT_EQ(run("DECLARE #f #n #g1 #g2 #bad %a[8] $s\n"
                  "$s = \"..\"\n"
                  "#bad = 7\n"
                  "#f = OPEN FILE \"" +
                  dos("three") +
                  "\" READ\n"
                  "#n = READ #f %a 100\n"
                  "#g1 = GETC #f $s[0]\n"
                  "#bad = READ #bad %a 1\n"),
              0)
        << only_error();
    EXPECT_EQ(integer("#n"), 3);
    EXPECT_EQ(integer("#g1"), -1);
    EXPECT_EQ(integer("#bad"), -1);
    EXPECT_EQ(interpreter.find_variable("%a")->bytes[2], 'z');
}

// The statements build on each other: MKDIR makes the directory that RENAME moves the file into,
// that file makes RMDIR fail, and CHDIR then lets FILETYPE find it by its bare name. Changing
// their order changes the expected results.
TEST_F(CuevanScriptTest, DirectoryStatements) {
    const std::string root = kvt::testing::root_dir();
    const std::string dos_root = "Z:" + root;
    // This also creates d itself.
    fs::create_directories(root + "/d/only.log"); // a directory that matches the pattern
    kvt::testing::write_root_file("d/a.tmp", "a");
    kvt::testing::write_root_file("d/b.tmp", "b");
    kvt::testing::write_root_file("d/keep.txt", "k");
    ASSERT_EQ(run("DECLARE #del #dirs #t1 #t2 #t3 #mk #ren #rm #cd #rel\n"
                  "#del = DELETE \"" +
                  dos_root +
                  "/d/*.tmp\"\n"
                  "#dirs = DELETE \"" +
                  dos_root +
                  "/d/*.log\"\n"
                  "#t1 = FILETYPE \"" +
                  dos_root +
                  "/d\"\n"
                  "#t2 = FILETYPE \"" +
                  dos_root +
                  "/d/keep.txt\"\n"
                  "#t3 = FILETYPE \"" +
                  dos_root +
                  "/d/nothing\"\n"
                  "#mk = MKDIR \"" +
                  dos_root +
                  "/new\"\n"
                  "#ren = RENAME \"" +
                  dos_root + "/d/keep.txt\" \"" + dos_root +
                  "/new/kept.txt\"\n"
                  "#rm = RMDIR \"" +
                  dos_root +
                  "/new\"\n"
                  "#cd = CHDIR \"" +
                  dos_root +
                  "/new\"\n"
                  "#rel = FILETYPE \"kept.txt\"\n"),
              0)
        << only_error();
    // DELETE reports success as 0, not the number of files it removed, which is two here.
    EXPECT_EQ(integer("#del"), 0);
    EXPECT_FALSE(fs::exists(root + "/d/a.tmp"));
    EXPECT_FALSE(fs::exists(root + "/d/b.tmp"));
    EXPECT_EQ(integer("#dirs"), -1) << "only a directory matched";
    EXPECT_TRUE(fs::exists(root + "/d/only.log"));
    // FILETYPE answers 1 for a directory, 0 for a file and -1 for a name that does not exist.
    EXPECT_EQ(integer("#t1"), 1);
    EXPECT_EQ(integer("#t2"), 0);
    EXPECT_EQ(integer("#t3"), -1);
    EXPECT_EQ(integer("#mk"), 0);
    EXPECT_EQ(integer("#ren"), 0);
    EXPECT_TRUE(fs::exists(root + "/new/kept.txt"));
    EXPECT_EQ(integer("#rm"), -1) << "the directory is not empty";
    EXPECT_EQ(integer("#cd"), 0);
    EXPECT_EQ(integer("#rel"), 0) << "relative names start in the new current directory";
}

// Takes the year and month as people write them and converts them to what std::tm holds: years
// since 1900 and months from 0, so 1996 and 3 become 96 and 2. Seconds stay zero, and the weekday
// and day of the year are not worked out.
std::tm local(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// The sizes check that the low 32 bits are printed as an unsigned number: 5000000000 - 4294967296
// = 705032704, while 3000000000 fits and fills all ten digits. The times check the 12-hour clock,
// where 13:15 is 01:15pm and noon is 12:00pm, but half past midnight stays 00:30am. A directory
// shows <DIR> in place of its size.
TEST(CuevanDirListing, LinesHaveTheirColumns) {
    // Columns counted by hand: name to 14, size or <DIR> to 25, date to 37, then the time.
    struct Case {
        DirEntry entry;
        const char* line;
    } cases[] = {
        {{"a.txt", false, 1234, local(1996, 3, 7, 9, 5), ""},
         "a.txt               1234 03-07-1996  09:05am"},
        {{"SUB", true, 4096, local(2026, 12, 18, 0, 30), ""},
         "SUB           <DIR>      12-18-2026  00:30am"},
        {{"noon", false, 0, local(2000, 1, 1, 12, 0), ""},
         "noon                   0 01-01-2000  12:00pm"},
        {{"late", false, 5000000000ull, local(2000, 10, 31, 13, 15), ""},
         "late           705032704 10-31-2000  01:15pm"},
        {{"big", false, 3000000000ull, local(2000, 10, 31, 23, 59), ""},
         "big           3000000000 10-31-2000  11:59pm"},
        // A name with a separate 8.3 form is listed by that form.
        {{"Long File Name.txt", false, 7, local(2000, 1, 1, 1, 0), "LONGFI~1.TXT"},
         "LONGFI~1.TXT           7 01-01-2000  01:00am"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_dir_line(c.entry), c.line);
}

TEST_F(CuevanScriptTest, DirListsMatchesIntoTheStatusWindow) {
    const std::string dos_root = "Z:" + kvt::testing::root_dir();
    // b is written before a, so the order checked below does not simply follow creation.
    kvt::testing::write_root_file("list/b.sqv", "12345");
    kvt::testing::write_root_file("list/a.sqv", "1");
    kvt::testing::write_root_file("list/noext", "1");
    ASSERT_EQ(run("DECLARE #some #none #all\n"
                  "#some = DIR \"" +
                  dos_root +
                  "/list/*.sqv\"\n"
                  "#none = DIR \"" +
                  dos_root +
                  "/list/*.zzz\"\n"
                  "CHDIR \"" +
                  dos_root +
                  "/list\"\n"
                  "#all = DIR\n"),
              0)
        << only_error();
    EXPECT_EQ(integer("#some"), 0);
    // A pattern without matches gives -1 and must add no line, or the total at the end would not
    // be seven.
    EXPECT_EQ(integer("#none"), -1);
    EXPECT_EQ(integer("#all"), 0);
    ASSERT_GE(host.status_lines.size(), 2u);
    // Only the first 25 columns are compared, because the date and time after them depend on when
    // the test runs.
    EXPECT_EQ(host.status_lines[0].substr(0, 25), "a.sqv                  1 ");
    EXPECT_EQ(host.status_lines[1].substr(0, 25), "b.sqv                  5 ");
    EXPECT_EQ(host.status_lines[0].substr(host.status_lines[0].size() - 2), "\r\n");
    // "*.*" lists names without a dot too: ".", "..", a.sqv, b.sqv and noext.
    EXPECT_EQ(host.status_lines.size(), 2u + 5u);
}

TEST_F(CuevanScriptTest, FilesLeftOpenAreClosedAtTheEndOfTheRun) {
    ASSERT_EQ(run("DECLARE #f\n#f = OPEN FILE \"" + dos("left") + "\"\n"), 0);
    ASSERT_EQ(run("DECLARE #f\n#f = OPEN FILE \"" + dos("left") + "\"\n"), 0);
    // Both runs use the same interpreter. If the first run's file still held row 0, the second
    // open would get row 1.
    EXPECT_EQ(integer("#f"), 0) << "each run starts with an empty table";
}

} // namespace
} // namespace cuevan::test
