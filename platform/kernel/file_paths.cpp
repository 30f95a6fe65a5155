// Path queries: the current directory, GetFullPathName, GetShortPathName, the Windows,
// system and temporary directories, GetTempFileName and SearchPath.
#include "dos_path.h"
#include "file_info.h"
#include "last_error.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

// GetTempFileNameA keeps at most this many characters of the caller's prefix, so "setup" with
// number 0x1A2B gives "set1A2B.TMP".
constexpr size_t temp_prefix_length = 3;

// A colon counts as well as either slash, so "C:notes.txt" already names a place and SearchPathA
// tries it as it stands instead of joining it to a list of directories.
bool has_directory_part(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// A drive root such as "C:\" already ends in the separator and must not get a second one;
// "C:\TEMP" becomes "C:\TEMP\".
std::string with_separator(std::string dir) {
    if (!dir.ends_with('\\')) dir += '\\';
    return dir;
}

// The full DOS path of an existing file or directory, or nullopt.
std::optional<std::string> existing_full_path(const std::string& dos_name) {
    // Looking up a missing name may set the last error. SearchPathA probes many candidates in
    // turn, so the caller's value is put back whether or not this one exists.
    DWORD saved = GetLastError();
    std::optional<DosPath> parsed = parse_dos_path(dos_name);
    std::optional<std::string> path = parsed ? linux_path_from_dos(*parsed) : std::nullopt;
    struct stat st;
    bool exists = path && ::stat(path->c_str(), &st) == 0;
    SetLastError(saved);
    if (!exists) return std::nullopt;
    // The text comes from the parsed DOS name, not from the Linux path that was found.
    return parsed->text();
}

// Linux keeps /proc/self/exe as a link to the running executable. An empty string means the link
// could not be read, and file_search_directories then leaves the entry out.
std::string program_directory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return dos_path_from_linux(exe.parent_path().string());
}

// Mixes the clock and the process id so that processes tend to start at different numbers. Zero is
// turned into 1 because the loop in GetTempFileNameA steps through 1 to 0xFFFF only: started at 0,
// it would never come back to its start and could not end.
UINT temp_start_number() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    UINT start = UINT((now.tv_nsec / 1000) ^ now.tv_sec ^ ::getpid()) & 0xFFFF;
    return start ? start : 1;
}

// There is no zero padding, so 0x1A gives "1A" and the length of a temporary name varies with its
// number.
std::string hex_upper(UINT value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

// The order of the result is the order of the search. With the flag set it is program, current,
// system, Windows, then PATH; without it, current, program, Windows, system, then PATH. Duplicates
// stay in the list, which costs a second probe but changes no result.
std::vector<std::string> file_search_directories(bool program_directory_first) {
    std::vector<std::string> dirs;
    std::string program = program_directory();
    if (program_directory_first && !program.empty()) dirs.push_back(program);
    dirs.push_back(current_directory());
    if (!program_directory_first && !program.empty()) dirs.push_back(program);
    if (program_directory_first) {
        dirs.push_back(system_directory());
        dirs.push_back(windows_directory());
    } else {
        dirs.push_back(windows_directory());
        dirs.push_back(system_directory());
    }
    // This is the Linux PATH, split at colons and not at semicolons.
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // Empty and relative entries are passed over: "/usr/bin::tools" yields only
            // "/usr/bin".
            if (!dir.starts_with('/')) continue;
            std::string dos = dos_path_from_linux(dir);
            // A directory that has no DOS name comes back empty and cannot be searched.
            if (!dos.empty()) dirs.push_back(dos);
        }
    }
    return dirs;
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return copy_path_out(current_directory(), buffer, size);
}

KVT_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR path_name) {
    if (!path_name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return set_current_directory(path_name);
}

KVT_API DWORD WINAPI GetFullPathNameA(LPCSTR file_name, DWORD size, LPSTR buffer,
                                      LPSTR* file_part) {
    // Cleared before anything can fail, so the caller sees null on every error and for a path
    // without a final name.
    if (file_part) *file_part = nullptr;
    if (!file_name || !*file_name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::optional<DosPath> parsed = parse_dos_path(file_name, true);
    if (!parsed) return 0;
    std::string text = parsed->text();
    if (parsed->trailing_separator) text += '\\';
    DWORD result = copy_path_out(text, buffer, size);
    // The size must also cover the terminating null, hence the strict comparison: a text of 10
    // characters needs a buffer of 11. The file part points into the buffer, so it is set only
    // when the text really is there.
    bool copied = buffer && size > text.size();
    if (copied && file_part && !parsed->components.empty() && !parsed->trailing_separator)
        *file_part = buffer + text.rfind('\\') + 1;
    return result;
}

// Walks down from the drive root one component at a time, building the shortened DOS path and the
// matching Linux directory side by side. Each component must exist, because its short form depends
// on what else lies in its directory.
KVT_API DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size) {
    if (!long_path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<DosPath> parsed = parse_dos_path(long_path);
    if (!parsed) return 0;
    std::optional<std::string> root = drive_root(parsed->drive);
    if (!root) {
        SetLastError(ERROR_INVALID_DRIVE);
        return 0;
    }
    DosPath shortened{parsed->drive, {}, false};
    std::string linux_dir = *root;
    for (size_t i = 0; i < parsed->components.size(); ++i) {
        std::optional<std::string> name = existing_name_in(linux_dir, parsed->components[i]);
        if (!name) {
            // For "C:\A\B\C.TXT", a missing B (i = 1 of 3) is a missing path, while a missing
            // C.TXT (i = 2, the last) is a missing file.
            SetLastError(i + 1 == parsed->components.size() ? ERROR_FILE_NOT_FOUND
                                                            : ERROR_PATH_NOT_FOUND);
            return 0;
        }
        std::string short_name = *name;
        if (!is_short_name(*name)) {
            // The short names are worked out for the whole listing at once, and both vectors share
            // their indices. A name no longer in the listing keeps its long form.
            std::vector<std::string> listing = directory_listing(linux_dir);
            std::vector<std::string> short_names = short_names_for(listing);
            for (size_t k = 0; k < listing.size(); ++k)
                if (listing[k] == *name) short_name = short_names[k];
        }
        shortened.components.push_back(short_name);
        // The descent uses the name found on the disk, not the short one, which need not exist
        // there.
        linux_dir += (linux_dir.ends_with('/') ? "" : "/") + *name;
    }
    std::string text = shortened.text();
    if (parsed->trailing_separator) text += '\\';
    return copy_path_out(text, short_path, size);
}

// The result ends in a backslash, so a caller can append a file name directly.
KVT_API DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    temp_directory_linux();
    return copy_path_out(with_separator(temp_directory()), buffer, size);
}

KVT_API UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    windows_directory_linux();
    return copy_path_out(windows_directory(), buffer, size);
}

KVT_API UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    system_directory_linux();
    return copy_path_out(system_directory(), buffer, size);
}

// With a nonzero number this only composes a name and neither creates nor checks a file. With zero
// it tries numbers until it has created an empty file, and returns the number used. A return of 0
// means failure in both cases.
KVT_API UINT WINAPI GetTempFileNameA(LPCSTR path_name, LPCSTR prefix, UINT unique,
                                     LPSTR temp_file_name) {
    if (!path_name || !temp_file_name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<DosPath> dir = parse_dos_path(path_name);
    if (!dir) return 0;
    std::optional<std::string> linux_dir = linux_path_from_dos(*dir);
    struct stat st;
    if (!linux_dir || ::stat(linux_dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::string base = with_separator(dir->text());
    if (prefix)
        base +=
            std::string_view(prefix).substr(0, std::min(temp_prefix_length, std::strlen(prefix)));
    auto name_for = [&](UINT number) { return base + hex_upper(number) + ".TMP"; };
    // Tested with the longest number, four digits, before any file is created. Every later copy
    // into the caller's buffer of MAX_PATH characters then fits with its terminator.
    if (name_for(0xFFFF).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // Only the low 16 bits count, so 0x10000 becomes 0 and selects the creating branch.
    unique &= 0xFFFF;
    if (unique) {
        copy_path_out(name_for(unique), temp_file_name, MAX_PATH);
        return unique;
    }
    UINT start = temp_start_number();
    UINT number = start;
    do {
        std::string name = name_for(number);
        std::optional<std::string> linux_name = linux_path_from_dos(name);
        if (!linux_name) return 0;
        // A temporary file is the user's own, and a name planted in a shared directory is
        // passed over rather than followed.
        int fd =
            ::open(linux_name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL makes the check and the creation one step, so two processes cannot both get the
        // same name. The empty file stays behind to hold it.
        if (fd >= 0) {
            ::close(fd);
            copy_path_out(name, temp_file_name, MAX_PATH);
            SetLastError(NO_ERROR);
            return number;
        }
        if (errno != EEXIST && errno != EACCES && errno != ELOOP) {
            set_last_error_from_errno();
            return 0;
        }
        // Steps from 0xFFFF back to 1 and never to 0: 0xFFFF % 0xFFFF + 1 is 1. Each number is
        // tried at most once.
        number = number % 0xFFFF + 1;
    } while (number != start);
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

KVT_API DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR file_name, LPCSTR extension, DWORD size,
                                 LPSTR buffer, LPSTR* file_part) {
    if (file_part) *file_part = nullptr;
    if (!file_name || !*file_name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = file_name;
    size_t last_separator = name.find_last_of("\\/:");
    // Looking from the last separator keeps a dot in a directory name from counting:
    // "C:\v1.2\tool" still gets the extension. It is appended as given, so it must bring its own
    // dot.
    bool has_extension = name.find('.', last_separator == std::string::npos ? 0 : last_separator) !=
                         std::string::npos;
    if (extension && !has_extension) name += extension;

    std::vector<std::string> candidates;
    if (has_directory_part(name)) {
        candidates.push_back(name);
    } else {
        std::vector<std::string> dirs;
        // A given path replaces the standard directories altogether; they are used only when it is
        // null.
        if (path) {
            std::string_view rest = path;
            while (!rest.empty()) {
                size_t semicolon = rest.find(';');
                std::string_view dir = rest.substr(0, semicolon);
                rest = semicolon == std::string_view::npos ? std::string_view()
                                                           : rest.substr(semicolon + 1);
                if (!dir.empty()) dirs.emplace_back(dir);
            }
        } else {
            dirs = file_search_directories(true);
        }
        for (const std::string& dir : dirs) candidates.push_back(with_separator(dir) + name);
    }
    // The first candidate that exists wins, directories included, so the order of the list decides
    // between equal names.
    for (const std::string& candidate : candidates) {
        std::optional<std::string> found = existing_full_path(candidate);
        if (!found) continue;
        DWORD result = copy_path_out(*found, buffer, size);
        if (buffer && size > found->size() && file_part)
            *file_part = buffer + found->rfind('\\') + 1;
        SetLastError(NO_ERROR);
        return result;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

} // extern "C"
