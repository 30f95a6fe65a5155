// Throughput of the terminal core with painting left out, against the reference library on the
// same streams in the same run. Every side is fed the same 4 KB buffers, as received data
// arrives, cut before the timing starts; bytes per second is the figure to compare. The core is
// measured through the parser's buffer feed and, beside it, byte by byte through Feed.
#include "bench_session.h"
#include "bench_streams.h"
#include "core_session.h"
#include "vterm_side.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// A stream and the 4 KB buffers it arrives in.
struct Buffers {
    std::string stream;
    std::vector<std::string_view> buffers;

    explicit Buffers(std::string bytes) : stream(std::move(bytes)) {
        for (std::size_t at = 0; at < stream.size(); at += kBufferBytes)
            buffers.push_back(
                std::string_view(stream).substr(at, std::min(kBufferBytes, stream.size() - at)));
    }
};

void core_buffer_feed(benchmark::State& state, const Buffers* input) {
    bench::BenchSession session;
    for (auto _ : state) {
        for (const std::string_view buffer : input->buffers) session.feed(buffer);
        benchmark::DoNotOptimize(
            session.screen().character(session.screen().cursor_ring_line(), 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->stream.size()));
}

void core_byte_feed(benchmark::State& state, const Buffers* input) {
    CoreSession session(kSessionVt220Seven);
    for (auto _ : state) {
        for (const std::string_view buffer : input->buffers) session.feed(buffer);
        benchmark::DoNotOptimize(
            session.screen().character(session.screen().cursor_ring_line(), 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->stream.size()));
}

void reference_terminal(benchmark::State& state, const Buffers* input) {
    bench::ReferenceTerminal terminal;
    for (auto _ : state) {
        for (const std::string_view buffer : input->buffers)
            terminal.feed(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(terminal.cell(0, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->stream.size()));
}

} // namespace

int main(int argc, char** argv) {
    // The streams live as long as the run: the benchmarks refer to them.
    static std::vector<Buffers> inputs;
    inputs.reserve(std::size(kStreams));
    for (const Stream& stream : kStreams) {
        // Handed on by address: the registration keeps copies of its arguments.
        const Buffers* input = &inputs.emplace_back(stream.make());
        const std::string name = stream.name;
        benchmark::RegisterBenchmark(("core_vt220/" + name).c_str(), core_buffer_feed, input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("core_vt220_bytewise/" + name).c_str(), core_byte_feed, input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reference/" + name).c_str(), reference_terminal, input)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
