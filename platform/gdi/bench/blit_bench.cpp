// Plain copies through BitBlt on a terminal-sized window's pixels: a scroll by one text line
// within one bitmap, up and down, and a whole copy from a back buffer into another bitmap.
#include "win/gdi.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int width = 640;
constexpr int height = 240;
constexpr int line = 16;

// Two memory DCs, each with its own bitmap selected for the whole run, so the timed loops contain
// only the BitBlt. The scrolls use the first DC alone, and the copy reads from the second.
struct Bitmaps {
    Bitmaps() {
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        for (int i = 0; i < 2; ++i) {
            dc[i] = CreateCompatibleDC(screen);
            bitmap[i] = CreateCompatibleBitmap(screen, width, height);
            old[i] = SelectObject(dc[i], bitmap[i]);
            // Fills the first bitmap white and the second black before timing starts.
            PatBlt(dc[i], 0, 0, width, height, i ? BLACKNESS : WHITENESS);
        }
        DeleteDC(screen);
    }
    ~Bitmaps() {
        for (int i = 0; i < 2; ++i) {
            // The bitmap must leave its DC before it is deleted, so the original one is selected
            // back first.
            SelectObject(dc[i], old[i]);
            DeleteObject(bitmap[i]);
            DeleteDC(dc[i]);
        }
    }
    HDC dc[2]{};
    HBITMAP bitmap[2]{};
    HGDIOBJ old[2]{};
};

void scroll_up_one_line(benchmark::State& state) {
    Bitmaps b;
    for (auto _ : state) {
        // Source and destination overlap: rows 16 to 239 move to rows 0 to 223, so the copy must
        // not overwrite rows it has still to read.
        BitBlt(b.dc[0], 0, 0, width, height - line, b.dc[0], 0, line, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // Counts 4 bytes for each pixel: 640 * 224 * 4 is 573440 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(width) * (height - line) * 4);
}

void scroll_down_one_line(benchmark::State& state) {
    Bitmaps b;
    for (auto _ : state) {
        // The overlap runs the other way here: rows 0 to 223 move to rows 16 to 239.
        BitBlt(b.dc[0], 0, line, width, height - line, b.dc[0], 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(width) * (height - line) * 4);
}

void copy_back_buffer(benchmark::State& state) {
    Bitmaps b;
    for (auto _ : state) {
        BitBlt(b.dc[0], 0, 0, width, height, b.dc[1], 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(width) * height * 4);
}

} // namespace

BENCHMARK(scroll_up_one_line)->Unit(benchmark::kMicrosecond);
BENCHMARK(scroll_down_one_line)->Unit(benchmark::kMicrosecond);
BENCHMARK(copy_back_buffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
