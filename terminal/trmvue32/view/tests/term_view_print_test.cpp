// Printing through the view on the default file printer, its pages read back with pdftotext
// (and rasterised with pdftoppm where ink matters): the screen in text and graphics mode on
// exactly as many pages as it fills, line drawing as plain characters, glyphs inside their
// rows of cells on paper, a long selected line continued from the right column, a missing
// printer, and received data arriving from the abort procedure's message pump while the job
// runs.
#include "print_hooks.h"
#include "print_range.h"
#include "term_view_feed_fake_link.h"
#include "view_fixture.h"

#include "testing/testing.h"
#include "testing/user_input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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

std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    return text;
}

// The one printed job as pdftotext reads it: each page ends with a form feed.
std::string printed_text() {
    const auto files = printed_files();
    if (files.size() != 1) return "<" + std::to_string(files.size()) + " jobs>";
    return output_of("pdftotext -layout '" + files[0] + "' - 2>&1");
}

int printed_pages() {
    const std::string text = printed_text();
    return int(std::count(text.begin(), text.end(), '\f'));
}

// The first page of the one printed job rasterised in grey at the printer's own 300 dpi by
// pdftoppm (a pixel a printer dot): what a reader of the paper sees, whatever the PDF's text
// says. Each row's darkness, the sum of 255 less each pixel's grey, from the page's top edge.
std::vector<long> printed_row_ink() {
    const auto files = printed_files();
    if (files.size() != 1) return {};
    const std::string image =
        output_of("pdftoppm -r 300 -gray -f 1 -l 1 -singlefile '" + files[0] + "' 2>/dev/null");
    // A binary PGM: "P5", width, height, maximum, one white space, then a byte a pixel.
    int width = 0, height = 0, maximum = 0;
    int header = 0;
    if (std::sscanf(image.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
        maximum != 255 || image.size() < std::size_t(header) + 1 + std::size_t(width) * height)
        return {};
    std::vector<long> rows(std::size_t(height), 0);
    const char* pixel = image.data() + header + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[std::size_t(y)] += 255 - std::uint8_t(*pixel++);
    return rows;
}

// The text of the one printed job, each line without its trailing blanks.
std::vector<std::string> printed_lines() {
    const std::string text = printed_text();
    if (text.rfind("<", 0) == 0) return {text};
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
        if (no_printer) return nullptr;
        HDC dc = PrintHooks::create_printer_dc(information_only);
        // The printer's cells are as high as the font its information context holds.
        if (dc != nullptr && information_only && cell_height > 0) {
            cell_font = CreateFontA(cell_height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                    FIXED_PITCH, "Host Termora");
            SelectObject(dc, cell_font);
        }
        return dc;
    }
    void report_cannot_print(HWND, const std::string&) override { ++reports; }
    ~CountingHooks() override {
        if (cell_font != nullptr) DeleteObject(cell_font);
    }
    bool no_printer = false;
    int reports = 0;
    int cell_height = 0;
    HFONT cell_font = nullptr;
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
    EXPECT_EQ(printed_pages(), 1) << "the job ends on its last printed page";
    EXPECT_EQ(hooks.reports, 0);
}

TEST_F(PrintTest, GraphicsModePaintsTheLines) {
    rig.feed("\x1b[1mbold words\x1b[m and plain\r\nsecond");
    rig.view->PrintViewArea(kPrintScreen);
    EXPECT_EQ(printed_lines(), (std::vector<std::string>{"bold words and plain", "second"}));
    EXPECT_EQ(printed_pages(), 1) << "the job ends on its last printed page";
}

// Underscores, descenders and accents on paper at printer cells of several heights: a row of
// them between blank rows leaves ink only inside its own row of cells (the graphics print
// clips each row to it, and below it the next row's background would cover it), and the
// underscores leave ink there.
TEST_F(PrintTest, GlyphsKeepToTheirRowOnPaper) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    HDC info = hooks.create_printer_dc(true);
    ASSERT_NE(info, nullptr);
    const int margin = GetDeviceCaps(info, PHYSICALOFFSETY);
    DeleteDC(info);
    for (int cell : {12, 14, 16, 24}) {
        hooks.cell_height = cell;
        // The page's first line goes one cell down; the row under test is the screen's second.
        const int top = margin + 2 * cell;
        long ink_of_row[2] = {};
        for (int underscored = 0; underscored < 2; ++underscored) {
            for (const std::string& f : printed_files()) std::remove(f.c_str());
            rig.feed("\x1b[H\x1b[2J\r\n");
            rig.feed(underscored ? "a_b__c x86_64 gjpqy| \xC9\xC5\xC7"
                                 : "a b  c x86 64 gjpqy| \xC9\xC5\xC7");
            rig.view->PrintViewArea(kPrintScreen);
            const std::vector<long> ink = printed_row_ink();
            ASSERT_GT(ink.size(), std::size_t(top + cell)) << "no page rasterised";
            long outside = 0;
            for (std::size_t y = 0; y < ink.size(); ++y)
                (int(y) >= top && int(y) < top + cell ? ink_of_row[underscored] : outside) +=
                    ink[y];
            EXPECT_EQ(outside, 0) << "cells " << cell << " high: ink outside the row";
        }
        EXPECT_GT(ink_of_row[1], ink_of_row[0])
            << "cells " << cell << " high: the underscores left no ink";
    }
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
