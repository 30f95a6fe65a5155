// Starting programs: CreateProcess and WinExec. "NAME.EXE" is the program "name" in the
// suite's binary directories; a path naming an existing Linux executable (as a Linux or a
// DOS path) is run directly. The child gets its command line verbatim through the
// environment (see process_startup.h) and, for Linux tools, as argv split by Win32's rules.
#include "command_line.h"
#include "dos_path.h"
#include "inheritable_descriptors.h"
#include "last_error.h"
#include "module_search.h"
#include "process_object.h"
#include "process_startup.h"

#include "win/kernel/errors.h"
#include "win/kernel/handles.h"
#include "win/kernel/process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Holds either a path with error 0 or an empty path with the Win32 code that CreateProcessA
// reports.
struct Found {
    std::string path;
    DWORD error = 0;
};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool ends_with_exe(std::string_view name) {
    // The name must be longer than the extension, so cutting four characters off a match never
    // leaves an empty name.
    return name.size() > 4 && lower(name.substr(name.size() - 4)) == ".exe";
}

// Why a file that exists cannot be run, or 0.
DWORD unrunnable(const std::string& path) {
    char magic[4] = {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kvt::win32_error_from_errno(errno);
    ssize_t got = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // The literal is in two parts because E is a hex digit and would otherwise be read as part of
    // the \x7f escape.
    bool elf = got == 4 && std::memcmp(magic,
                                       "\x7f"
                                       "ELF",
                                       4) == 0;
    bool script = got >= 2 && magic[0] == '#' && magic[1] == '!';
    if (!elf && !script) return ERROR_BAD_FORMAT;
    // The format is tested before the permission, so a plain data file gives ERROR_BAD_FORMAT
    // whether or not its execute bit is set.
    if (::access(path.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
    return 0;
}

Found checked(std::string path) {
    DWORD error = unrunnable(path);
    return error ? Found{{}, error} : Found{std::move(path), 0};
}

// Tries the name as a Linux path, then as a DOS path, then that path's lower-case form without
// ".exe", and last the base name in the suite's directories. The first file that exists decides:
// if it cannot be run, its error is returned and the search does not go on.
Found find_program(const std::string& name) {
    if (name.empty()) return {{}, ERROR_FILE_NOT_FOUND};
    size_t slash = name.find_last_of("/\\");
    bool has_directory = slash != std::string::npos || (name.size() >= 2 && name[1] == ':');
    DWORD missing = ERROR_FILE_NOT_FOUND;
    if (has_directory) {
        if (name.find('\\') == std::string::npos && name.find(':') == std::string::npos &&
            kvt::regular_file_exists(name))
            return checked(name);
        if (auto linux_path = kvt::linux_path_from_dos(name)) {
            if (kvt::regular_file_exists(*linux_path)) return checked(*linux_path);
            // "C:\SUITE\TRMVUE32.EXE" is built as ".../trmvue32".
            size_t dir_end = linux_path->rfind('/');
            std::string base = linux_path->substr(dir_end + 1);
            if (ends_with_exe(base)) {
                std::string built =
                    linux_path->substr(0, dir_end + 1) + lower(base.substr(0, base.size() - 4));
                if (kvt::regular_file_exists(built)) return checked(built);
            }
        } else if (GetLastError() == ERROR_PATH_NOT_FOUND) {
            // Remembered rather than returned, since the suite's directories may still hold the
            // program under its base name.
            missing = ERROR_PATH_NOT_FOUND;
        }
    }
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A name such as "C:TOOL.EXE" has a drive but no slash, so its base would still contain "C:";
    // it is left out of the suite search.
    if (!has_directory || slash != std::string::npos) {
        if (ends_with_exe(base)) base.resize(base.size() - 4);
        if (auto path = kvt::find_suite_file(lower(base))) return checked(*path);
    }
    return {{}, missing};
}

// The '=' must follow the name at once, so "KVT_ROOT2=x" does not count as KVT_ROOT. The size test
// comes first and keeps the index within the entry.
bool named(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
           entry[name.size()] == '=';
}

bool is_startup_variable(std::string_view entry) {
    return named(entry, kvt::env_command_line) || named(entry, kvt::env_command_line_pid) ||
           named(entry, kvt::env_show_command) || named(entry, kvt::env_exit_pipe) ||
           named(entry, kvt::env_inherited_descriptors);
}

// The child's environment: the caller's block (or ours), without stale start-up variables,
// keeping the layer's own settings so that the child shares the root and the desktop.
std::vector<std::string> child_environment(const char* block) {
    std::vector<std::string> env;
    if (block) {
        // The block is a run of NUL-terminated strings closed by an empty one: "A=1\0B=2\0\0"
        // gives two entries.
        for (const char* p = block; *p; p += std::strlen(p) + 1) env.emplace_back(p);
        for (const char* keep : {"KVT_ROOT", "KVT_DESKTOP", "KVT_LIBPATH", "KVT_DISPLAY"}) {
            const char* value = std::getenv(keep);
            bool present = std::any_of(env.begin(), env.end(),
                                       [&](const std::string& e) { return named(e, keep); });
            // A value the caller put in the block wins over this process's own.
            if (value && !present) env.push_back(std::string(keep) + "=" + value);
        }
    } else {
        for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    }
    // This must happen before CreateProcessA appends the new values; otherwise the child could
    // find this process's command line or show command beside or instead of its own.
    std::erase_if(env, [](const std::string& e) { return is_startup_variable(e); });
    return env;
}

std::optional<std::string> linux_directory(LPCSTR dos_directory) {
    auto path = kvt::linux_path_from_dos(dos_directory);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return path;
}

// The Linux directory behind the process's current DOS directory, when it has one.
std::optional<std::string> current_linux_directory() {
    auto full = kvt::full_dos_path(".");
    if (!full) return std::nullopt;
    return linux_directory(full->c_str());
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Fills the field from the right and pads it with zeros: 4321 in width 10 becomes "0000004321". It
// neither allocates nor calls the C library, so the child can use it between fork and execve. The
// value must not be negative.
void write_decimal(char* at, size_t width, long value) {
    for (size_t i = width; i-- > 0;) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES,
                                   LPSECURITY_ATTRIBUTES, BOOL inherit_handles,
                                   DWORD creation_flags, LPVOID environment,
                                   LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                                   LPPROCESS_INFORMATION information) {
    if (!application && !command_line) return fail(ERROR_INVALID_PARAMETER);
    std::string line = command_line ? command_line : application;
    // Without an application name the program is taken from the command line. When both are given,
    // the application chooses the file and the line is passed on unchanged.
    std::string program = application ? application : kvt::command_program(line);
    Found found = find_program(program);
    if (!found.error && found.path.empty()) found.error = ERROR_FILE_NOT_FOUND;
    if (found.error) return fail(found.error);

    std::optional<std::string> directory;
    if (current_directory) {
        directory = linux_directory(current_directory);
        if (!directory) return fail(ERROR_DIRECTORY);
    } else {
        // No result here is not an error: the child then keeps the Linux directory it inherits
        // through fork. A directory the caller names must exist.
        directory = current_linux_directory();
    }

    std::vector<std::string> arguments = kvt::split_command_line(line);
    // argv[0] becomes the file really run, while the line in the environment keeps the program
    // name as the caller wrote it.
    arguments[0] = found.path;

    // The write end of exit_pipe stays open in the started program. That of exec_pipe closes on a
    // successful execve, which is how the parent learns that the start worked. Both are created
    // close-on-exec so that a program started meanwhile by another thread does not keep them open.
    int exit_pipe[2], exec_pipe[2];
    if (::pipe2(exit_pipe, O_CLOEXEC) != 0) return fail(ERROR_NOT_ENOUGH_MEMORY);
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        ::close(exit_pipe[0]);
        ::close(exit_pipe[1]);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }

    std::vector<std::string> env = child_environment(static_cast<const char*>(environment));
    env.push_back(std::string(kvt::env_command_line) + "=" + line);
    env.push_back(std::string(kvt::env_exit_pipe) + "=" + std::to_string(exit_pipe[1]));
    if (startup_info && (startup_info->dwFlags & STARTF_USESHOWWINDOW))
        env.push_back(std::string(kvt::env_show_command) + "=" +
                      std::to_string(startup_info->wShowWindow));
    const std::vector<int> inherited =
        inherit_handles ? kvt::inheritable_descriptors() : std::vector<int>{};
    if (!inherited.empty()) {
        std::string list;
        // Descriptors 5 and 9 are listed as "5,9"; the numbers stay valid because fork keeps them.
        for (int fd : inherited) list += (list.empty() ? "" : ",") + std::to_string(fd);
        env.push_back(std::string(kvt::env_inherited_descriptors) + "=" + list);
    }
    constexpr size_t pid_width = 10; // the child writes its pid here after the fork
    // Ten digits hold the largest 32-bit pid, 2147483647, so the child can overwrite the zeros in
    // place without changing the string's length.
    env.push_back(std::string(kvt::env_command_line_pid) + "=" + std::string(pid_width, '0'));
    size_t pid_slot = env.size() - 1, pid_at = kvt::env_command_line_pid.size() + 1;

    // Everything the child touches is made before the fork: after it, only calls that are
    // safe in a copy of a threaded process.
    std::vector<char*> argv, envp;
    // argv and envp point into the strings of arguments and env, so neither vector may be changed
    // from here until the execve.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* path = found.path.c_str();
    const char* chdir_to = directory ? directory->c_str() : nullptr;
    char* pid_text = env[pid_slot].data() + pid_at;
    int report_fd = exec_pipe[1], keep_fd = exit_pipe[1];

    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {exit_pipe[0], exit_pipe[1], exec_pipe[0], exec_pipe[1]}) ::close(fd);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (pid == 0) {
        // This changes the child's copy of the string, to which its envp already points; the
        // parent's copy keeps the zeros.
        write_decimal(pid_text, pid_width, long(::getpid()));
        ::fcntl(keep_fd, F_SETFD, 0);
        // Close-on-exec is cleared in the child alone, so the parent's descriptors do not leak
        // into programs that other threads start.
        for (int fd : inherited) ::fcntl(fd, F_SETFD, 0);
        // A failed chdir goes back through the same pipe as a failed execve, so CreateProcessA
        // fails instead of running the program in another directory.
        if (chdir_to && ::chdir(chdir_to) != 0) {
            int error = errno;
            ssize_t ignored = ::write(report_fd, &error, sizeof error);
            (void)ignored;
            ::_exit(127);
        }
        ::execve(path, argv.data(), envp.data());
        // Reached only when execve failed, as success does not return.
        int error = errno;
        ssize_t ignored = ::write(report_fd, &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(exit_pipe[1]);
    ::close(exec_pipe[1]);
    int exec_error = 0;
    ssize_t got;
    // The parent has closed its own write end above; otherwise this read would never see the end
    // of the pipe. Zero bytes mean the program is running, and a whole int is the errno of the
    // failed step.
    while ((got = ::read(exec_pipe[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(exec_pipe[0]);
    if (got == sizeof exec_error) {
        ::close(exit_pipe[0]);
        // The failed child is reaped here, since it is never handed to watch_child and would stay
        // a zombie.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // ENOENT is possible although the file was found, for example when a script's interpreter
        // does not exist.
        return fail(exec_error == ENOEXEC  ? ERROR_BAD_FORMAT
                    : exec_error == ENOENT ? ERROR_FILE_NOT_FOUND
                                           : kvt::win32_error_from_errno(exec_error));
    }
    ::fcntl(exit_pipe[0], F_SETFL, O_NONBLOCK);
    auto process = kvt::watch_child(pid, exit_pipe[0]);
    if (information) {
        // The main thread's id is the pid on Linux; both handles name the process, so a
        // wait on the thread handle ends when the process does.
        information->hProcess = kvt::insert_handle(process);
        information->hThread = kvt::insert_handle(process);
        information->dwProcessId = DWORD(pid);
        information->dwThreadId = DWORD(pid);
    }
    return TRUE;
}

KVT_API UINT WINAPI WinExec(LPCSTR command_line, UINT show_command) {
    if (!command_line) return ERROR_FILE_NOT_FOUND;
    std::string line = command_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(show_command);
    PROCESS_INFORMATION information{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &information)) {
        // Codes below 32 pass through, such as 2 for a missing file. A larger one, such as 206,
        // would read as success to the caller and becomes 0.
        DWORD error = GetLastError();
        return error < 32 ? UINT(error) : 0;
    }
    // CreateProcessA made a separate handle for each field, so both are closed; the program itself
    // runs on.
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
    return 33; // above 31 means success
}
}
