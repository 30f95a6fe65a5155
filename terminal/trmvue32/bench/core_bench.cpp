// Throughput of the terminal core with painting left out, against the reference library on the
// same streams in the same run. Both are fed the streams in 4 KB buffers, as received data
// arrives; bytes per second is the figure to compare.
#include "bench_streams.h"
#include "core_session.h"
#include "vterm_side.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace {

using namespace trmvue32;

constexpr std::size_t kBufferBytes = 4096;

struct Stream {
    const char* name;
    std::function<std::string()> make;
};

const Stream kStreams[] = {
    {"plain_text", [] { return bench::plain_text_lines(bench::kPlainTextBytes); }},
    {"coloured_words", [] { return bench::coloured_words(bench::kColouredWordsBytes); }},
    {"addressed_words", [] { return bench::addressed_words(bench::kAddressedWordsBytes); }},
};

template <typename Feed> void feed_in_buffers(std::string_view stream, Feed&& feed) {
    for (std::size_t at = 0; at < stream.size(); at += kBufferBytes)
        feed(stream.substr(at, std::min(kBufferBytes, stream.size() - at)));
}

void core_emulation(benchmark::State& state, const std::string& stream, int emulation) {
    CoreSession session(emulation);
    for (auto _ : state) {
        feed_in_buffers(stream, [&](std::string_view buffer) { session.feed(buffer); });
        benchmark::DoNotOptimize(
            session.screen().character(session.screen().cursor_ring_line(), 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void reference_terminal(benchmark::State& state, const std::string& stream) {
    bench::ReferenceTerminal terminal;
    for (auto _ : state) {
        feed_in_buffers(
            stream, [&](std::string_view buffer) { terminal.feed(buffer.data(), buffer.size()); });
        benchmark::DoNotOptimize(terminal.cell(0, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

} // namespace

int main(int argc, char** argv) {
    // The streams live as long as the run: the benchmarks refer to them.
    static std::string streams[std::size(kStreams)];
    for (std::size_t i = 0; i < std::size(kStreams); ++i) {
        streams[i] = kStreams[i].make();
        const std::string name = kStreams[i].name;
        const std::string& stream = streams[i];
        benchmark::RegisterBenchmark(("core_vt220/" + name).c_str(), core_emulation, stream,
                                     kSessionVt220Seven)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reference/" + name).c_str(), reference_terminal, stream)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
