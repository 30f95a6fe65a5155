// Printing through the view on the default file printer, its pages read back with pdftotext:
// the screen in text and graphics mode, line drawing as plain characters, a long selected line
// continued from the right column, a missing printer, and received data arriving from the
// abort procedure's message pump while the job runs.
#include "print_hooks.h"
#include "print_range.h"
#include "term_view_feed_fake_link.h"
#include "view_fixture.h"

#include "testing/testing.h"
#include "testing/user_input.h"

#include <array>
#include <cstdio>
#include <dirent.h>

namespace trmvue32::testing {
namespace {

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

// The text of the one printed job, each line without its trailing blanks.
std::vector<std::string> printed_lines() {
    const auto files = printed_files();
    if (files.size() != 1) return {"<" + std::to_string(files.size()) + " jobs>"};
    const std::string command = "pdftotext -layout '" + files[0] + "' - 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        const auto last = line.find_last_not_of(" \f");
        line = last == std::string::npos ? ""
                                         : line.substr(line.find_first_not_of(" \f"),
                                                       last + 1 - line.find_first_not_of(" \f"));
        // The layout's column spacing is approximate: runs of blanks count as one.
        std::string single;
        for (char c : line)
            if (c != ' ' || single.empty() || single.back() != ' ') single += c;
        if (!single.empty()) lines.push_back(single);
        at = end + 1;
    }
    return lines;
}

class CountingHooks : public PrintHooks {
  public:
    HDC create_printer_dc(bool information_only) override {
        return no_printer ? nullptr : PrintHooks::create_printer_dc(information_only);
    }
    void report_cannot_print(HWND, const std::string&) override { ++reports; }
    bool no_printer = false;
    int reports = 0;
};

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& f : printed_files()) std::remove(f.c_str());
        rig.size_client(80, 24);
        rig.view->set_print_hooks(&hooks);
    }
    ViewRig<> rig;
    CountingHooks hooks;
};

TEST_F(PrintTest, ScreenInTextModeWithLineDrawingAsPlainCharacters) {
    hooks.set_print_mode(kPrintModeText);
    rig.feed("first line\r\n\r\n\r\n\r\nlast line");
    // A box in the screen's line-drawing codes: corners, horizontal and vertical lines.
    ScreenModel& s = rig.view->screen();
    const std::vector<std::vector<std::uint8_t>> box = {
        {143, 148, 148, 142}, {155, 'a', 'b', 155}, {144, 148, 148, 141}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            s.fill_cells(s.ring_line_of_row(r + 1), c, 1, box[r][c], 0, kDefaultColour);
    rig.view->PrintViewArea(kPrintScreen);
    EXPECT_EQ(printed_lines(),
              (std::vector<std::string>{"first line", "+--+", "|ab|", "+--+", "last line"}));
    EXPECT_EQ(hooks.reports, 0);
}

TEST_F(PrintTest, GraphicsModePaintsTheLines) {
    rig.feed("\x1b[1mbold words\x1b[m and plain\r\nsecond");
    rig.view->PrintViewArea(kPrintScreen);
    EXPECT_EQ(printed_lines(), (std::vector<std::string>{"bold words and plain", "second"}));
}

TEST_F(PrintTest, LongSelectedLineGoesOnFromWhereItBroke) {
    hooks.set_print_mode(kPrintModeText);
    rig.feed("\x1b[?3h"); // 132 columns
    std::string line;
    for (int i = 0; line.size() < 132; ++i) line += char('a' + i % 26);
    rig.feed(line);
    rig.view->SetSelection(kSelectLineMode, 10, 0, 132, 0);
    rig.view->PrintViewArea(kPrintSelection);
    const auto pieces = printed_lines();
    EXPECT_GE(pieces.size(), 2u) << "the page is narrower than the line";
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, line.substr(10)) << "every column once, in order";
}

TEST_F(PrintTest, NoPrinterReportsAndKeepsTheScreenFonts) {
    hooks.no_printer = true;
    const int width = rig.view->cell_width();
    const int height = rig.view->cell_height();
    rig.view->PrintViewArea(kPrintScreen);
    EXPECT_EQ(hooks.reports, 1);
    EXPECT_TRUE(printed_files().empty());
    EXPECT_EQ(rig.view->cell_width(), width);
    EXPECT_EQ(rig.view->cell_height(), height);
}

// Received data and paints that the abort procedure's message pump delivers during the job.
TermView* receiving_view = nullptr;
const std::string arriving = "XYZ";

LRESULT CALLBACK delivery_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1 && receiving_view != nullptr) {
        receiving_view->FeedReceived(0, int(arriving.size()), bytes_of(arriving), false);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST_F(PrintTest, DataAndPaintsArrivingDuringThePrintWaitForIt) {
    FakeLink link;
    rig.view->set_session_link(&link);
    hooks.set_print_mode(kPrintModeText);
    for (int i = 0; i < 40; ++i) rig.feed("scrolled " + std::to_string(i) + "\r\n");
    rig.feed("cursor row: ");
    const int cursor_row = rig.view->screen().cursor_row();

    WNDCLASSA wc{};
    wc.lpfnWndProc = delivery_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "delivery";
    RegisterClassA(&wc);
    HWND delivery = CreateWindowExA(0, "delivery", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    ShowWindow(rig.window, SW_SHOW);
    kvt::testing::pump_messages();
    rig.view->clear();
    receiving_view = rig.view.get();
    PostMessageA(delivery, WM_USER + 1, 0, 0);
    InvalidateRect(rig.window, nullptr, FALSE);
    rig.view->PrintViewArea(kPrintScreen);
    receiving_view = nullptr;
    DestroyWindow(delivery);

    const auto lines = printed_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "cursor row:") << "the job shows the screen as it was";
    EXPECT_EQ(lines.front(), "scrolled 17");
    EXPECT_EQ(lines.size(), 24u);
    // The window was painted during the job, from the screen's own rows.
    std::string top_row = "<not painted>";
    for (const DrawnRun& r : rig.view->runs)
        if (r.x == 0 && r.y == 0) top_row = r.text.substr(0, 11);
    EXPECT_EQ(top_row, "scrolled 17");
    EXPECT_EQ(rig.view->screen().row_text(cursor_row).substr(0, 15), "cursor row: XYZ")
        << "fed after the job, onto the live screen";
    EXPECT_EQ(rig.view->pending_buffers_, 0);
    EXPECT_EQ(link.reads_armed, 1);
}

} // namespace
} // namespace trmvue32::testing
