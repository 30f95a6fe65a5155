// The local driver through the switch: file systems whose current directories never disturb
// each other, listings in blocks and under filters, open modes, the text-or-binary sniff and
// the detail lines.
#include "../../volsw32/tests/volume_fixture.h"

#include "testing/dialog_answer.h"
#include "win/gdi.h"
#include "win/user.h"

#include <set>

using namespace volume_test;
namespace fs = std::filesystem;

namespace {

// Exercises opening, listing, reading, writing and describing files on the fixture's drives,
// checking results both through the driver's calls and directly in the host directory behind drive
// C. Static helpers carry the repeated work of reading a whole listing, opening a file and
// fetching attributes, and they free the global memory blocks they wrap their arguments in. Tests
// lay out files with write_file, open a volume on a directory and compare. The detail-line test
// gathers its output in a file-level vector through a callback, and the dialog tests register an
// answer before the call that waits on the dialog.
class LocalDriver : public VolumeTest {
  protected:
    // The names of a listing of path under a filter, read count entries at a time, with the
    // size of each read.
    static std::vector<std::string> listing(HGLOBAL volume, const std::string& path, int filter,
                                            int count, std::vector<int>* reads = nullptr) {
        HGLOBAL hPath = block(path), od = nullptr;
        std::vector<std::string> names;
        EXPECT_EQ(DirOpen(&od, hPath, volume), 0);
        // The filter is set on the open descriptor before the first read, so that it governs every
        // entry returned.
        EXPECT_EQ(WIOCtl(od, FS_IOCTL_FILTER, filter), 0);
        std::vector<DIR_ENTRY> entries(static_cast<size_t>(count));
        // A read of 0 ends the listing and a negative one is an error; both stop the loop, and
        // neither is recorded in reads.
        for (int read; (read = WRead(od, entries.data(), count)) > 0;) {
            if (reads) reads->push_back(read);
            for (int i = 0; i < read; ++i) {
                // The kind is folded into the name so that a case can compare plain strings:
                // "sub/" is a directory, "dir-link@" a link, and a bare name anything else.
                const BYTE kind = entries[size_t(i)].bKind;
                names.push_back(text_of(entries[size_t(i)].hName) + (kind == FSNAME_DIRECTORY ? "/"
                                                                     : kind == FSNAME_LINK    ? "@"
                                                                                           : ""));
                // Each entry read hands over its own name and detail blocks, which the reader has
                // to free.
                GlobalFree(entries[size_t(i)].hName);
                GlobalFree(entries[size_t(i)].hDetail);
            }
        }
        // Every listing also checks that an unknown control code is refused and that the
        // descriptor still closes normally afterwards.
        EXPECT_EQ(WIOCtl(od, 99, 0), FSERR_INVAL);
        EXPECT_EQ(WClose(od), 0);
        GlobalFree(hPath);
        return names;
    }

    // Returns what FileOpen answers and leaves the descriptor in od. The name and the zeroed extra
    // block are needed only during the call; after a success the caller must close the descriptor.
    static int open_file(HGLOBAL volume, const std::string& name, int mode, HGLOBAL* od) {
        HGLOBAL hName = block(name), extra = GlobalAlloc(GHND, 12);
        int result = FileOpen(od, hName, volume, mode, extra);
        GlobalFree(hName);
        GlobalFree(extra);
        return result;
    }

    static FS_ATTRIBUTES attributes(HGLOBAL volume, const std::string& name, int* result) {
        HGLOBAL hName = block(name), hAttr = GlobalAlloc(GHND, sizeof(FS_ATTRIBUTES));
        *result = GetAttributes(hName, volume, hAttr);
        // The structure is copied out while the block is locked, since the block is freed before
        // the return.
        FS_ATTRIBUTES out = *static_cast<FS_ATTRIBUTES*>(GlobalLock(hAttr));
        GlobalUnlock(hAttr);
        GlobalFree(hName);
        GlobalFree(hAttr);
        return out;
    }
};

// Both volumes are on drive C, so a current directory shared per drive or per process would make
// one volume's move show up in the other.
TEST_F(LocalDriver, TwoFileSystemsKeepTheirOwnDirectories) {
    write_file("a/x/one.txt", "1");
    write_file("b/two.txt", "2");
    HGLOBAL left = open_local("\\a");
    HGLOBAL right = open_local("\\b");
    EXPECT_EQ(pwd(left), "C:\\a");
    EXPECT_EQ(pwd(right), "C:\\b");
    // Relative paths are taken from each file system's own directory, whatever the process's
    // directory is now.
    SetCurrentDirectoryA("Z:\\");
    EXPECT_GE(chdir(left, "x"), 0);
    // Taken from \b, "..\a" leads to \a. Resolved from the other volume's directory, \a\x, it
    // would lead to \a\a, which does not exist.
    EXPECT_GE(chdir(right, "..\\a"), 0);
    EXPECT_EQ(pwd(left), "C:\\a\\x");
    EXPECT_EQ(pwd(right), "C:\\a");
    EXPECT_EQ(listing(left, ".", FSL_FILES, 50), std::vector<std::string>{"one.txt"});
    EXPECT_GE(chdir(right, "\\b"), 0);
    EXPECT_EQ(listing(right, ".", FSL_FILES, 50), std::vector<std::string>{"two.txt"});
    // Listing left again after right has been used shows that right's work did not move it.
    EXPECT_EQ(listing(left, ".", FSL_FILES, 50), std::vector<std::string>{"one.txt"});
    // A failed change must leave the directory where it was, as the next line checks.
    EXPECT_EQ(chdir(left, "missing"), FSERR_BADDRIVE);
    EXPECT_EQ(pwd(left), "C:\\a\\x");
    // Another drive named in the path moves the file system to it.
    EXPECT_GE(chdir(right, "Z:\\"), 0);
    EXPECT_EQ(pwd(right), "Z:\\");
    EXPECT_EQ(pwd(left), "C:\\a\\x");
}

TEST_F(LocalDriver, ListingsComeInBlocksUnderTheirFilters) {
    // 120 files read 50 at a time give blocks of 50, 50 and 20.
    for (int i = 0; i < 120; ++i) write_file("many/f" + std::to_string(1000 + i), "");
    write_file("mixed/file.txt", "");
    write_file("mixed/sub/inner.txt", "");
    write_file("mixed/.hidden", "");
    HGLOBAL volume = open_local("\\");
    std::vector<int> reads;
    EXPECT_EQ(listing(volume, "many", FSL_FILES, 50, &reads).size(), 120u);
    EXPECT_EQ(reads, (std::vector<int>{50, 50, 20}));
    // The names are compared in the order read. A filter without FSL_FILES drops file.txt, one
    // without FSL_DIRS drops sub and the dot entries, and the two dot entries can be switched off
    // separately.
    const struct {
        int filter;
        std::vector<std::string> names;
    } cases[] = {
        {FSL_DIRS | FSL_FILES, {"./", "../", "file.txt", "sub/"}},
        {FSL_DIRS | FSL_NO_DOT | FSL_NO_DOTDOT, {"sub/"}},
        {FSL_FILES, {"file.txt"}},
        {FSL_DIRS | FSL_NO_DOT, {"../", "sub/"}},
        // Hidden entries only when asked for: the engines ask, the displays need not.
        {FSL_FILES | FSL_HIDDEN, {".hidden", "file.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing(volume, "mixed", c.filter, 50), c.names) << c.filter;
    // A directory that is not there still opens with 0, as the helper expects, and shows itself
    // only as an empty listing.
    EXPECT_EQ(listing(volume, "no such directory", FSL_FILES, 50), std::vector<std::string>{});

    HGLOBAL pattern = block("mixed\\*.txt"), od = nullptr;
    // The wildcard is given in the path and no filter is set. There is room for four entries, so a
    // single one shows that sub and .hidden did not match.
    ASSERT_EQ(GlobOpen(&od, pattern, volume), 0);
    DIR_ENTRY entries[4];
    ASSERT_EQ(WRead(od, entries, 4), 1);
    EXPECT_EQ(text_of(entries[0].hName), "file.txt");
    GlobalFree(entries[0].hName);
    GlobalFree(entries[0].hDetail);
    EXPECT_EQ(WRead(od, entries, 4), 0);
    EXPECT_EQ(WClose(od), 0);
    GlobalFree(pattern);
}

// A link to a directory lists as a directory (with "<DIR>" in its detail) and opens as it;
// a reader that asks for links apart (a walk) gets every link as a link, and one that asks
// for none gets none.
TEST_F(LocalDriver, LinksListAndOpenAsWhatTheyLeadTo) {
    write_file("target/inner.txt", "inner");
    write_file("l/file.txt", "file");
    std::filesystem::create_symlink(on_c("target"), on_c("l/dir-link"));
    // The link's target is relative and resolves from the link's own directory, so it leads to
    // l/file.txt.
    std::filesystem::create_symlink("file.txt", on_c("l/file-link"));
    HGLOBAL volume = open_local("\\");
    // Without FSL_LINKS_APART a link is filtered as what it leads to, so the second case keeps
    // dir-link and drops file-link. When FSL_NO_LINKS and FSL_LINKS_APART are both given, the
    // fourth case shows that no link is listed.
    const struct {
        int filter;
        std::vector<std::string> names;
    } cases[] = {
        {FSL_DIRS | FSL_FILES | FSL_NO_DOT | FSL_NO_DOTDOT, {"dir-link/", "file-link", "file.txt"}},
        {FSL_DIRS | FSL_NO_DOT | FSL_NO_DOTDOT, {"dir-link/"}},
        {FSL_DIRS | FSL_FILES | FSL_NO_DOT | FSL_NO_DOTDOT | FSL_LINKS_APART,
         {"dir-link@", "file-link@", "file.txt"}},
        {FSL_DIRS | FSL_NO_DOT | FSL_NO_DOTDOT | FSL_NO_LINKS | FSL_LINKS_APART, {}},
        {FSL_DIRS | FSL_FILES | FSL_NO_DOT | FSL_NO_DOTDOT | FSL_NO_LINKS, {"file.txt"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = listing(volume, "l", c.filter, 50);
        // Sorting makes the comparison independent of the order in which the directory is read;
        // "file-link" comes before "file.txt" because '-' sorts before '.'.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.filter;
    }
    int result = 0;
    // FSA_LINK is added to the flags of the target: a directory here, and below a file whose
    // content is sniffed through the link as text.
    EXPECT_EQ(attributes(volume, "l\\dir-link", &result).bFlags, FSA_DIRECTORY | FSA_LINK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(attributes(volume, "l\\file-link", &result).bFlags, FSA_TEXT | FSA_LINK);
    EXPECT_GE(chdir(volume, "\\l\\dir-link"), 0);
    EXPECT_EQ(listing(volume, ".", FSL_FILES, 50), std::vector<std::string>{"inner.txt"});
    // This listing is read by hand because the helper frees the detail lines without returning
    // them.
    HGLOBAL path = block("\\l"), od = nullptr;
    ASSERT_EQ(DirOpen(&od, path, volume), 0);
    // Only directories pass, and file-link counts as a file, so the one entry read must be
    // dir-link.
    WIOCtl(od, FS_IOCTL_FILTER, FSL_DIRS | FSL_NO_DOT | FSL_NO_DOTDOT);
    DIR_ENTRY entry{};
    ASSERT_EQ(WRead(od, &entry, 1), 1);
    EXPECT_NE(text_of(entry.hDetail).find("<DIR>"), std::string::npos) << text_of(entry.hDetail);
    GlobalFree(entry.hName);
    GlobalFree(entry.hDetail);
    WClose(od);
    GlobalFree(path);
}

// A reader that keeps only names (the engines) gets no detail line; every other field is the
// same as a display's.
TEST_F(LocalDriver, DetailLineIsLeftOutOnlyWhenTheFilterSaysSo) {
    write_file("d/file.txt", "12345");
    HGLOBAL volume = open_local("\\d");
    std::vector<DIR_ENTRY> read;
    // The same file is read twice through fresh descriptors, first with its detail line and then
    // without, so read[0] and read[1] differ only by the filter.
    for (int filter : {FSL_FILES, FSL_FILES | FSL_NO_DETAIL}) {
        HGLOBAL hPath = block("."), od = nullptr;
        ASSERT_EQ(DirOpen(&od, hPath, volume), 0);
        ASSERT_EQ(WIOCtl(od, FS_IOCTL_FILTER, filter), 0);
        DIR_ENTRY entry{};
        ASSERT_EQ(WRead(od, &entry, 1), 1) << filter;
        EXPECT_EQ(WClose(od), 0);
        GlobalFree(hPath);
        // The entry is stored with its memory handles, which stay allocated until the loop at the
        // end of the test frees them.
        read.push_back(entry);
    }
    const DIR_ENTRY& shown = read[0];
    const DIR_ENTRY& bare = read[1];
    ASSERT_NE(shown.hDetail, nullptr);
    // The length counts the characters of the line without a terminating zero.
    EXPECT_EQ(shown.wDetailLength, text_of(shown.hDetail).size());
    EXPECT_NE(text_of(shown.hDetail).find("file.txt"), std::string::npos);
    EXPECT_EQ(bare.hDetail, nullptr);
    EXPECT_EQ(bare.wDetailLength, 0);
    EXPECT_EQ(text_of(bare.hName), "file.txt");
    EXPECT_EQ(bare.wNameLength, shown.wNameLength);
    EXPECT_EQ(bare.dwSize, 5u);
    EXPECT_EQ(bare.dwSize, shown.dwSize);
    EXPECT_EQ(bare.wDate, shown.wDate);
    EXPECT_EQ(bare.wTime, shown.wTime);
    EXPECT_EQ(bare.bKind, shown.bKind);
    for (const DIR_ENTRY& entry : read) {
        GlobalFree(entry.hName);
        if (entry.hDetail) GlobalFree(entry.hDetail);
    }
}

TEST_F(LocalDriver, OpenModes) {
    write_file("m/existing.txt", "keep");
    HGLOBAL volume = open_local("\\m");
    // Refused are creating a name that exists, appending and replacing at once, and a mode that
    // neither reads nor writes. A missing file opened for reading gives FSERR_ACCES.
    const struct {
        const char* name;
        int mode;
        int result;
    } cases[] = {
        {"existing.txt", FS_OPEN_WRITE | FS_OPEN_CREATE_NEW, FSERR_EXIST},
        {"existing.txt", FS_OPEN_WRITE | FS_OPEN_APPEND | FS_OPEN_REPLACE, FSERR_INVAL},
        {"existing.txt", 0, FSERR_INVAL},
        {"missing.txt", FS_OPEN_READ, FSERR_ACCES},
        {"existing.txt", FS_OPEN_READ, 0},
        {"new.txt", FS_OPEN_WRITE | FS_OPEN_CREATE_NEW, 0},
    };
    for (const auto& c : cases) {
        HGLOBAL od = nullptr;
        EXPECT_EQ(open_file(volume, c.name, c.mode, &od), c.result) << c.name << " " << c.mode;
        if (c.result == 0) {
            EXPECT_EQ(WClose(od), 0);
        } else {
            // A refused open is released with FreeOD instead of being closed; od starts as null
            // for each case.
            FreeOD(od);
        }
    }
    // None of the opens above, refused or granted, may have changed the old content.
    EXPECT_EQ(kvt::testing::read_file(on_c("m/existing.txt")), "keep");
    EXPECT_TRUE(fs::exists(on_c("m/new.txt")));

    HGLOBAL od = nullptr;
    ASSERT_EQ(open_file(volume, "written.txt", FS_OPEN_WRITE | FS_OPEN_REPLACE, &od), 0);
    EXPECT_EQ(WWrite(od, "hello", 5), 5);
    EXPECT_EQ(WClose(od), 0);
    ASSERT_EQ(open_file(volume, "written.txt", FS_OPEN_READ, &od), 0);
    // The buffer is zeroed and longer than the data, so the five bytes read end in a zero and can
    // be compared as a string.
    char text[16] = {};
    EXPECT_EQ(WRead(od, text, sizeof text), 5);
    // The second read returns 0 for the end of the file, and the text from the first is still in
    // the buffer.
    EXPECT_EQ(WRead(od, text, sizeof text), 0);
    EXPECT_EQ(WClose(od), 0);
    EXPECT_STREQ(text, "hello");
}

// A new file asked to be written beside its name (a download's) has no name until its close,
// and does not take one that another took meanwhile; one not asked so is made under its name,
// in one step.
TEST_F(LocalDriver, ANewFileWrittenBesideTakesItsNameAtItsClose) {
    fs::create_directories(on_c("b"));
    HGLOBAL volume = open_local("\\b");
    // Looks at the host directory itself, since the driver's own listings pass over hidden names
    // such as the temporary file's.
    auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(on_c("b")))
            names.insert(entry.path().filename().string());
        return names;
    };
    // With a free name, both modes must behave alike: beside the name when asked for, directly
    // under it otherwise.
    for (const int mode : {FS_OPEN_CREATE_NEW, FS_OPEN_REPLACE}) {
        SCOPED_TRACE(mode);
        // Each pass starts empty. Otherwise whole.bin from the first pass would make the second
        // one a replacement, and the count of one entry would not hold.
        fs::remove_all(on_c("b"));
        fs::create_directories(on_c("b"));
        HGLOBAL od = nullptr;
        ASSERT_EQ(open_file(volume, "whole.bin", FS_OPEN_WRITE | FS_OPEN_BESIDE | mode, &od), 0);
        EXPECT_EQ(WWrite(od, "whole", 5), 5);
        const std::set<std::string> while_open = entries();
        EXPECT_FALSE(while_open.contains("whole.bin"));
        ASSERT_EQ(while_open.size(), 1u);
        // Only the start of the name is fixed; the process id and a running number follow, as in
        // ".~whole.bin.1234-0".
        EXPECT_TRUE(while_open.begin()->starts_with(".~whole.bin."));
        EXPECT_EQ(WClose(od), 0);
        EXPECT_EQ(entries(), std::set<std::string>{"whole.bin"});
        EXPECT_EQ(kvt::testing::read_file(on_c("b/whole.bin")), "whole");

        // Without FS_OPEN_BESIDE the name must be there while the file is still open.
        ASSERT_EQ(open_file(volume, "direct.bin", FS_OPEN_WRITE | mode, &od), 0);
        EXPECT_TRUE(entries().contains("direct.bin"));
        EXPECT_EQ(WClose(od), 0);
    }
    HGLOBAL od = nullptr;
    ASSERT_EQ(
        open_file(volume, "taken.bin", FS_OPEN_WRITE | FS_OPEN_BESIDE | FS_OPEN_CREATE_NEW, &od),
        0);
    EXPECT_EQ(WWrite(od, "late", 4), 4);
    // The name was free at the open, so the data is in a temporary file. Taking the name now makes
    // the move at the close fail, which gives FSERR_EXIST and leaves this content alone.
    write_file("b/taken.bin", "first");
    EXPECT_EQ(WClose(od), FSERR_EXIST);
    // The other two files are left from the loop's last pass. No name starting with ".~" remains,
    // so the refused temporary file was deleted.
    EXPECT_EQ(entries(), (std::set<std::string>{"direct.bin", "taken.bin", "whole.bin"}));
    EXPECT_EQ(kvt::testing::read_file(on_c("b/taken.bin")), "first");
}

TEST_F(LocalDriver, AttributesSniffTextBinaryAndTag) {
    // The length is given so that exactly these eight bytes come first; they are what earns the
    // file FSA_TAGGED in the table below.
    std::string tagged = std::string("\x78\x56\x34\x12\x21\x43\x65\x87", 8) + "payload";
    write_file("s/empty", "");
    // Line ends, a tab and a closing 0x1A still count as text. The size is 10 + 2 + 1 + 9 + 1 = 23
    // bytes.
    write_file("s/text.txt", "plain text\r\n\tand a tab\x1a");
    // One byte above ASCII after a hundred letters is enough for binary, so the sniff has to reach
    // at least the 101st byte.
    write_file("s/accent.bin", std::string(100, 'a') + "\xe9");
    write_file("s/tagged.bin", tagged);
    write_file("s/dir/x", "");
    HGLOBAL volume = open_local("\\s");
    // An empty file counts as text, and a directory reports size 0. Full access, 7, is expected
    // for all of them.
    const struct {
        const char* name;
        int flags;
        DWORD size;
    } cases[] = {
        {"empty", FSA_TEXT, 0},
        {"text.txt", FSA_TEXT, 23},
        {"accent.bin", FSA_BINARY, 101},
        {"tagged.bin", FSA_BINARY | FSA_TAGGED, DWORD(tagged.size())},
        {"dir", FSA_DIRECTORY, 0},
    };
    for (const auto& c : cases) {
        int result = 0;
        FS_ATTRIBUTES a = attributes(volume, c.name, &result);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(a.bFlags, c.flags) << c.name;
        EXPECT_EQ(a.dwSize, c.size) << c.name;
        EXPECT_EQ(a.bAccess, 7) << c.name;
    }
    int result = 0;
    attributes(volume, "missing", &result);
    EXPECT_EQ(result, FSERR_BADF);

    // Read-only follows the access bits.
    HGLOBAL name = block("text.txt"), hAttr = GlobalAlloc(GHND, sizeof(FS_ATTRIBUTES));
    // The same block serves both calls: access 1 makes the file read-only, and 7 then makes it
    // writable again, so the change is checked in both directions.
    static_cast<FS_ATTRIBUTES*>(GlobalLock(hAttr))->bAccess = 1;
    GlobalUnlock(hAttr);
    EXPECT_EQ(SetAttributes(name, volume, hAttr), 0);
    EXPECT_EQ(attributes(volume, "text.txt", &result).bAccess, 1);
    static_cast<FS_ATTRIBUTES*>(GlobalLock(hAttr))->bAccess = 7;
    GlobalUnlock(hAttr);
    EXPECT_EQ(SetAttributes(name, volume, hAttr), 0);
    EXPECT_EQ(attributes(volume, "text.txt", &result).bAccess, 7);
    GlobalFree(name);
    GlobalFree(hAttr);
}

// At file level because the callback is a plain function and cannot capture a test's variables.
std::vector<std::string> lines;
// Builds the string from the given length rather than up to a zero, and appends the caller's word
// so that the test can see it arrive. Returning 0 lets the next name follow.
int WINAPI collect_line(LPCSTR line, int length, LONG_PTR word) {
    lines.push_back(std::string(line, size_t(length)) + "|" + std::to_string(word));
    return 0;
}

TEST_F(LocalDriver, DetailLinesShowDosDateTimeAndAttributes) {
    write_file("t/A Long Name.txt", "12345");
    write_file("t/sub/x", "");
    // 1996-03-07 13:45:58 UTC, written as the file's time stamp.
    auto stamp = std::chrono::file_clock::from_sys(
        std::chrono::sys_days{std::chrono::year{1996} / 3 / 7} + std::chrono::hours(13) +
        std::chrono::minutes(45) + std::chrono::seconds(58));
    fs::last_write_time(on_c("t/A Long Name.txt"), stamp);
    // Stamped after sub/x was written, because creating an entry in a directory changes the
    // directory's own time.
    fs::last_write_time(on_c("t/sub"), stamp);
    write_file("t/new.txt", "");
    fs::last_write_time(
        on_c("t/new.txt"),
        std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year{2026} / 12 / 18} +
                                          std::chrono::hours(10) + std::chrono::minutes(20) +
                                          std::chrono::seconds(0)));
    HGLOBAL volume = open_local("\\t");
    auto* record = static_cast<FS_RECORD*>(GlobalLock(volume));
    // The value comes back as the callback's last argument, which is the "|42" at the end of each
    // line.
    record->lAppWord2 = 42;
    Names names{
        {"A Long Name.txt", FSNAME_FILE}, {"sub", FSNAME_DIRECTORY}, {"new.txt", FSNAME_FILE}};
    lines.clear();
    EXPECT_EQ(GetFileInfo(names.handle, record, collect_line), 0);
    GlobalUnlock(volume);
    // The format's fields: short name, size or <DIR>, month-day-year (DOS year + 80),
    // hour:minute:seconds, the attribute letters (archive always set here), the long name.
    // Years from 2000 on keep two digits.
    ASSERT_EQ(lines.size(), 3u);
    // The first 12 characters are the short name, which the system generates for a long name, so
    // they are skipped. The long name is padded to 32 characters.
    EXPECT_EQ(lines[0].substr(12), "         5    3-07-96   13:45:58    A    A Long Name.txt"
                                   "                 |42");
    // "sub" is its own short name, so this line can be compared whole.
    EXPECT_EQ(lines[1], "sub              <DIR>    3-07-96   13:45:58    A    sub"
                        "                             |42");
    // These 32 characters run from the size to the seconds: 2 + 8 for the size, 3 + 8 for the date
    // and 3 + 8 for the time. The year 2026 appears as 26.
    EXPECT_EQ(lines[2].substr(12, 32), "         0   12-18-26   10:20:00");
    Names missing{{"gone", FSNAME_FILE}};
    record = static_cast<FS_RECORD*>(GlobalLock(volume));
    EXPECT_EQ(GetFileInfo(missing.handle, record, collect_line), FSERR_BADF);
    GlobalUnlock(volume);
}

} // namespace

namespace {

TEST_F(LocalDriver, StatusDialogShowsTheDriveAndPath) {
    write_file("deep/er/x", "");
    HGLOBAL volume = open_local("\\deep\\er");
    std::string drive_box, path, free_space;
    // The answer is registered first because FSStatus does not return until the dialog ends; the
    // function runs while the dialog is up.
    kvt::testing::answer_dialog("DOS_DLG_STATUS", [&](kvt::testing::DialogAnswer& dialog) {
        // The numbers are those of status_ids.h: 14 for the drive, 11 for the path and 10 for the
        // free space.
        drive_box = dialog.text(14);
        path = dialog.text(11);
        free_space = dialog.text(10);
        dialog.press(IDOK);
    });
    // OK ends the dialog with 1, which comes back through the switch.
    EXPECT_EQ(FSStatus(volume), 1);
    EXPECT_EQ(drive_box, "[- C -]");
    EXPECT_EQ(path, "C:\\deep\\er");
    // The amount depends on the machine, so only the end of the text is checked.
    EXPECT_TRUE(free_space.ends_with(" bytes")) << free_space;
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Local DOS File System Status");
}

// The status dialog draws a fixed drive's own icon, not the generic application icon: its icon
// area, once painted, differs from that icon drawn on the dialog's background, and is no
// plain background either.
TEST_F(LocalDriver, StatusDialogDrawsAHardDiskIcon) {
    HGLOBAL volume = open_local("\\");
    // Both starting values fail the checks at the end, so a callback that never ran cannot pass.
    int differing = -1, colours = 0;
    kvt::testing::answer_dialog("DOS_DLG_STATUS", [&](kvt::testing::DialogAnswer& dialog) {
        HWND hwnd = dialog.hwnd();
        // Has a pending WM_PAINT handled at once, so that the icon is drawn before any pixel is
        // read.
        UpdateWindow(hwnd);
        RECT area;
        GetWindowRect(GetDlgItem(hwnd, 13), &area);
        POINT corner{area.left, area.top};
        // The same conversion that paint_icon makes, so the corner is where the icon was drawn.
        ScreenToClient(hwnd, &corner);
        HDC shown = GetDC(hwnd);
        const COLORREF background = GetPixel(shown, 1, 1);
        // The comparison picture is made in memory: the generic icon on a 32 by 32 area filled
        // with the dialog's background colour, taken from the pixel at 1, 1.
        HDC drawn = CreateCompatibleDC(shown);
        HBITMAP bitmap = CreateCompatibleBitmap(shown, 32, 32);
        HGDIOBJ old = SelectObject(drawn, bitmap);
        HBRUSH face = CreateSolidBrush(background);
        RECT whole{0, 0, 32, 32};
        FillRect(drawn, &whole, face);
        DeleteObject(face);
        DrawIcon(drawn, 0, 0, LoadIconA(nullptr, IDI_APPLICATION));
        differing = 0;
        std::set<COLORREF> seen;
        // Compares all 1024 pixels at matching places and collects the colours seen in the dialog.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const COLORREF pixel = GetPixel(shown, corner.x + x, corner.y + y);
                seen.insert(pixel);
                if (pixel != GetPixel(drawn, x, y)) ++differing;
            }
        colours = int(seen.size());
        // The bitmap has to be out of the device context before it can be deleted.
        SelectObject(drawn, old);
        DeleteObject(bitmap);
        DeleteDC(drawn);
        ReleaseDC(hwnd, shown);
        dialog.press(IDOK);
    });
    // The hard disk icon is chosen only for a fixed drive, so this is made sure of before the
    // dialog opens.
    ASSERT_EQ(GetDriveTypeA("C:\\"), UINT(DRIVE_FIXED));
    EXPECT_EQ(FSStatus(volume), 1);
    // paint_icon falls back to the generic icon when its own cannot be loaded; the two pictures
    // would then agree almost everywhere.
    EXPECT_GT(differing, 100) << "the icon area shows the generic icon";
    // An area left blank would show a single colour.
    EXPECT_GE(colours, 4) << "the icon area shows no picture";
}

} // namespace
