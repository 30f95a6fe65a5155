// The listing parsers against tables of listing lines of each server system. The expected name
// and kind of every row were worked out by hand from the layout of that system's listings (which
// columns hold the size, the time and the name), not taken from the parsers' output.
#include "listing/listing_line.h"

#include "volsw32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ftpdrv {
namespace {

// An entry's result is the length of its name, so 0 is a marker that picks the branch in
// check_table and is not compared with the result itself.
constexpr int kEntry = 0;
// Both filter bits are set, so a row that leaves the filter alone can't lose its entry for being
// of the wrong kind.
constexpr unsigned kAll = FSL_DIRS | FSL_FILES;

// The defaults let most rows give just a line and its outcome. Rows that set a filter but expect
// no entry write "" and 0 to reach that field; check_table doesn't compare the name and kind of
// such rows.
struct Row {
    const char* line;
    int expected; // kEntry, or the non-entry result
    const char* name = "";
    // In the tables below 1 is a directory and 2 a file; the Macintosh table also expects 4 and 0.
    int kind = 0;
    unsigned filter = kAll;
    bool pattern = false;
    // The default puts a row past the first line of its listing. The VMS "Directory" header sets
    // 1, since that heading opens the listing.
    unsigned line_count = 2;
};

// Failures are reported from inside this helper, so the trace has to name the row. A failed ASSERT
// returns from the helper, not from the test: the remaining rows of that table go unchecked, but a
// second check_table call in the same test still runs.
void check_table(int os_type, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // The brackets make leading and trailing blanks visible, and some rows differ from others
        // in nothing else.
        SCOPED_TRACE(std::string("line: [") + row.line + "]");
        // Each row gets a new context because the parser can add to it, as it does with link
        // lines; a shared one would let one row affect the next.
        ListingContext context;
        context.filter = row.filter;
        context.pattern = row.pattern;
        context.line_count = row.line_count;
        const ParsedLine parsed = parse_listing_line(os_type, row.line, context);
        if (row.expected == kEntry) {
            ASSERT_TRUE(parsed.is_entry()) << parsed.result;
            EXPECT_EQ(parsed.name, row.name);
            // The parser reports the name's length after any cutting: "sub/f.txt" gives 5 in a
            // directory listing, for "f.txt", and 9 in a wildcard listing.
            EXPECT_EQ(parsed.result, static_cast<int>(std::string(row.name).size()));
            EXPECT_EQ(parsed.kind, row.kind);
        } else {
            // The exact code matters, as the non-entry results are distinct: a bare "-rw-r--r--"
            // is skipped, while the same mode run together with digits is unparsable.
            EXPECT_EQ(parsed.result, row.expected);
        }
    }
}

// The name has to be found by counting columns up to the time or year. Taking the last word would
// turn "My Docs" into "Docs", and cutting at the last ":" would turn "10:30 notes" into "30
// notes". A year also has two blanks before it where a time has one, so the blanks can't be
// counted as fixed.
TEST(FtpUnixListing, LongFormatLines) {
    check_table(
        FSOS_UNIX,
        {
            // as listed by Debian's vsftpd
            {"drwxr-xr-x    2 1000     1000         4096 Dec 18 18:04 sub", kEntry, "sub", 1},
            {"-rw-r--r--    1 1000     1000       123456 Jan 02  2019 data.bin", kEntry, "data.bin",
             2},
            // names with blanks, after a time and after a year
            {"drwxr-xr-x   2 owner    group        4096 Mar  3 23:55 My Docs", kEntry, "My Docs",
             1},
            {"drwxr-xr-x   2 owner    group        4096 Mar  3  2019 My Docs", kEntry, "My Docs",
             1},
            // a name holding a ":" or beginning with a time stays whole
            {"-rw-r--r--   1 owner    group          10 Mar  3 12:00 a:b.txt", kEntry, "a:b.txt",
             2},
            {"-rw-r--r--   1 owner    group          10 Mar  3 12:00 10:30 notes", kEntry,
             "10:30 notes", 2},
            {"-rw-r--r--   1 owner    group          10 Mar  3  2019 a:b.txt", kEntry, "a:b.txt",
             2},
            // headers, totals, error lines
            {"total 12", kLineSkipped},
            {"/bin/ls: cannot access 'x': No such file or directory", kLineSkipped},
            {"-rw-r--r--   1 owner group 0 Mar 3 12:00 unreadable", kLineSkipped},
            {"missing.c      not found", kLineSkipped},
            {"   leading blank line of text", kLineSkipped},
            {"-rw-r--r--", kLineSkipped},
            {"-rw-r--r--1234567890", kLineUnparsable},
            {"drwxr-xr-x   2 owner    group        4096 Mar  3 12:00 .", kLineSkipped},
            {"drwxr-xr-x   2 owner    group        4096 Mar  3 12:00 ..", kLineSkipped},
            // the filter
            {"-rw-r--r--   1 owner    group        1234 Mar  3 12:00 f.txt", kLineSkipped, "", 0,
             FSL_DIRS},
            {"drwxr-xr-x   2 owner    group        4096 Mar  3 12:00 d", kLineSkipped, "", 0,
             FSL_FILES},
            // a directory listing keeps the last component; a wildcard listing the whole name
            {"-rw-r--r--   1 owner    group           5 Mar  3 12:00 sub/f.txt", kEntry, "f.txt",
             2},
            {"-rw-r--r--   1 owner    group           5 Mar  3 12:00 sub/f.txt", kEntry,
             "sub/f.txt", 2, kAll, true},
        });
}

// These lines have an owner but no group, one column fewer than the UNIX rows above, so the same
// column count would miss the name.
TEST(FtpUnixListing, KestrixNameIsTheLastWord) {
    check_table(FSOS_KESTRIX,
                {
                    {"-rw-r--r--  1 owner      123 Mar  3 12:00 notes", kEntry, "notes", 2},
                    {"drwxr-xr-x  2 owner      512 Mar  3  1996 bin", kEntry, "bin", 1},
                });
}

// Links take two steps: parse_listing_line skips the line but stores it in the context, and
// parse_unix_link_line later makes the entry from the stored line. The filter flags further down
// switch off the storing.
TEST(FtpUnixListing, LinkLinesAreHeldBackAndResolvedByName) {
    ListingContext context;
    const std::string link =
        "lrwxrwxrwx   1 owner    group           7 Mar  3 12:00 bin -> usr/bin";
    // There are blanks on both sides of the arrow and a year in place of a time, so the name must
    // end at " -> " and still keep its own blank.
    const std::string spaced =
        "lrwxrwxrwx   1 owner    group           7 Mar  3  2019 My Link -> a b";
    // Both calls share one context on purpose, so that link_lines collects across calls and across
    // the two system types.
    EXPECT_EQ(parse_listing_line(FSOS_UNIX, link, context).result, kLineSkipped);
    EXPECT_EQ(parse_listing_line(FSOS_NT_UNIX, spaced, context).result, kLineSkipped);
    // The whole lines are kept, in order of arrival. This is an ASSERT because the checks below
    // index elements 0 and 1, which must exist.
    ASSERT_EQ(context.link_lines, (std::vector<std::string>{link, spaced}));

    EXPECT_EQ(parse_unix_link_line(context.link_lines[0], context).name, "bin");
    EXPECT_EQ(parse_unix_link_line(context.link_lines[1], context).name, "My Link");
    // A mode with no columns after it is unparsable here, whereas parse_listing_line merely skips
    // a bare "-rw-r--r--".
    EXPECT_EQ(parse_unix_link_line("lrwxrwxrwx", context).result, kLineUnparsable);

    // a walk that must not follow links leaves them out altogether
    ListingContext no_links;
    no_links.filter = kAll | FSL_NO_LINKS;
    // The result is the same kLineSkipped as for a link held back, so the empty link_lines below
    // is what tells the two cases apart.
    EXPECT_EQ(parse_listing_line(FSOS_UNIX, link, no_links).result, kLineSkipped);
    EXPECT_TRUE(no_links.link_lines.empty());

    // one that wants links apart gets each as a link entry at once, with nothing held back
    ListingContext apart;
    // FSL_LINKS_APART is set together with FSL_NO_LINKS and prevails over it: the same line that
    // was dropped above now comes out as an entry.
    apart.filter = kAll | FSL_NO_LINKS | FSL_LINKS_APART;
    const ParsedLine entry = parse_listing_line(FSOS_UNIX, link, apart);
    EXPECT_TRUE(entry.is_entry());
    EXPECT_EQ(entry.name, "bin");
    EXPECT_EQ(entry.kind, FSNAME_LINK);
    // A line that was both returned and stored would yield the same link twice once the stored
    // lines were worked through.
    EXPECT_TRUE(apart.link_lines.empty());
}

// One parser must tell these layouts apart from the line alone. In "README   TXT      1234" the
// second word is an extension and is joined with a dot, while in "SUBDIR   <DIR>" it is the
// directory mark, so the name stands alone. An attribute such as "R" before the name is left out
// of it.
TEST(FtpDosListing, EveryLayout) {
    check_table(
        FSOS_DOS,
        {
            // date, time, size or <DIR>, name
            {"07-10-96  12:34PM       <DIR>          Old Files", kEntry, "Old Files", 1},
            {"07-10-96  12:34PM                 1234 a b.txt", kEntry, "a b.txt", 2},
            {"07-10-96  12:34              1234  R  read only.txt", kEntry, "read only.txt", 2},
            {"07-10-96  12:34              1234  SUB\\FILE.TXT", kEntry, "FILE.TXT", 2},
            {"07-10-96  12:34       <DIR>        .", kLineSkipped},
            // name, extension, size or <DIR>, date, time
            {"README   TXT      1234  07-10-96  12:34", kEntry, "README.TXT", 2},
            {"SYSTEM   DAT     <DIR>  07-10-96  12:34", kEntry, "SYSTEM.DAT", 1},
            {"SYSTEM   DAT     dir    07-10-96  12:34", kEntry, "SYSTEM.DAT",
             1}, // case ignored
                 // name, size or <DIR>, date, time
            {"SUBDIR   <DIR>  07-10-96  12:34", kEntry, "SUBDIR", 1},
            // OS/2: blanks, size, DIR or attribute, date, time, name
            {"                 0  DIR  07-10-96  12:34  TCPIP", kEntry, "TCPIP", 1},
            {"              1234  A    07-10-96  12:34  CONFIG.SYS", kEntry, "CONFIG.SYS", 2},
            {"              1234       07-10-96  12:34  CONFIG.SYS", kLineSkipped},
            // headers and totals
            {" Volume in drive C is SYSTEM", kLineSkipped},
            {" Directory of C:\\", kLineSkipped},
            {"        3 File(s)      12345 bytes", kLineSkipped},
            {"", kLineSkipped},
            // a joined name beyond 79 characters is refused
            {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA TXT "
             "1 "
             "07-10-96 12:34",
             kLineSkipped},
            {"README   TXT      1234  07-10-96  12:34", kLineSkipped, "", 0, FSL_DIRS},
            {"SUBDIR   <DIR>  07-10-96  12:34", kLineSkipped, "", 0, FSL_FILES},
        });
    // The same line as in the DOS table, to show that the OS/2 type accepts this layout too.
    check_table(FSOS_OS2,
                {{"                 0  DIR  07-10-96  12:34  TCPIP", kEntry, "TCPIP", 1}});
}

// A line that ends after the size, with or without trailing blanks, must be skipped and not come
// out as an entry with an empty name.
TEST(FtpDosListing, WindowsNtDosStyle) {
    check_table(
        FSOS_NT_DOS,
        {
            {"07-10-96  12:34PM       <DIR>          Program Files", kEntry, "Program Files", 1},
            {"07-10-96  12:34PM                 1234 notes.txt", kEntry, "notes.txt", 2},
            {"07-10-96  12:34PM                 1234", kLineSkipped}, // nothing after the size
            {"07-10-96  12:34PM                 1234      ", kLineSkipped},
            {"Total of 2 files", kLineSkipped},
            {"07-10-96", kLineSkipped},
            {"07-10-96  12:34PM       <DIR>          Program Files", kLineSkipped, "", 0,
             FSL_FILES},
        });
}

// The ":" of the time is the anchor, with the size and date expected before it. In "07-10 12:34 x"
// just one field precedes it, so the line is skipped.
TEST(FtpDosListing, Windows95) {
    check_table(FSOS_WIN95,
                {
                    // size or <DIR>, date, time, name
                    {"<DIR>          07-10-96  12:34  Old Files", kEntry, "Old Files", 1},
                    {"          1234 07-10-96  12:34  a b.txt", kEntry, "a b.txt", 2},
                    // name first, a second time after the first: the name runs up to the size
                    {"My File.txt  1234  07-10-96  12:34  10:11", kEntry, "My File.txt", 2},
                    // a ":" in the first fields leaves no room for the two fields before it
                    {"12:34 foo bar", kLineSkipped},
                    {"07-10 12:34 x", kLineSkipped},
                    {"<DIR>          07-10-96  12:34", kLineSkipped},
                    {"no colon in this line", kLineSkipped},
                    {"<DIR>          07-10-96  12:34  ..", kLineSkipped},
                });
}

// The first two words are joined with a dot, so "PROFILE  EXEC" becomes "PROFILE.EXEC", and a lone
// word is a name by itself. The entries here are files, so a filter for directories drops such a
// line.
TEST(FtpMainframeListing, VmFiles) {
    check_table(
        FSOS_VM,
        {
            {"PROFILE  EXEC     A1 V         72         12          1 1996-07-10 12:34:56 -",
             kEntry, "PROFILE.EXEC", 2},
            {"SINGLE", kEntry, "SINGLE", 2},
            {" continued", kLineSkipped},
            {"PROFILE  EXEC     A1", kLineSkipped, "", 0, FSL_DIRS},
        });
}

// One system type covers two listings: data sets have their name last, members have it first.
// Dsorg decides the kind, PO being a directory of members and PS a file; a migrated data set shows
// no Dsorg and counts as a file.
TEST(FtpMainframeListing, MvsDataSetsAndMembers) {
    check_table(
        FSOS_MVS,
        {
            {"Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", kLineSkipped},
            {"WORK01 3390   1996/07/10  1   15  FB      80  6160  PO  USER.LIB", kEntry, "USER.LIB",
             1},
            {"WORK01 3390   1996/07/10  1   15  FB      80  6160  PS  USER.DATA", kEntry,
             "USER.DATA", 2},
            {"MEMBER1   01.00 1996/07/10 1996/07/10 12:34   10   10    0 USER", kEntry, "MEMBER1",
             2},
            {"Migrated                                                      USER.OLD", kEntry,
             "USER.OLD", 2},
            {" Name     VV.MM   Created       Changed      Size  Init   Mod   Id", kLineSkipped},
            {"WORK01 3390   1996/07/10  1   15  FB      80  6160  PO  USER.LIB", kLineSkipped, "",
             0, FSL_FILES},
        });
}

// The version stays in the name, and the DIR extension in either case makes a directory. A long
// name wraps, so its line is an entry without size or date, and the indented line with the rest is
// skipped; the pair thus gives one entry.
TEST(FtpVmsListing, EntriesHeaderAndTotal) {
    check_table(
        FSOS_VMS,
        {
            {"Directory DISK$USER:[SMITH]", kLineSkipped, "", 0, kAll, false, 1},
            {"SUB.DIR;1            1/3     10-JUL-1996 12:34:56  [SMITH]  (RWE,RWE,RE,E)", kEntry,
             "SUB.DIR;1", 1},
            {"sub.dir;1            1/3     10-JUL-1996 12:34:56", kEntry, "sub.dir;1", 1},
            {"LOGIN.COM;2          2/3     10-JUL-1996 12:34:56  [SMITH]  (RWED,RWED,RE,)", kEntry,
             "LOGIN.COM;2", 2},
            {"A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1", kEntry,
             "A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1", 2},
            {"                     2/3     10-JUL-1996 12:34:56", kLineSkipped},
            {"Total of 2 files, 3/6 blocks.", kLineSkipped},
            {"SUB.DIR;1            1/3     10-JUL-1996 12:34:56", kLineSkipped, "", 0, FSL_FILES},
        });
}

TEST(FtpVmsListing, NameHelpers) {
    struct Case {
        const char* name;
        const char* directory;
    };
    // The result is a directory relative to the current one, unless the name is already in
    // brackets. DIR is cut just when it is the whole extension: "SUB.DIRX;1" loses its version but
    // keeps "DIRX".
    for (const Case& c :
         {Case{"SUB.DIR;1", "[.SUB]"}, Case{"SUB", "[.SUB]"}, Case{"[SMITH.SUB]", "[SMITH.SUB]"},
          Case{"X.TXT;3", "[.X.TXT]"}, Case{"SUB.DIRX;1", "[.SUB.DIRX]"}})
        EXPECT_EQ(vms_directory_name(c.name), c.directory) << c.name;
    // Everything up to the "]" goes, device included, but the version stays; a name without a
    // directory part comes back unchanged.
    EXPECT_EQ(vms_listed_name("DISK$USER:[SMITH]LOGIN.COM;2"), "LOGIN.COM;2");
    EXPECT_EQ(vms_listed_name("LOGIN.COM;2"), "LOGIN.COM;2");

    // The directory a name-listing line names, by hand from the VMS forms: the "]" that ends
    // the directory part becomes "." so that the name is a subdirectory of it; the DIR
    // extension (or else the version) is cut.
    for (const Case& c : {Case{"SUB.DIR;1", "[.SUB]"}, Case{"sub.dir;1", "[.sub]"},
                          Case{"DISK$USER:[SMITH]SUB.DIR;1", "DISK$USER:[SMITH.SUB]"},
                          Case{"[SMITH.A]B.DIR", "[SMITH.A.B]"}, Case{"[A]B;2", "[A.B]"},
                          Case{"[A]DIRX;1", "[A.DIRX]"}, Case{"SUB", "[.SUB]"}})
        EXPECT_EQ(vms_listed_directory(c.name), c.directory) << c.name;
}

// A Macintosh listing line: the type and creator columns, padded so the name starts in column 40.
std::string mac_line(std::string columns, const char* name) {
    // Resizing pads short columns with blanks and would cut longer ones, so the name lands at
    // index 39 whatever is passed in.
    columns.resize(39, ' ');
    return columns + name;
}

TEST(FtpMacintoshListing, FixedColumns) {
    // The lines are kept in named strings because Row holds bare pointers: a temporary's c_str()
    // put into the table would have to outlive the check_table call.
    const std::string text = mac_line("TEXT ttxt      1234  10-Jul-96", "Read Me");
    const std::string lower = mac_line("text ttxt      1234  10-Jul-96", "lower");
    // An application gets a kind of its own, 4, and the unknown type below gets 0; both still pass
    // a filter of directories and files.
    const std::string appl = mac_line("APPL KAHL    123456  10-Jul-96", "Editor");
    const std::string unknown = mac_line("???? ????         0  10-Jul-96", "Mystery");
    // Volumes and folders are both directories, and the "/" that ends their names in the listing
    // is cut, so "Disk/" becomes "Disk".
    const std::string volume = mac_line("VOL  ????         0  10-Jul-96", "Disk/");
    const std::string folder = mac_line("     Folder            10-Jul-96", "Applications/");
    // Laid out like the folder line, but a word other than "Folder" in that place must not make a
    // directory.
    const std::string other = mac_line("     Alias             10-Jul-96", "x");
    const std::string summary = mac_line("3 File(s)", "1234 bytes");
    // A long line without a single blank gives kMacListingEnd, a different result from a skipped
    // line.
    const std::string no_blank(45, 'x');
    // The name alone is 40 characters, which is refused outright and not shortened.
    const std::string too_long = mac_line("TEXT ttxt", std::string(40, 'n').c_str());
    check_table(FSOS_MACINTOSH, {
                                    {text.c_str(), kEntry, "Read Me", 2},
                                    {lower.c_str(), kEntry, "lower", 2},
                                    {appl.c_str(), kEntry, "Editor", 4},
                                    {unknown.c_str(), kEntry, "Mystery", 0},
                                    {volume.c_str(), kEntry, "Disk", 1},
                                    {folder.c_str(), kEntry, "Applications", 1},
                                    {other.c_str(), kLineSkipped},
                                    {summary.c_str(), kLineSkipped},
                                    {"TEXT ttxt  short", kLineSkipped},
                                    {too_long.c_str(), kLineSkipped},
                                    {no_blank.c_str(), kMacListingEnd},
                                    {text.c_str(), kLineSkipped, "", 0, FSL_DIRS},
                                    {folder.c_str(), kLineSkipped, "", 0, FSL_FILES},
                                });
}

// The line is a plausible UNIX one, yet without a parser it must be unparsable and not skipped,
// since a listing of nothing but skipped lines would look like an empty directory.
TEST(FtpListingParsers, TypesWithoutParserRefuseEveryLine) {
    for (int os_type : {FSOS_AUTODETECT, FSOS_OTHER}) {
        ListingContext context;
        EXPECT_FALSE(has_listing_parser(os_type));
        EXPECT_EQ(parse_listing_line(os_type, "-rw-r--r-- 1 a b 1 Mar 3 12:00 x", context).result,
                  kLineUnparsable);
    }
    // The loop relies on the types from FSOS_DOS to FSOS_WIN95 being consecutive values, with the
    // two parserless types outside that range. A type added between them needs a parser for this
    // to pass; one added after FSOS_WIN95 isn't covered.
    for (int os_type = FSOS_DOS; os_type <= FSOS_WIN95; ++os_type)
        EXPECT_TRUE(has_listing_parser(os_type)) << os_type;
}

} // namespace
} // namespace ftpdrv
