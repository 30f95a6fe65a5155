// The viewer's reading of a file: line ends as the edit control breaks lines, NULs shown, and the
// files it refuses with the reason it gives.
#include "text_file.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks the text conversion on its own, then the reading of real files through DOS paths. The
// first test holds byte strings against the text the control should get; "a\r\r\nb" has a lone CR
// and a CR LF pair, so it counts two line ends. The second writes its files in the test root's c
// folder and reads them back as drive C:.
TEST(NotepadText, EveryLineEndBecomesCrLf) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"old\rmac\r", "old\r\nmac\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {std::string("nul\0here", 8), "nul here"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(notepad::text_for_edit(c.bytes), c.shown) << c.bytes;
}

TEST(NotepadText, ReadsAFileAndRefusesWhatItCannotShow) {
    const std::string c = kvt::testing::root_dir() + "/c";
    std::filesystem::create_directories(c + "/folder");
    std::ofstream(c + "/readme", std::ios::binary) << "first\nsecond\n";
    const auto shown = notepad::read_text_for_edit("C:\\readme");
    ASSERT_TRUE(shown.shown) << shown.why;
    EXPECT_EQ(shown.text, "first\r\nsecond\r\n");

    // The comma expression creates the file first and then yields its path; resizing puts it one
    // byte over the limit without writing 8 MB.
    std::filesystem::resize_file(
        (std::ofstream(c + "/huge", std::ios::binary), c + "/huge"), notepad::kLargestText + 1);
    const struct {
        const char* path;
        const char* why;
    } refused[] = {
        {"C:\\missing.txt", "does not exist"},
        {"C:\\huge", "too large"},
        {"C:\\folder", ""},
    };
    for (const auto& r : refused) {
        const auto file = notepad::read_text_for_edit(r.path);
        EXPECT_FALSE(file.shown) << r.path;
        // Only a fragment is searched for, so the sentence around it may change.
        EXPECT_NE(file.why.find(r.why), std::string::npos) << r.path << ": " << file.why;
    }
}

} // namespace
