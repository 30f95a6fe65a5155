// Test support: every test process gets a fresh root and desktop (set up by the test main
// before any test runs), and a test can start further processes of its own executable
// that run a named child entry instead of the tests.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvt::testing {

using ChildMain = int (*)(const std::vector<std::string>& args);

struct ChildRegistration {
    ChildRegistration(const char* name, ChildMain main);
};

// Defines a child entry: KVT_CHILD_MAIN(write_keys) { ...; return 0; } receives args.
#define KVT_CHILD_MAIN(name)                                                                       \
    static int kvt_child_##name(const std::vector<std::string>& args);                            \
    static ::kvt::testing::ChildRegistration kvt_child_reg_##name(#name, &kvt_child_##name);      \
    static int kvt_child_##name([[maybe_unused]] const std::vector<std::string>& args)

// Starts this executable as child `name` with the given arguments; it shares the test's
// root and desktop. Returns its pid.
pid_t spawn_child(const std::string& name, const std::vector<std::string>& args = {});

// Waits for a child; its exit code, or -1 when it died by a signal or outlived the timeout
// (it is then killed).
int wait_child(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// spawn_child and wait_child in one.
int run_child(const std::string& name, const std::vector<std::string>& args = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The test's root and desktop (Linux paths).
std::string root_dir();
std::string desktop_dir();

// Writes a file (creating its directories) below the root; path is relative to the root.
void write_root_file(const std::string& relative, const std::string& contents);
std::string read_file(const std::string& linux_path);

} // namespace kvt::testing
