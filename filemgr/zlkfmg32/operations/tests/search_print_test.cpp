// Search and Go To on a local tree, the whole-line reader and the print pieces (each row
// worked out by hand from the reading and page rules), a print run to the platform's file
// printer read back with pdftotext, and the host character sets with and without the
// stand-in code-set library.
#include "host_code_sets.h"
#include "print_files.h"
#include "progress.h"
#include "search_run.h"

#include "volume_fixture.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <dirent.h>
#include <deque>

namespace zlkfmg32 {
namespace {

using namespace volume_test;

// The separator is dropped from the directory, except where the rest would no longer name it: "/x"
// keeps "/" and "C:\X" keeps "C:\". For VMS and Macintosh the closing bracket or colon stays with
// the directory. A hit with no separator of its system, such as "A.B.C" under MVS, is given whole
// as both directory and entry.
TEST(GoTo, HitsSplitByTheRemoteSystemsSyntax) {
    const struct {
        const char* hit;
        int os;
        const char* directory;
        const char* entry;
    } cases[] = {
        {"/usr/lib/x", FSOS_UNIX, "/usr/lib", "x"},
        {"/x", FSOS_UNIX, "/", "x"},
        {"C:\\X", FSOS_DOS, "C:\\", "X"},
        {"C:\\A\\B.TXT", FSOS_WIN95, "C:\\A", "B.TXT"},
        {"DISK:[DIR.SUB]FILE.TXT;1", FSOS_VMS, "DISK:[DIR.SUB]", "FILE.TXT;1"},
        {"Disk:Folder:File", FSOS_MACINTOSH, "Disk:Folder:", "File"},
        {"PLAIN", FSOS_UNIX, "PLAIN", "PLAIN"},
        {"A.B.C", FSOS_MVS, "A.B.C", "A.B.C"},
    };
    for (const auto& c : cases) {
        const HitPlace place = split_hit(c.hit, c.os);
        EXPECT_EQ(place.directory, c.directory) << c.hit;
        EXPECT_EQ(place.entry, c.entry) << c.hit;
        EXPECT_TRUE(place.change_directory);
    }
    // A VM hit is not split and asks for no change of directory; the whole hit is the entry to
    // select.
    const HitPlace vm = split_hit("PROFILE EXEC A", FSOS_VM);
    EXPECT_FALSE(vm.change_directory);
    EXPECT_EQ(vm.entry, "PROFILE EXEC A");
}

class SearchRuns : public VolumeTest {};

TEST_F(SearchRuns, HitsListedAndGoToMovesTheDisplay) {
    write_file("s/A.TXT", "a");
    write_file("s/SUB/B.TXT", "b");
    write_file("s/SUB/C.DAT", "c");
    HGLOBAL fs = open_local("\\S");
    std::string moved_to, selected;
    // The host is shared state that outlives a test, so it is reset before this test puts in its
    // own callbacks.
    operation_host() = OperationHost{};
    operation_host().resources = GetModuleHandleA(nullptr);
    // The two callbacks stand in for the main window: they record where Go To would move the
    // display and what it would select. Returning 0 reports that the move succeeded.
    operation_host().change_display_directory = [&](const char* path) {
        moved_to = path;
        return 0;
    };
    operation_host().select_entry = [&](const char* name) { selected = name; };
    // The pattern must match in the start folder and in SUB below it, and must leave out C.DAT.
    Names patterns{{"*.TXT", 0}};
    EXPECT_GE(run_search(fs, "C:\\s", patterns.handle), 0);
    HWND window = search_results_window();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> hits;
    const int count = int(SendDlgItemMessageA(window, 282, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[260] = {};
        SendDlgItemMessageA(window, 282, LB_GETTEXT, WPARAM(i), LPARAM(text));
        hits.push_back(text);
    }
    // Sorting keeps the check independent of the order in which the search lists its hits.
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{"C:\\s\\A.TXT", "C:\\s\\SUB\\B.TXT"}));
    char status[64] = {};
    GetDlgItemTextA(window, 281, status, sizeof status);
    EXPECT_STREQ(status, "Found 2 occurrences.");
    // Go To the hit in the subdirectory.
    const LRESULT at = SendDlgItemMessageA(window, 282, LB_FINDSTRINGEXACT, WPARAM(-1),
                                           LPARAM("C:\\s\\SUB\\B.TXT"));
    // The row is looked up by its text, as its position depends on the search order, and it must
    // be selected before the button is pressed because Go To acts on the current selection.
    SendDlgItemMessageA(window, 282, LB_SETCURSEL, WPARAM(at), 0);
    // SendMessage returns only after the window has handled the click, so the callbacks have run
    // and the window is gone when the checks below are made.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    EXPECT_EQ(moved_to, "C:\\s\\SUB");
    EXPECT_EQ(selected, "B.TXT");
    EXPECT_EQ(search_results_window(), nullptr);
}

// The first read yields "one\ntwo\n" and holds back "thr", which the second read completes to
// "three\n", holding back "four". At the end of input the held text is handed out as a last block
// without a line feed, and the next call returns 0.
TEST(WholeLines, BlocksEndAtTheLastLineFeed) {
    std::deque<std::string> reads = {"one\ntwo\nthr", "ee\nfour", "", ""};
    std::deque<int> special = {};
    WholeLineReader reader([&](char* buffer, int count) {
        if (reads.empty()) return 0;
        std::string next = reads.front();
        reads.pop_front();
        // The scripted text must fit the space the reader offers, since the copy below does not
        // check it.
        EXPECT_LE(int(next.size()), count);
        std::copy(next.begin(), next.end(), buffer);
        return int(next.size());
    });
    std::string block;
    std::vector<std::string> blocks;
    while (reader.next(block) > 0) blocks.push_back(block);
    EXPECT_EQ(blocks, (std::vector<std::string>{"one\ntwo\n", "three\n", "four"}));
}

// The first call returns 3 for "ab\n" and keeps "cd". The -35 comes back unchanged without losing
// that carry, so the next call joins it to "ef\n" and returns 5.
TEST(WholeLines, WouldBlockIsPassedThroughAndTheCarryKept) {
    std::deque<int> script = {1, -35, 1, 0};
    std::deque<std::string> texts = {"ab\ncd", "ef\n"};
    WholeLineReader reader([&](char* buffer, int) {
        const int kind = script.front();
        script.pop_front();
        // A kind of zero or less is the read result itself and uses up no text; 1 means that the
        // next text is delivered.
        if (kind <= 0) return kind;
        const std::string next = texts.front();
        texts.pop_front();
        std::copy(next.begin(), next.end(), buffer);
        return int(next.size());
    });
    std::string block;
    EXPECT_EQ(reader.next(block), 3);
    EXPECT_EQ(block, "ab\n");
    EXPECT_EQ(reader.next(block), -35);
    EXPECT_EQ(reader.next(block), 5);
    EXPECT_EQ(block, "cdef\n");
    EXPECT_EQ(reader.next(block), 0);
}

// Carriage returns vanish wherever they stand, so "\rtwo\r\r" gives "two". The line "x\fy" becomes
// a single page break piece, an empty line stays as an empty piece, and "end" counts although no
// line feed closes it.
TEST(PrintPieces, CarriageReturnsDroppedAndFormFeedsBreakPages) {
    const auto pieces = split_print_block("one\r\n\rtwo\r\r\nx\fy\n\nend");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0].text, "one");
    EXPECT_EQ(pieces[1].text, "two");
    EXPECT_TRUE(pieces[2].page_break);
    EXPECT_EQ(pieces[3].text, "");
    EXPECT_FALSE(pieces[3].page_break);
    EXPECT_EQ(pieces[4].text, "end");
}

// Lists the output of the file printer in whatever order the directory gives. A missing directory
// yields an empty list, and the dot check also skips "." and "..".
std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    const std::string dir = kvt::testing::root_dir() + "/printed";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

// Runs pdftotext with "-" as its output so that the text arrives through the pipe. Errors are
// discarded, so a failed conversion shows up as empty text. The path is wrapped in single quotes
// and must not contain one.
std::string pdf_text(const std::string& path) {
    const std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    return text;
}

class PrintRuns : public VolumeTest {};

// The third line of the file holds a form feed, so it turns into a page break and neither "hidden"
// nor "part" may appear in the output.
TEST_F(PrintRuns, TextPrintedWithItsPageBreakOnTheFilePrinter) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    write_file("p/REPORT.TXT", "First line\r\nSecond line\r\nhidden\fpart\r\nNext page line\r\n");
    HGLOBAL fs = open_local("\\P");
    operation_host() = OperationHost{};
    operation_host().resources = GetModuleHandleA(nullptr);
    set_print_bypass(false);
    Names names{{"REPORT.TXT", 0}};
    ASSERT_EQ(run_print(fs, names.handle), 0);
    const auto files = printed_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = pdf_text(files[0]);
    // pdftotext separates pages with a form feed.
    const auto page_break = text.find('\f');
    ASSERT_NE(page_break, std::string::npos) << text;
    const std::string first = text.substr(0, page_break);
    // pdftotext also puts a form feed after the last page, so finding one does not prove a second
    // page. That proof is the later check that "Next page line" stands in this part.
    const std::string second = text.substr(page_break + 1);
    EXPECT_NE(first.find("First line"), std::string::npos) << text;
    EXPECT_NE(first.find("Second line"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("part"), std::string::npos);
    EXPECT_NE(second.find("Next page line"), std::string::npos) << text;
}

// Two missing files are named but only the first may be reported: its failure ends the run with a
// negative result, and ALSO.TXT raises no box.
TEST_F(PrintRuns, MissingFileStopsTheRunWithItsMessage) {
    HGLOBAL fs = open_local("\\");
    operation_host() = OperationHost{};
    operation_host().resources = GetModuleHandleA(nullptr);
    // The local driver answers a missing file opened for reading with -13.
    kvt::testing::answer_with_button(
        "Could not print: NOPE.TXT. Permission to perform the operation was denied.", IDOK);
    Names names{{"NOPE.TXT", 0}, {"ALSO.TXT", 0}};
    EXPECT_LT(run_print(fs, names.handle), 0);
    const auto shown = kvt::testing::shown_dialogs();
    int boxes = 0;
    for (const auto& d : shown) {
        // Only message boxes are counted, as the list can hold other dialogs too, while a timeout
        // on any of them fails the test.
        boxes += d.message_box;
        EXPECT_FALSE(d.timed_out) << d.message;
    }
    EXPECT_EQ(boxes, 1);
}

// The variable is cleared first so that a library path set in the caller's environment cannot
// change the result.
TEST(HostCodeSets, WithoutTheLibraryNothingIsListed) {
    unsetenv("KVT_LIBPATH");
    const HostCodeSets sets = query_host_code_sets();
    EXPECT_FALSE(sets.bound);
    EXPECT_TRUE(sets.names.empty());
}

// The list opens with an empty name, which puts "Windows Latin" at index 1, the value expected in
// windows_code_set.
TEST(HostCodeSets, StandInLibraryNamesAndTheWindowsSetStoredAsNone) {
    setenv("KVT_LIBPATH", NETUTIL_STAND_IN_DIR, 1);
    const HostCodeSets sets = query_host_code_sets();
    ASSERT_TRUE(sets.bound);
    EXPECT_EQ(sets.names, (std::vector<std::string>{"", "Windows Latin", "Host Capitals"}));
    EXPECT_EQ(sets.windows_code_set, 1);
    // A second binding starts afresh.
    EXPECT_EQ(query_host_code_sets().names.size(), 3u);
    // The environment belongs to the whole process, so the path is removed again for the tests
    // that run after this one.
    unsetenv("KVT_LIBPATH");
}

} // namespace
} // namespace zlkfmg32
