// The benchmark streams with painting on: the emulator is created through the facade on a
// headless main window, every buffer goes through the view's parser (the view being the parser's
// and the engine's site, so rows are painted as the engine asks), and the window's pending
// paints are handled after each buffer.
#include "bench_streams.h"
#include "emu_facade.h"
#include "session_profile.h"
#include "term_view.h"

#include "win/gdi.h"
#include "win/user.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

using namespace trmvue32;

// Times parsing and painting together by draining the message queue between buffers, inside the
// measured loop. main sets up a private folder, the window and the emulator before it registers
// the benchmarks, because painted_core takes its parser from the current view. Paint messages
// travel from pump_messages or UpdateWindow to main_proc, which passes them to EmuPaint. One
// window and one emulator serve the whole run, so each benchmark starts on the screen the one
// before it left.
constexpr std::size_t kBufferBytes = 4096;

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it WM_PAINT would be generated
        // again and again and the loop in pump_messages would not end.
        BeginPaint(hwnd, &ps);
        EmuPaint(&ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void pump_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void painted_core(benchmark::State& state, const std::string& stream, HWND window) {
    SeqParser& parser = EmuCurrentView()->parser();
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kBufferBytes) {
            const std::size_t end = std::min(stream.size(), at + kBufferBytes);
            // The second argument is 1 for the last byte of a buffer and 0 for the others: in a
            // full first buffer that is i = 4095, in a shorter last one the final byte of the
            // stream.
            for (std::size_t i = at; i < end; ++i)
                parser.Feed(static_cast<unsigned char>(stream[i]), i + 1 == end ? 1 : 0);
            pump_messages();
        }
        // Painting still pending is done now, so that its cost falls into this iteration and not
        // the next.
        UpdateWindow(window);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// A root and desktop of the run's own, removed at the end.
struct PrivateDesktop {
    PrivateDesktop() {
        char pattern[] = "/tmp/kvt-paint-bench-XXXXXX";
        // mkdtemp replaces the X characters in place, hence the writable array. On failure dir
        // stays empty, the environment is left as it was and the destructor removes nothing.
        if (::mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        std::filesystem::create_directories(dir / "root");
        std::filesystem::create_directories(dir / "desktop");
        ::setenv("KVT_ROOT", (dir / "root").c_str(), 1);
        ::setenv("KVT_DESKTOP", (dir / "desktop").c_str(), 1);
        ::setenv("KVT_DISPLAY", "headless", 1);
    }
    ~PrivateDesktop() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
};

} // namespace

int main(int argc, char** argv) {
    // Declared first, so that the variables are set before the first window call and the folder
    // outlives the window and the emulator.
    PrivateDesktop desktop;
    WNDCLASSA wc{};
    wc.lpfnWndProc = main_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "trmvue32";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "trmvue32", "Terminal", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0, 0,
                                  640, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SessionProfile profile{};
    ProfileSetDefaults(profile);
    profile.emulation = 2;
    if (window == nullptr || EmuCreate(window, GetModuleHandleA(nullptr), nullptr, SW_SHOWNORMAL,
                                       "trmvue32", &profile) != 1) {
        std::fprintf(stderr, "no emulator on a headless window\n");
        return 1;
    }
    // The messages left by creating the window and the emulator are handled here, outside the
    // timing.
    pump_messages();

    static const std::pair<const char*, std::function<std::string()>> kStreams[] = {
        {"plain_text", [] { return bench::plain_text_lines(bench::kPlainTextBytes); }},
        {"coloured_words", [] { return bench::coloured_words(bench::kColouredWordsBytes); }},
        {"addressed_words", [] { return bench::addressed_words(bench::kAddressedWordsBytes); }},
        {"region_lines", [] { return bench::region_lines(bench::kRegionLinesBytes); }},
    };
    static std::string streams[std::size(kStreams)];
    for (std::size_t i = 0; i < std::size(kStreams); ++i) {
        streams[i] = kStreams[i].second();
        // The registration copies the string but holds the window only as a handle, so the window
        // has to exist until the benchmarks have run.
        benchmark::RegisterBenchmark((std::string("painted_vt220/") + kStreams[i].first).c_str(),
                                     painted_core, streams[i], window)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The emulator was created on this window, so it goes first.
    EmuDestroy();
    DestroyWindow(window);
    return 0;
}
