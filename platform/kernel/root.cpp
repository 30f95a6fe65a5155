// Locating and creating the root and the desktop directory; reading platform.ini.
#include "root.h"

#include "code_page.h"
#include "ini_document.h"
#include "profile_store.h"
#include "win/kernel/errors.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

constexpr std::string_view default_platform_ini =
    "; Settings of the platform layer.\r\n"
    "[Drives]\r\n"
    "; A relative directory is taken inside the root.\r\n"
    "C=c\r\n"
    "Z=/\r\n"
    "\r\n"
    "[Devices]\r\n"
    "COM1=/dev/ttyS0\r\n"
    "COM2=/dev/ttyS1\r\n"
    "COM3=/dev/ttyS2\r\n"
    "COM4=/dev/ttyS3\r\n"
    "\r\n"
    "[CodePages]\r\n"
    "; 65001 (UTF-8), 1252 or 437.\r\n"
    "ANSI=65001\r\n"
    "OEM=65001\r\n"
    "\r\n"
    "[Version]\r\n"
    "Platform=NT\r\n"
    "Major=4\r\n"
    "Minor=0\r\n"
    "Build=1381\r\n"
    "CSDVersion=Service Pack 6\r\n"
    "\r\n"
    "[Printers]\r\n"
    "; NAME=file:DIR (each job a file in DIR), NAME=cups:QUEUE, or NAME=port:LPTn: (the network\r\n"
    "; queue the port is connected to in Print Setup's Network...).\r\n"
    "Default Printer=file:printed\r\n"
    "LPT1 Printer=port:LPT1:\r\n"
    "LPT2 Printer=port:LPT2:\r\n"
    "LPT3 Printer=port:LPT3:\r\n";

void make_directories(const std::string& path, mode_t mode) {
    std::string partial;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty()) {
            if (partial.empty()) partial = "/";
            continue;
        }
        if (!partial.empty() && partial.back() != '/') partial += '/';
        partial += part;
        ::mkdir(partial.c_str(), mode);
    }
}

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// The user the process started as, taken while the kernel loads: a server that gives up root
// after it started (to serve as an ordinary user) still works in the root it started with.
uid_t starting_user = ::geteuid();

// Why `root` cannot be this user's root (no directory, another owner, others may write to it);
// nothing when it can. A root reached through a link is the directory it leads to.
std::optional<std::string> root_directory_refusal(const std::string& root) {
    // What the root leads to; a directory this process may not read is still looked at.
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) {
        const int error = errno;
        // A root out of this process's reach (one that gave up root) gives it nothing to read.
        if (error == EACCES || error == EPERM) return std::nullopt;
        return "the root directory " + root + " cannot be looked at (" + std::strerror(error) + ")";
    }
    if (!S_ISDIR(st.st_mode)) return "the root directory " + root + " is no directory";
    if (st.st_uid != ::geteuid() && st.st_uid != starting_user)
        return "the root directory " + root + " belongs to user " + std::to_string(st.st_uid) +
               ", not to this user (" + std::to_string(::geteuid()) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "the root directory " + root + " is writable by others (mode " +
               octal_mode(st.st_mode) + ")";
    return std::nullopt;
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A relative root names one place only against the directory the process started in. It is
// made absolute while the kernel loads, before any library or program can change directory,
// and put back so that children started in other directories take the same root.
__attribute__((constructor)) void make_root_absolute() {
    const char* root = std::getenv("KVT_ROOT");
    if (!root || !*root || root[0] == '/') return;
    std::error_code error;
    // Resolved as the system resolves it: "link/.." is where the link leads, not ".".
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(root, error);
    if (error || !absolute.is_absolute()) return; // no current directory to name it against
    std::string normal = absolute.string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    ::setenv("KVT_ROOT", normal.c_str(), 1);
}

// The defaults are written whole into a file of this process's own and renamed into place: a
// process starting at the same moment finds either no settings file or all of it (two that
// write at once write the same).
void write_default_platform_ini(const std::string& ini) {
    struct stat st;
    if (::lstat(ini.c_str(), &st) == 0) return;
    const std::string own = ini + "." + std::to_string(::getpid()) + ".new";
    int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool whole = ::write(fd, default_platform_ini.data(), default_platform_ini.size()) ==
                       ssize_t(default_platform_ini.size());
    ::close(fd);
    if (!whole || ::rename(own.c_str(), ini.c_str()) != 0) ::unlink(own.c_str());
}

std::string compute_root() {
    std::string root = env_or_empty("KVT_ROOT");
    if (root.empty()) {
        std::string data = env_or_empty("XDG_DATA_HOME");
        if (data.empty()) data = env_or_empty("HOME") + "/.local/share";
        root = data + "/kvt";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Profiles, captures, settings and printed jobs below the root are the user's own.
    make_directories(root, 0700);
    if (auto refusal = root_directory_refusal(root)) {
        // Another user's settings would choose where this user's drives, profiles and desktop
        // are, and what is written there would be theirs to read or change: nothing is made in
        // such a root, and no program starts on it.
        std::fprintf(stderr, "kvt: not starting: %s\n", refusal->c_str());
        std::fflush(stderr);
        ::_exit(EXIT_FAILURE);
    }
    write_default_platform_ini(root + "/platform.ini");
    return root;
}

} // namespace

std::optional<std::string> desktop_directory_refusal(const std::string& dir) {
    // The descriptor pins what is checked: a name swapped for a link afterwards changes nothing.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return "the desktop directory " + dir + " cannot be opened as a directory of its own (" +
               (error == ELOOP || error == ENOTDIR ? std::string("it is no directory or a link")
                                                   : std::string(std::strerror(error))) +
               ")";
    }
    struct stat st {};
    bool known = ::fstat(fd, &st) == 0;
    std::optional<std::string> refusal;
    if (!known || !S_ISDIR(st.st_mode)) {
        refusal = "the desktop directory " + dir + " is no directory";
    } else if (st.st_uid != ::geteuid()) {
        refusal = "the desktop directory " + dir + " belongs to user " + std::to_string(st.st_uid) +
                  ", not to this user (" + std::to_string(::geteuid()) + ")";
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        // Others could have put files into it already.
        refusal = "the desktop directory " + dir + " is writable by others (mode " +
                  octal_mode(st.st_mode) + ")";
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) {
        // Our own directory that others may only look into is made private.
        refusal = "the desktop directory " + dir + " cannot be made private (mode " +
                  octal_mode(st.st_mode) + ")";
    }
    ::close(fd);
    return refusal;
}

namespace {

std::string compute_desktop() {
    std::string dir = env_or_empty("KVT_DESKTOP");
    if (dir.empty()) {
        // Without a runtime directory of the user's own the desktop lives in the root, where
        // no other user can make it first (a name in /tmp anyone could take to stop us).
        std::string runtime = env_or_empty("XDG_RUNTIME_DIR");
        dir = runtime.empty() ? root_dir() + "/desktop" : runtime + "/kvt-desktop";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    make_directories(dir, 0700);
    if (auto refusal = desktop_directory_refusal(dir)) {
        // Tables, atoms and windows shared with another user would leak our data to them
        // and let them steer our windows: no program may start on such a desktop.
        std::fprintf(stderr, "kvt: not starting: %s\n", refusal->c_str());
        std::fflush(stderr);
        ::_exit(EXIT_FAILURE);
    }
    return dir;
}

struct PlatformSettings {
    std::mutex mutex;
    bool loaded = false;
    IniDocument doc;

    const IniDocument& get() {
        if (!loaded) {
            doc = read_platform_ini();
            loaded = true;
        }
        return doc;
    }

    // A file that cannot serve as settings (unreadable, a directory, a FIFO or a device, too
    // large, no text) is refused as a settings file is, and said so once per read, with why:
    // the layer then runs on the defaults a fresh root is given, its drive C: among them.
    static IniDocument read_platform_ini() {
        const std::string path = root_dir() + "/platform.ini";
        // The layer's own file, whose paths are Linux paths: UTF-8 whatever it sets.
        auto text = read_profile_text(path, code_page_utf8);
        if (text) return IniDocument::parse(std::move(*text));
        const int read_errno = errno;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            std::fprintf(stderr, "kvt: %s is not read: %s; the defaults are used\n", path.c_str(),
                         why_not_read(path, error, read_errno).c_str());
            std::fflush(stderr);
        }
        return IniDocument::parse(std::string(default_platform_ini));
    }

    static std::string why_not_read(const std::string& path, DWORD error, int read_errno) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a directory";
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return std::string("it is not a regular file (") +
                   (S_ISFIFO(st.st_mode)   ? "a FIFO"
                    : S_ISSOCK(st.st_mode) ? "a socket"
                                           : "a device") +
                   ")";
        if (error == ERROR_FILE_INVALID)
            return "it is larger than " + std::to_string(max_profile_size >> 20) + " MB";
        if (error == ERROR_INVALID_DATA) return "it is not text";
        return std::string("it cannot be read (") + std::strerror(read_errno) + ")";
    }
};

PlatformSettings& settings() {
    static auto* s = new PlatformSettings;
    return *s;
}

} // namespace

const std::string& root_dir() {
    static const std::string* root = new std::string(compute_root());
    return *root;
}

const std::string& desktop_dir() {
    static const std::string* dir = new std::string(compute_desktop());
    return *dir;
}

std::string platform_setting(std::string_view section, std::string_view key,
                             std::string_view fallback) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    auto v = s.get().value(section, key);
    return v ? *v : std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> platform_section(std::string_view section) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : s.get().section_lines(section)) {
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        size_t b = value.find_first_not_of(" \t");
        value = b == std::string::npos ? std::string() : value.substr(b);
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

namespace {
std::atomic<unsigned> settings_generation{1};
}

void reload_platform_settings() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    settings_generation.fetch_add(1, std::memory_order_acq_rel);
}

unsigned platform_settings_generation() {
    return settings_generation.load(std::memory_order_acquire);
}

} // namespace kvt
