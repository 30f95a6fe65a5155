// Full repaints of a terminal character grid through ExtTextOut: runs of eight cells in
// mixed colours and attributes on the terminal's own face, into a memory bitmap.
#include "win/gdi.h"

#include <array>
#include <cstdlib>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

constexpr int cell_height = 16;
constexpr int cell_width = 8;
constexpr int run_length = 8;

// Holds all that a repaint needs, made once outside the timed loop: the memory DC and its bitmap,
// four fonts, the text of each row and the cell advances.
struct Grid {
    Grid(int columns, int rows) : columns(columns), rows(rows) {
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, columns * cell_width, rows * cell_height);
        DeleteDC(screen);
        old_bitmap = SelectObject(dc, bitmap);
        // The index is a pair of flags: bit 0 picks bold and bit 1 underline, so font 3 is both.
        for (int a = 0; a < 4; ++a)
            fonts[size_t(a)] = CreateFontA(
                cell_height, cell_width, 0, 0, (a & 1) ? FW_BOLD : FW_NORMAL, 0, (a & 2) ? 1 : 0, 0,
                ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Host Termora");
        for (int r = 0; r < rows; ++r) {
            std::string line;
            // Cycles through the 94 printable characters from '!' to '~'. Each row starts 7
            // further on, so neighbouring rows differ.
            for (int c = 0; c < columns; ++c) line.push_back(char(' ' + 1 + (r * 7 + c) % 94));
            text.push_back(line);
        }
        widths.assign(size_t(columns), cell_width);
    }
    ~Grid() {
        // The bitmap and the last font used are still selected, so both are replaced before
        // anything is deleted, and the DC goes last.
        SelectObject(dc, old_bitmap);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        for (HFONT f : fonts) DeleteObject(f);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    void repaint() {
        static constexpr std::array<COLORREF, 8> colors = {
            RGB(0, 0, 0),   RGB(205, 0, 0),   RGB(0, 205, 0),   RGB(205, 205, 0),
            RGB(0, 0, 238), RGB(205, 0, 205), RGB(0, 205, 205), RGB(229, 229, 229)};
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; c += run_length) {
                // The last run of a row may be short: 132 columns give 16 runs of 8 and one of 4.
                int n = std::min(run_length, columns - c);
                // Moves to the next font with each run and shifts by one on each row, so a font is
                // selected for every run and none is used by itself for a whole row.
                int attribute = (r + c / run_length) % 4;
                SelectObject(dc, fonts[size_t(attribute)]);
                SetTextColor(dc, colors[size_t((r + c) % 8)]);
                // The offset of 3 in a table of 8 keeps the background different from the text
                // colour.
                SetBkColor(dc, colors[size_t((r + c + 3) % 8)]);
                RECT cell{c * cell_width, r * cell_height, (c + n) * cell_width,
                          (r + 1) * cell_height};
                // ETO_OPAQUE fills the cell rectangle with the background colour in the same call,
                // so no separate erase is needed. The widths array fixes each advance at
                // cell_width.
                ExtTextOutA(dc, cell.left, cell.top, ETO_OPAQUE | ETO_CLIPPED, &cell,
                            text[size_t(r)].data() + c, UINT(n), widths.data());
            }
        }
    }

    int columns;
    int rows;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old_bitmap;
    std::array<HFONT, 4> fonts{};
    std::vector<std::string> text;
    std::vector<INT> widths;
};

void repaint_grid(benchmark::State& state) {
    Grid grid(int(state.range(0)), int(state.range(1)));
    grid.repaint(); // realises the fonts
    for (auto _ : state) {
        grid.repaint();
        benchmark::ClobberMemory();
    }
}

// The arguments are columns and rows: 80 by 24 makes 240 runs for each repaint, 132 by 50 makes
// 850.
BENCHMARK(repaint_grid)->Args({80, 24})->Args({132, 50})->Unit(benchmark::kMicrosecond);

} // namespace

// The layer reads its settings below KVT_ROOT: give the run a root of its own.
int main(int argc, char** argv) {
    // Must come before any benchmark runs. A root already in the environment is kept. The template
    // is a writable array because mkdtemp replaces its X characters in place.
    if (!std::getenv("KVT_ROOT")) {
        static char root[] = "/tmp/kvt-bench-XXXXXX";
        if (mkdtemp(root)) setenv("KVT_ROOT", root, 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
