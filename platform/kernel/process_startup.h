// What a process learns from its parent when it starts: the verbatim command line, the show
// command and the pipe for its 32-bit exit code. A suite parent passes them in environment
// variables that the child takes out of its environment at load time (before any DllMain
// or WinMain runs), so that its own children don't inherit them.
#pragma once

#include <string_view>

namespace kvt {

inline constexpr std::string_view env_command_line = "KVT_CMDLINE";
// The pid the command line is meant for: a Linux program between a suite parent and a suite
// grandchild passes the variables on unchanged, and the grandchild must not take them.
inline constexpr std::string_view env_command_line_pid = "KVT_CMDLINE_PID";
inline constexpr std::string_view env_show_command = "KVT_SHOWCMD";
inline constexpr std::string_view env_exit_pipe = "KVT_EXIT_FD";

// GetCommandLine's buffer, and WinMain's lpCmdLine inside it.
char* command_line_buffer();
char* command_line_tail();

// The show command the parent asked for (STARTUPINFO.wShowWindow), or -1.
int startup_show_command();

// Reports the exit code to a suite parent, if it gave a pipe for that.
void report_exit_code(unsigned code);

} // namespace kvt
