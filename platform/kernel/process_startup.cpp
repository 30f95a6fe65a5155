// The process's start: taking the command line, the show command and the exit-code pipe
// from the environment (or building the command line from argv), GetCommandLine and
// GetStartupInfo.
#include "process_startup.h"

#include "command_line.h"
#include "inheritable_descriptors.h"

#include "win/kernel/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvt {
namespace {

struct Startup {
    std::string command_line;
    size_t tail_offset = 0;
    int show_command = -1;
    int exit_pipe = -1;
};

Startup& startup() {
    static auto* s = new Startup;
    return *s;
}

std::string take_variable(std::string_view name) {
    std::string key(name);
    const char* value = std::getenv(key.c_str());
    std::string result = value ? value : "";
    ::unsetenv(key.c_str());
    return result;
}

int parse_int(const std::string& text, int fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= 0 && value <= 0x7FFFFFFF ? int(value) : fallback;
}

// glibc hands argc, argv and envp to the initialisers of shared objects. This one runs
// before any module's DllMain and before main.
__attribute__((constructor)) void take_startup(int argc, char** argv, char**) {
    Startup& s = startup();
    int meant_for = parse_int(take_variable(env_command_line_pid), -1);
    bool for_us = std::getenv(std::string(env_command_line).c_str()) && meant_for == ::getpid();
    std::string line = take_variable(env_command_line);
    std::string show = take_variable(env_show_command);
    std::string pipe = take_variable(env_exit_pipe);
    std::string inherited = take_variable(env_inherited_descriptors);
    if (for_us) {
        keep_inherited_descriptors(inherited);
        s.command_line = line;
        s.show_command = parse_int(show, -1);
        s.exit_pipe = parse_int(pipe, -1);
        if (s.exit_pipe >= 0 && ::fcntl(s.exit_pipe, F_SETFD, FD_CLOEXEC) != 0) s.exit_pipe = -1;
    } else {
        std::vector<std::string> arguments;
        for (int i = 0; i < argc && argv; ++i) arguments.emplace_back(argv[i]);
        s.command_line = join_command_line(arguments);
    }
    s.tail_offset = command_tail_offset(s.command_line);
}

} // namespace

char* command_line_buffer() {
    return startup().command_line.data();
}
char* command_line_tail() {
    return startup().command_line.data() + startup().tail_offset;
}
int startup_show_command() {
    return startup().show_command;
}

void report_exit_code(unsigned code) {
    int fd = startup().exit_pipe;
    if (fd < 0) return;
    unsigned char bytes[4] = {
        static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
        static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
    // A parent that ended first has closed the pipe: the write fails with EPIPE, and the
    // SIGPIPE it raises must not kill a process on its way out (its exit handlers must run).
    // The signal is held back for this thread and taken out again unless one was already due.
    sigset_t pipe_only, previous, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t written = 0;
    while ((written = ::write(fd, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    }
    if (written < 0 && errno == EPIPE && !was_pending) {
        const timespec no_wait{};
        while (::sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd);
    startup().exit_pipe = -1;
}

} // namespace kvt

extern "C" {

KVT_API LPSTR WINAPI GetCommandLineA(void) {
    return kvt::command_line_buffer();
}

KVT_API void WINAPI GetStartupInfoA(LPSTARTUPINFOA info) {
    if (!info) return;
    *info = {};
    info->cb = sizeof(STARTUPINFOA);
    int show = kvt::startup_show_command();
    if (show >= 0) {
        info->dwFlags = STARTF_USESHOWWINDOW;
        info->wShowWindow = WORD(show);
    }
}
}
