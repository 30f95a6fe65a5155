// The telnet receive machine over 64 MiB of host data in memory, read in the service's
// 2048-byte steps: text lines without commands, and data dense with doubled IACs.
#include "telnet_protocol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tnprot32;

constexpr size_t kTotal = size_t(64) << 20;
constexpr size_t kStep = 2048;

struct NoAnswers final : ByteSink {
    int send_bytes(std::span<const uint8_t> bytes) override { return int(bytes.size()); }
};

// Lines of 78 printable characters ended by CR LF.
std::vector<uint8_t> text_lines() {
    std::vector<uint8_t> data(kTotal);
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t column = i % 80;
        data[i] = column == 78 ? '\r' : column == 79 ? '\n' : uint8_t(' ' + (i * 7 + i / 80) % 95);
    }
    return data;
}

// Two of every three bytes a doubled IAC: binary data full of 255s.
std::vector<uint8_t> doubled_iacs() {
    std::vector<uint8_t> data(kTotal);
    for (size_t i = 0; i < data.size(); ++i) data[i] = i % 3 == 2 ? uint8_t(i) & 0x7f : 255;
    return data;
}

void run(benchmark::State& state, const std::vector<uint8_t>& data) {
    TelnetControls controls{};
    controls.header.version = 41;
    controls.echo_from = 1;
    NoAnswers sink;
    std::vector<uint8_t> out(kStep);
    size_t delivered = 0;
    for (auto _ : state) {
        TelnetProtocol protocol(controls, sink);
        for (size_t position = 0; position < data.size();) {
            size_t consumed = 0;
            const size_t n = std::min(kStep, data.size() - position);
            const int produced =
                protocol.receive(std::span(data.data() + position, n), out, consumed);
            benchmark::DoNotOptimize(out.data());
            delivered += size_t(std::max(produced, 0));
            position += consumed;
        }
    }
    benchmark::DoNotOptimize(delivered);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void TextWithoutCommands(benchmark::State& state) {
    static const std::vector<uint8_t> data = text_lines();
    run(state, data);
}

void DenseDoubledIacs(benchmark::State& state) {
    static const std::vector<uint8_t> data = doubled_iacs();
    run(state, data);
}

BENCHMARK(TextWithoutCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(DenseDoubledIacs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
