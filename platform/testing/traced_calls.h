// The system calls a child process makes, seen from outside: the child runs under strace, which
// names every descriptor by its path, so a test can tell what reached the disk and in what order
// (a flush before a rename, which nothing inside the process could observe).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvt::testing {

// Runs the child entry `name` with args under strace, tracing the calls listed (strace's
// -e trace= names, comma-separated), and gives one line per call in the order made; nullopt
// when strace could not run it (the reason is in the test's failure message).
std::optional<std::vector<std::string>> traced_child_calls(const std::string& name,
                                                           const std::vector<std::string>& args,
                                                           const std::string& calls);

// The index of the first line from `from` on that holds every one of `parts`, or -1.
int first_call_with(const std::vector<std::string>& calls, const std::vector<std::string>& parts,
                    int from = 0);

} // namespace kvt::testing
