// Runs scripts given as text through the interpreter against a recording host: message boxes,
// status texts, terminal commands and Status Window lines are kept for the test to check; the
// clock is a counter that the pump advances.
#pragma once

#include "script_interpreter.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cuevan::test {

// Tests set the answers in the public fields before a run, or from on_pump during it, and read the
// logs afterwards. The logs keep growing over several runs, so a test that checks boxes run by run
// clears errors in between. Text arrives as views and is copied into strings, because a view may
// not outlive the call.
class RecordingHost : public ScriptHost {
  public:
    void show_error(std::string_view text) override { errors.emplace_back(text); }
    void show_status(std::string_view text) override { statuses.emplace_back(text); }
    void trace_line(std::string_view line) override { traced.emplace_back(line); }
    // The counter and the clock move before the hook is called, so the hook sees pumps == 1 on the
    // first pump. Time passes nowhere else: at 10 ticks a pump, a wait of 1000 ticks takes 100
    // pumps.
    void pump_messages() override {
        ++pumps;
        ticks += tick_step;
        // Calling an empty std::function would throw, and many tests set no hook.
        if (on_pump) on_pump(*this);
    }
    std::uint32_t tick_count() override { return ticks; }
    LocalTime local_time() override { return time; }
    TerminalReply execute_terminal(std::string_view command) override {
        commands.emplace_back(command);
        return reply;
    }
    // An item the test did not provide is answered with an empty string, but the request is still
    // recorded. The key is copied because this map cannot be searched by a string_view.
    std::string request_item(std::string_view item) override {
        requests.emplace_back(item);
        auto it = items.find(std::string(item));
        return it == items.end() ? std::string() : it->second;
    }
    bool session_open() override { return session_is_open; }
    // Returns the prepared result at once and leaves the clock alone, so no test really waits.
    int wait_for_text(std::string_view text, int seconds) override {
        waits.emplace_back(std::string(text) + "/" + std::to_string(seconds));
        return wait_result;
    }
    int show_message(std::string_view caption, std::string_view text, int style) override {
        messages.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                           std::to_string(style));
        return message_result;
    }
    void append_status(std::string_view text) override { status_lines.emplace_back(text); }
    void window_action(ScriptWindow window, WindowAction action) override {
        window_actions.push_back(std::to_string(int(window)) + ":" + std::to_string(int(action)));
    }
    // The request is recorded even when it fails. Only the terminal window can fail, and only when
    // has_terminal is false.
    std::int32_t move_window(ScriptWindow window, WindowRect rect) override {
        moved.push_back(std::to_string(int(window)) + ":" + std::to_string(rect.left) + "," +
                        std::to_string(rect.top) + "," + std::to_string(rect.width) + "," +
                        std::to_string(rect.height));
        return window == ScriptWindow::terminal && !has_terminal ? -1 : 0;
    }
    WindowRect window_rect(ScriptWindow) override { return rect; }
    // The parts are joined in a fixed order with "|", and an unset conceal leaves its place empty,
    // so positions stay the same.
    InputAnswer ask_input(const InputRequest& request) override {
        inputs.push_back(request.title + "|" + request.prompt + "|" +
                         (request.yes_no ? "yn" : "oc") + "|" + (request.conceal ? "*" : "") + "|" +
                         request.default_text + "|" + request.current_value);
        return input_answer;
    }
    // Nothing is started; every command gets the same fixed result.
    std::int32_t run_program(std::string_view command, bool minimized) override {
        programs.push_back(std::string(command) + (minimized ? " (minimized)" : ""));
        return 33;
    }

    // The host stream: characters served in order; GETS takes a line up to a CR.
    int get_session_char(char& taken) override {
        session_calls.push_back("getc");
        // With nothing left, the caller's character is not touched.
        if (stream.empty()) return -1;
        taken = stream.front();
        stream.erase(0, 1);
        return 0;
    }
    // With "ab\rcd" the first call gives "ab" and 0, the second "cd" and -1, so a line may be
    // filled even when the result is -1. The count is only recorded and does not shorten the line.
    int get_session_line(std::string& line, std::int32_t count) override {
        session_calls.push_back("gets " + std::to_string(count));
        const std::size_t end = stream.find('\r');
        line = stream.substr(0, end);
        // The CR is removed with its line. The case without a CR is kept apart because npos + 1
        // wraps to 0 and would erase nothing.
        stream.erase(0, end == std::string::npos ? stream.size() : end + 1);
        return end == std::string::npos ? -1 : 0;
    }
    std::int32_t read_session(std::span<std::uint8_t> into, std::int32_t count) override {
        session_calls.push_back("read " + std::to_string(count) + " of " +
                                std::to_string(into.size()));
        std::size_t n = std::min(stream.size(), into.size());
        // A count of zero or less sets no limit of its own: with 5 characters waiting and room for
        // 4, count 0 gives 4 and count 2 gives 2. The test for > 0 also keeps a negative count
        // from turning into a huge unsigned one.
        if (count > 0) n = std::min(n, std::size_t(count));
        std::copy_n(stream.begin(), n, into.begin());
        stream.erase(0, n);
        return std::int32_t(n);
    }
    int poke_session(std::string_view text) override {
        session_calls.push_back("poke " + std::string(text));
        return 0;
    }
    void set_passthru(bool on) override {
        session_calls.push_back(on ? "passthru on" : "passthru off");
    }
    void set_session_out(bool host) override {
        session_calls.push_back(host ? "out host" : "out pc");
    }
    void set_session_in(bool host) override { session_calls.push_back(host ? "in host" : "in pc"); }

    std::string stream;
    std::vector<std::string> session_calls;
    std::map<std::string, std::string> items;
    std::vector<std::string> requests;
    std::vector<std::string> errors, statuses, traced, commands, waits, messages, status_lines;
    TerminalReply reply{true, 0};
    bool session_is_open = false;
    bool has_terminal = true;
    InputAnswer input_answer;
    std::vector<std::string> inputs;
    WindowRect rect{1, 2, 3, 4};
    std::vector<std::string> window_actions, moved, programs;
    int wait_result = 0;
    int message_result = 1;
    LocalTime time{};
    std::uint32_t ticks = 0;
    std::uint32_t tick_step = 10;
    long pumps = 0;
    std::function<void(RecordingHost&)> on_pump;
    // Not owned. It points at the fixture's control and is null for a host used without the
    // fixture.
    RunControl* control = nullptr;
};

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Several
// runs inside one test share the same host, control and interpreter.
class CuevanScriptTest : public ::testing::Test {
  protected:
    CuevanScriptTest() { host.control = &control; }

    // Writes the script below the test's root and runs it; the run's result. The script is
    // named by a DOS path, as the program names it (Z: is the Linux root).
    int run(const std::string& text, const std::string& name = "test.sqv") {
        // With the default name, a second run in the same test uses the same file again.
        kvt::testing::write_root_file(name, text);
        return interpreter.run_file("Z:" + path(name));
    }
    std::string path(const std::string& name) const {
        return kvt::testing::root_dir() + "/" + name;
    }
    // The same file as a script names it: a DOS path (Z: is the Linux root).
    std::string dos(const std::string& name) const { return "Z:" + path(name); }

    // Reads the variable after the run, so it relies on the interpreter keeping its variables once
    // a run has ended. A missing one is recorded as a failure and read as 0. EXPECT is used
    // because ASSERT works only in functions that return void.
    std::int32_t integer(std::string_view name) const {
        const ScriptVariable* v = interpreter.find_variable(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->number : 0;
    }
    std::string text(std::string_view name) const {
        const ScriptVariable* v = interpreter.find_variable(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->text : std::string();
    }
    // The one box of a failed run, as "message|line number|line text".
    std::string only_error() const {
        // With no box or several, the count is returned in place of a text. This keeps the index
        // below valid and makes a failed comparison show how many boxes there were.
        if (host.errors.size() != 1) return "boxes: " + std::to_string(host.errors.size());
        std::string box = host.errors[0];
        for (char& c : box)
            if (c == '\n') c = '|';
        return box;
    }

    RecordingHost host;
    RunControl control;
    // Must stay after host and control: members are built in the order they are declared, and the
    // interpreter is given both. It is also destroyed before them.
    ScriptInterpreter interpreter{host, control};
};

} // namespace cuevan::test
