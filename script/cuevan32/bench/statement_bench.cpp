// A script loop of one million passes, each an assignment, a comparison and a conditional
// jump, run by the interpreter against a host that does nothing; reported as statements per
// second. And a forward jump over a script of 100,000 labels.
#include "script_interpreter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class QuietHost : public cuevan::ScriptHost {
  public:
    void show_error(std::string_view) override { ++errors; }
    void show_status(std::string_view) override {}
    void trace_line(std::string_view) override {}
    void pump_messages() override {}
    std::uint32_t tick_count() override { return 0; }
    cuevan::LocalTime local_time() override { return {}; }
    cuevan::TerminalReply execute_terminal(std::string_view) override { return {true, 0}; }
    std::string request_item(std::string_view) override { return {}; }
    bool session_open() override { return false; }
    int wait_for_text(std::string_view, int) override { return 0; }
    int show_message(std::string_view, std::string_view, int) override { return 1; }
    void append_status(std::string_view) override {}
    void window_action(cuevan::ScriptWindow, cuevan::WindowAction) override {}
    std::int32_t move_window(cuevan::ScriptWindow, cuevan::WindowRect) override { return 0; }
    cuevan::WindowRect window_rect(cuevan::ScriptWindow) override { return {}; }
    cuevan::InputAnswer ask_input(const cuevan::InputRequest&) override { return {}; }
    std::int32_t run_program(std::string_view, bool) override { return 33; }
    int errors = 0;
};

constexpr int passes = 1000000;
// Statements run per pass: the label line, two assignments and the IF with its GOTO.
constexpr int statements_per_pass = 5;

void BM_AssignCompareLoop(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "cuevan32_statement_bench.sqv";
    std::ofstream(path) << "DECLARE #i #flag\n"
                           ":loop:\n"
                           "#i = #i + 1\n"
                           "#flag = #i < "
                        << passes
                        << "\n"
                           "IF (#flag) GOTO :loop:\n";
    QuietHost host;
    cuevan::RunControl control;
    cuevan::ScriptInterpreter interpreter(host, control);
    for (auto _ : state) {
        if (interpreter.run_file("Z:" + path.string()) != 0 || host.errors != 0)
            state.SkipWithError("the script failed");
    }
    state.counters["statements_per_second"] =
        benchmark::Counter(double(passes) * statements_per_pass * double(state.iterations()),
                           benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
BENCHMARK(BM_AssignCompareLoop)->Unit(benchmark::kMillisecond);

// One forward GOTO over 100,000 labels, each of which the jump's search registers on its way.
void BM_ForwardGotoOverManyLabels(benchmark::State& state) {
    constexpr int labels = 100000;
    auto path = std::filesystem::temp_directory_path() / "cuevan32_goto_bench.sqv";
    {
        std::ofstream script(path);
        script << "DECLARE #done\nGOTO :target:\n";
        for (int i = 0; i < labels; ++i) script << ":label" << i << ":\n";
        script << ":target:\n#done = 1\n";
    }
    QuietHost host;
    cuevan::RunControl control;
    cuevan::ScriptInterpreter interpreter(host, control);
    for (auto _ : state) {
        if (interpreter.run_file("Z:" + path.string()) != 0 || host.errors != 0)
            state.SkipWithError("the script failed");
    }
    state.counters["labels_per_second"] = benchmark::Counter(
        double(labels) * double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ForwardGotoOverManyLabels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
