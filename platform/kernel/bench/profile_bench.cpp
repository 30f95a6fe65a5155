// Settings files whose [Paths] section holds 20,000 to 100,000 keys, as a settings file grown
// by hand or by a script may: the parse and look-ups of a file read afresh (what a program's
// start pays while the file is new), a read of a file kept between reads, and a write. Each
// should grow with the file, no faster. The files live in a root of the benchmark's own.
#include "ini_document.h"
#include "win/kernel.h"

#include "testing/private_root.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string drive_c; // Linux path of drive C:

std::string large_paths_section(int keys) {
    std::string text = "[Settings]\r\nStartUp=0\r\n[Paths]\r\n";
    for (int i = 0; i < keys; ++i)
        text += "DIR" + std::to_string(i) + "=C:\\KVT\\DATA\\" + std::to_string(i) + "\r\n";
    text += "[Last]\r\nKey=1\r\n";
    return text;
}

std::string last_key(int keys) {
    return "DIR" + std::to_string(keys - 1);
}

// A file written moments ago is read afresh at every read: this is that read's own work.
void ParseAndLookUp(benchmark::State& state) {
    const int keys = int(state.range(0));
    const std::string text = large_paths_section(keys);
    const std::string key = last_key(keys);
    for (auto _ : state) {
        kvt::IniDocument document = kvt::IniDocument::parse(text);
        benchmark::DoNotOptimize(document.value("Paths", key));
        benchmark::DoNotOptimize(document.value("Paths", "KVT_CFG"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// A file written for the benchmark, left alone until reads may keep it.
std::string settled_file(int keys) {
    const std::string name = "LARGE" + std::to_string(keys) + ".INI";
    const std::string path = drive_c + "/" + name;
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << large_paths_section(keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return "C:\\" + name;
}

void ReadKeptValue(benchmark::State& state) {
    const int keys = int(state.range(0));
    const std::string file = settled_file(keys);
    const std::string key = last_key(keys);
    char value[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetPrivateProfileStringA("Paths", key.c_str(), "", value, sizeof value, file.c_str()));
}

// Each write reads the file again, edits it and renames a new copy, flushed, over it.
void WriteValue(benchmark::State& state) {
    const int keys = int(state.range(0));
    const std::string file = settled_file(keys);
    const std::string key = last_key(keys);
    int round = 0;
    for (auto _ : state) {
        const std::string value = std::to_string(++round);
        WritePrivateProfileStringA("Paths", key.c_str(), value.c_str(), file.c_str());
    }
}

BENCHMARK(ParseAndLookUp)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadKeptValue)
    ->Arg(10)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteValue)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A root and desktop of the benchmark's own; the files go with them.
    const kvt::testing::PrivateRoot root("kernel-profile-bench");
    if (root.dir().empty()) return 1;
    drive_c = root.drive_c();
    std::filesystem::create_directories(drive_c);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
