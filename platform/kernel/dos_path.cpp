// The drive table, the process's current drive and directories, and the mapping of DOS
// paths to Linux paths that resolves each component without regard to case.
#include "dos_path.h"

#include "folded_names.h"

#include "file_info.h"
#include "root.h"
#include "win/kernel/errors.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace kvt {
namespace {

constexpr size_t max_component_length = 255;
// Longer input is refused before any work: no DOS path can be this long.
constexpr size_t max_input_length = 32767;
constexpr int drive_count = 26;

struct DriveState {
    std::mutex mutex;
    bool loaded = false;
    std::array<std::string, drive_count> roots;                // "" when the letter is not mapped
    std::array<std::string, drive_count> real_roots;           // roots with symbolic links resolved
    std::array<std::vector<std::string>, drive_count> current; // per-drive current directory
    int current_drive = 'C' - 'A';
};

DriveState& drive_state() {
    static auto* state = new DriveState; // outlives every static destructor
    return *state;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An absolute Linux path with "//", "." and ".." folded, without a trailing '/'.
std::string lexically_normal(std::string_view path) {
    std::vector<std::string> parts;
    for (std::string& part : split(path, '/')) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& part : parts) out += '/' + part;
    return out.empty() ? "/" : out;
}

std::string real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool path_within(std::string_view path, std::string_view root) {
    if (root.empty()) return false;
    if (root == "/") return path.starts_with('/');
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

std::string join_linux(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string linux_rest(std::string_view path, std::string_view root) {
    if (root == "/") return std::string(path.substr(1));
    return path.size() > root.size() ? std::string(path.substr(root.size() + 1)) : std::string();
}

void make_directories(const std::string& path) {
    std::string partial;
    for (const std::string& part : split(path, '/')) {
        partial += '/' + part;
        ::mkdir(partial.c_str(), 0700); // what lies below the root is the user's own
    }
}

struct DriveMatch {
    int drive = -1;
    std::string rest; // the path below the drive's root, '/' separated
};

// The drive that holds a normalised absolute Linux path: the longest matching root wins.
DriveMatch match_drive_locked(const DriveState& state, const std::string& path) {
    DriveMatch best;
    size_t best_length = 0;
    for (int d = 0; d < drive_count; ++d) {
        for (const std::string* root : {&state.roots[d], &state.real_roots[d]}) {
            if (!path_within(path, *root)) continue;
            if (best.drive < 0 || root->size() > best_length) {
                best.drive = d;
                best_length = root->size();
                best.rest = linux_rest(path, *root);
            }
        }
    }
    return best;
}

void load_locked(DriveState& state) {
    if (state.loaded) return;
    state.loaded = true;
    for (auto& [key, value] : platform_section("Drives")) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])) || value.empty())
            continue;
        int d = std::toupper(static_cast<unsigned char>(key[0])) - 'A';
        bool inside_root = value.front() != '/';
        std::string root = lexically_normal(inside_root ? root_dir() + "/" + value : value);
        // The drives inside the root are the layer's own: they exist from first use.
        if (inside_root) make_directories(root);
        state.roots[d] = root;
        state.real_roots[d] = real_path(root);
    }
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (cwd) {
        DriveMatch match = match_drive_locked(state, lexically_normal(cwd.get()));
        if (match.drive >= 0) {
            state.current_drive = match.drive;
            state.current[match.drive] = split(match.rest, '/');
            return;
        }
    }
    state.current_drive = 'C' - 'A';
    if (state.roots[state.current_drive].empty()) {
        for (int d = 0; d < drive_count; ++d) {
            if (!state.roots[d].empty()) {
                state.current_drive = d;
                break;
            }
        }
    }
}

bool invalid_name_character(unsigned char c, bool allow_wildcards) {
    if (c < 32) return true;
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return true;
    return !allow_wildcards && (c == '*' || c == '?');
}

// True when the Linux path (or, for a name still to be created, its directory) lies inside
// a drive once symbolic links are followed.
bool inside_some_drive(const std::string& path) {
    std::string real = real_path(path);
    if (real.empty()) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) return false; // a link that leads nowhere
        size_t slash = path.rfind('/');
        real = real_path(slash == 0 ? std::string("/") : path.substr(0, slash));
        if (real.empty()) return false;
    }
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    for (int d = 0; d < drive_count; ++d)
        if (path_within(real, state.real_roots[d])) return true;
    return false;
}

struct FoundName {
    std::optional<std::string> name; // as it is named on disk
    bool is_link = true;             // or unknown
    bool is_directory = false;       // known only when it is not a link
};

// The entry of a Linux directory that a DOS name denotes: the exact name with one lstat,
// else a scan of the directory for one equal to it without regard to case (the least in
// byte order when several are, the one a sorted listing meets first), else the entry whose
// short name it is.
void describe_entry(FoundName& found, const struct stat& st) {
    found.is_link = S_ISLNK(st.st_mode);
    found.is_directory = S_ISDIR(st.st_mode);
}

// The entry of exactly this name, if there is one.
FoundName exact_entry(const std::string& linux_dir, std::string_view name) {
    FoundName found;
    struct stat st;
    if (::lstat(join_linux(linux_dir, name).c_str(), &st) == 0) {
        found.name = std::string(name);
        describe_entry(found, st);
    }
    return found;
}

// dir_status, when given, is the directory's status taken a moment ago: a name that the kept
// names of the directory surely lack then costs no look-up on the disk at all.
FoundName find_entry(const std::string& linux_dir, std::string_view name,
                     const struct stat* dir_status = nullptr) {
    const bool may_be_short_name = name.find('~') != std::string_view::npos && is_short_name(name);
    if (dir_status && !may_be_short_name && known_absent(linux_dir, name, *dir_status))
        return FoundName{};
    FoundName found = exact_entry(linux_dir, name);
    if (found.name) return found;
    struct stat st;
    found.name = entry_ignoring_case(linux_dir, name, dir_status);
    if (!found.name && may_be_short_name) {
        std::vector<std::string> listing = directory_listing(linux_dir);
        std::vector<std::string> short_names = short_names_for(listing);
        for (size_t i = 0; i < listing.size() && !found.name; ++i)
            if (!short_names[i].empty() && names_equal_ignoring_case(short_names[i], name))
                found.name = listing[i];
    }
    if (found.name && ::lstat(join_linux(linux_dir, *found.name).c_str(), &st) == 0)
        describe_entry(found, st);
    return found;
}

struct Resolved {
    std::string linux_path;
    std::vector<std::string> names;              // the components as they are named on disk
    std::optional<struct stat> directory_status; // of the last component's directory, if taken
    bool last_is_directory = false; // the last component was found, a directory, not a link
};

// The directories that paths were last resolved in, each by its drive root and components as
// written: a path in the same directory then costs one status of the directory instead of a
// look-up of every component. The directory must still be the one found (device and inode).
struct KnownDirectory {
    std::string linux_path;
    std::vector<std::string> names;
    bool through_link = false;
    dev_t device = 0;
    ino_t inode = 0;
    struct stat status {}; // as found by the look-up that found it again
};

struct KnownDirectories {
    std::mutex mutex;
    std::unordered_map<std::string, KnownDirectory> by_key;
};

KnownDirectories& known_directories() {
    static KnownDirectories* instance = new KnownDirectories; // never destroyed: used at exit
    return *instance;
}

constexpr size_t most_known_directories = 64;

// Empty for a path without a directory part below the root.
std::string directory_key_of(const std::string& root, const DosPath& path) {
    if (path.components.size() < 2) return {};
    std::string key = root;
    for (size_t i = 0; i + 1 < path.components.size(); ++i) {
        key += '\0';
        key += path.components[i];
    }
    return key;
}

// with_names: the caller wants the components' names on disk as well.
std::optional<KnownDirectory> known_directory(const std::string& key, bool with_names) {
    if (key.empty()) return std::nullopt;
    KnownDirectory known;
    {
        KnownDirectories& all = known_directories();
        std::lock_guard lock(all.mutex);
        auto it = all.by_key.find(key);
        if (it == all.by_key.end()) return std::nullopt;
        const KnownDirectory& kept = it->second;
        known.linux_path = kept.linux_path;
        if (with_names) known.names = kept.names;
        known.through_link = kept.through_link;
        known.device = kept.device;
        known.inode = kept.inode;
    }
    struct stat& st = known.status;
    if (::stat(known.linux_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != known.device || st.st_ino != known.inode)
        return std::nullopt;
    return known;
}

void remember_directory(const std::string& key, const std::string& linux_path,
                        const std::vector<std::string>& names, bool through_link) {
    struct stat st;
    if (key.empty() || ::stat(linux_path.c_str(), &st) != 0) return;
    KnownDirectories& all = known_directories();
    std::lock_guard lock(all.mutex);
    if (all.by_key.size() >= most_known_directories) all.by_key.clear();
    all.by_key.insert_or_assign(
        key, KnownDirectory{linux_path, names, through_link, st.st_dev, st.st_ino, {}});
}

// The names on disk are left out unless with_names.
std::optional<Resolved> resolve(const DosPath& path, NameMatch last_name, bool with_names) {
    std::string root;
    bool root_exists = false;
    {
        auto& state = drive_state();
        std::lock_guard lock(state.mutex);
        load_locked(state);
        root = state.roots[path.drive - 'A'];
        root_exists = !state.real_roots[path.drive - 'A'].empty();
    }
    if (root.empty()) {
        SetLastError(ERROR_INVALID_DRIVE);
        return std::nullopt;
    }
    Resolved out{root, {}, {}};
    // Without a link below the root the path cannot lead out of the drive, and the check
    // that follows links can be spared.
    bool through_link = false;
    const std::string directory_key = directory_key_of(root, path);
    size_t first = 0;
    bool exact = true;
    std::optional<KnownDirectory> known = known_directory(directory_key, with_names);
    if (known) {
        out.linux_path = std::move(known->linux_path);
        out.names = std::move(known->names);
        through_link = known->through_link;
        first = path.components.size() - 1;
        out.directory_status = known->status;
    }
    for (size_t i = first; i < path.components.size(); ++i) {
        const std::string& component = path.components[i];
        bool last = i + 1 == path.components.size();
        FoundName found;
        if (last && last_name == NameMatch::exact)
            found = exact_entry(out.linux_path, component);
        else if (!(last && last_name == NameMatch::to_create_exactly))
            found = find_entry(out.linux_path, component, last && known ? &known->status : nullptr);
        if (found.name && found.is_link) through_link = true;
        if (!last) {
            if (!found.name) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            out.linux_path = join_linux(out.linux_path, *found.name);
            struct stat st;
            bool directory = found.is_link
                                 ? ::stat(out.linux_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                                 : found.is_directory;
            if (!directory) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            exact = exact && *found.name == component;
            if (i + 2 == path.components.size()) {
                out.names.push_back(*found.name);
                // Only a directory named as written: an entry named exactly as a component
                // made later would win over one found without regard to case.
                if (exact)
                    remember_directory(directory_key, out.linux_path, out.names, through_link);
                continue;
            }
        } else {
            out.linux_path = join_linux(out.linux_path, found.name ? *found.name : component);
            out.last_is_directory = found.name && !found.is_link && found.is_directory;
        }
        out.names.push_back(found.name ? *found.name : component);
    }
    bool inside = through_link || !root_exists ? inside_some_drive(out.linux_path) : true;
    if (!inside) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return out;
}

// Creates a well-known directory below C: on first use; the caller's last error survives.
std::string ensure_directory(std::string_view dos_path, std::string_view fallback) {
    DWORD saved = GetLastError();
    std::optional<DosPath> parsed = parse_dos_path(dos_path);
    std::optional<Resolved> resolved =
        parsed ? resolve(*parsed, NameMatch::ignoring_case, false) : std::nullopt;
    std::string path = resolved ? resolved->linux_path : root_dir() + std::string(fallback);
    // The look-up has seen it when it is there; one that was removed is made again.
    if (!resolved || !resolved->last_is_directory) ::mkdir(path.c_str(), 0700);
    SetLastError(saved);
    return path;
}

} // namespace

std::string DosPath::text() const {
    std::string out{drive, ':', '\\'};
    for (size_t i = 0; i < components.size(); ++i) {
        if (i) out += '\\';
        out += components[i];
    }
    return out;
}

std::optional<DosPath> parse_dos_path(std::string_view dos_path, bool allow_wildcards) {
    if (dos_path.size() > max_input_length) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    if (dos_path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::string text(dos_path);
    for (char& c : text)
        if (c == '/') c = '\\';
    if (text.starts_with("\\\\")) {
        SetLastError(ERROR_BAD_NETPATH);
        return std::nullopt;
    }

    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    std::string_view rest = text;
    int drive = state.current_drive;
    if (text.size() >= 2 && text[1] == ':') {
        unsigned char letter = static_cast<unsigned char>(text[0]);
        if (letter >= 0x80 || !std::isalpha(letter)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        drive = std::toupper(letter) - 'A';
        rest.remove_prefix(2);
    }
    if (state.roots[drive].empty()) {
        SetLastError(ERROR_INVALID_DRIVE);
        return std::nullopt;
    }

    DosPath out;
    out.drive = char('A' + drive);
    if (!rest.starts_with('\\')) out.components = state.current[drive];
    out.components.reserve(out.components.size() + 8);
    for (size_t start = 0; start < rest.size();) {
        size_t end = std::min(rest.find('\\', start), rest.size());
        std::string_view piece = rest.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!out.components.empty()) out.components.pop_back(); // never above the root
            continue;
        }
        for (char c : piece) {
            if (invalid_name_character(static_cast<unsigned char>(c), allow_wildcards)) {
                SetLastError(ERROR_INVALID_NAME);
                return std::nullopt;
            }
        }
        // Win32 drops trailing dots and blanks of a name ("FILE." is "FILE").
        while (!piece.empty() && (piece.back() == '.' || piece.back() == ' '))
            piece.remove_suffix(1);
        if (piece.empty()) continue;
        if (piece.size() > max_component_length) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return std::nullopt;
        }
        out.components.emplace_back(piece);
    }
    out.trailing_separator = rest.ends_with('\\') && !out.components.empty();
    // The length of text(), counted without making it.
    size_t length = 3 + (out.components.empty() ? 0 : out.components.size() - 1);
    for (const std::string& component : out.components) length += component.size();
    if (length >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> full_dos_path(std::string_view dos_path) {
    std::optional<DosPath> parsed = parse_dos_path(dos_path);
    if (!parsed) return std::nullopt;
    return parsed->text();
}

std::optional<std::string> linux_path_from_dos(const DosPath& path, NameMatch last_name) {
    std::optional<Resolved> resolved = resolve(path, last_name, false);
    if (!resolved) return std::nullopt;
    return std::move(resolved->linux_path);
}

std::optional<std::string> linux_path_from_dos(std::string_view dos_path, NameMatch last_name) {
    std::optional<DosPath> parsed = parse_dos_path(dos_path);
    if (!parsed) return std::nullopt;
    return linux_path_from_dos(*parsed, last_name);
}

std::optional<ResolvedDosPath> resolve_dos_path(const DosPath& path, NameMatch last_name) {
    std::optional<Resolved> resolved = resolve(path, last_name, false);
    if (!resolved) return std::nullopt;
    return ResolvedDosPath{std::move(resolved->linux_path), resolved->directory_status};
}

int open_named_exactly(const DosPath& path, int flags, std::string& linux_path) {
    // Without openat2 (an older kernel, or a filter that refuses it) every open takes the
    // look-up, as it did before.
    static std::atomic<bool> unavailable{false};
    if (path.components.empty() || (flags & O_CREAT) || unavailable.load(std::memory_order_relaxed))
        return -1;
    // The root with its links resolved, and no link below it: the file lies inside the drive.
    std::string real, named;
    {
        auto& state = drive_state();
        std::lock_guard lock(state.mutex);
        load_locked(state);
        const std::string& root = state.roots[path.drive - 'A'];
        const std::string& real_root = state.real_roots[path.drive - 'A'];
        if (root.empty() || real_root.empty()) return -1;
        size_t rest_length = 0;
        for (const std::string& component : path.components) rest_length += component.size() + 1;
        for (auto [out, base] : {std::pair{&real, &real_root}, std::pair{&named, &root}}) {
            out->reserve(base->size() + rest_length);
            if (*base != "/") *out = *base;
            for (const std::string& component : path.components) {
                *out += '/';
                *out += component;
            }
        }
    }
    open_how how{};
    how.flags = std::uint64_t(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, AT_FDCWD, real.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOSYS || errno == EPERM) unavailable.store(true, std::memory_order_relaxed);
        return -1;
    }
    linux_path = std::move(named);
    return int(fd);
}

std::optional<std::string> existing_name_in(const std::string& linux_dir, std::string_view name) {
    return find_entry(linux_dir, name).name;
}

std::string dos_path_from_linux(std::string_view linux_path) {
    std::string path(linux_path);
    if (!path.starts_with('/')) {
        std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        path = join_linux(cwd ? cwd.get() : "/", path);
    }
    path = lexically_normal(path);
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    DriveMatch match = match_drive_locked(state, path);
    if (match.drive < 0) {
        std::string real = real_path(path);
        if (!real.empty()) match = match_drive_locked(state, real);
    }
    if (match.drive < 0) return {};
    std::string out{char('A' + match.drive), ':', '\\'};
    for (char c : match.rest) out += c == '/' ? '\\' : c;
    return out;
}

std::string windows_directory() {
    return "C:\\WINDOWS";
}
std::string windows_directory_linux() {
    return ensure_directory(windows_directory(), "/c/WINDOWS");
}

std::string system_directory() {
    return "C:\\WINDOWS\\SYSTEM";
}
std::string system_directory_linux() {
    windows_directory_linux();
    return ensure_directory(system_directory(), "/c/WINDOWS/SYSTEM");
}

std::string temp_directory() {
    return "C:\\TEMP";
}
std::string temp_directory_linux() {
    return ensure_directory(temp_directory(), "/c/TEMP");
}

namespace {

// The drive's root as the table names it, or with its links resolved.
std::optional<std::string> root_of_drive(char letter, bool resolved) {
    unsigned char c = static_cast<unsigned char>(letter);
    if (c >= 0x80 || !std::isalpha(c)) return std::nullopt;
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    size_t drive = size_t(std::toupper(c) - 'A');
    const std::string& root = resolved ? state.real_roots[drive] : state.roots[drive];
    if (root.empty()) return std::nullopt;
    return root;
}

} // namespace

std::optional<std::string> drive_root(char letter) {
    return root_of_drive(letter, false);
}

std::optional<std::string> drive_real_root(char letter) {
    return root_of_drive(letter, true);
}

DWORD mapped_drives() {
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    DWORD mask = 0;
    for (int d = 0; d < drive_count; ++d)
        if (!state.roots[d].empty()) mask |= DWORD(1) << d;
    return mask;
}

bool is_drive_root(const std::string& linux_path) {
    std::string path = lexically_normal(linux_path);
    std::string real = real_path(path);
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    for (int d = 0; d < drive_count; ++d) {
        if (state.roots[d].empty()) continue;
        if (path == state.roots[d] || (!real.empty() && real == state.real_roots[d])) return true;
    }
    return false;
}

std::string current_directory() {
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    load_locked(state);
    DosPath path;
    path.drive = char('A' + state.current_drive);
    path.components = state.current[state.current_drive];
    return path.text();
}

bool set_current_directory(std::string_view dos_path) {
    std::optional<DosPath> parsed = parse_dos_path(dos_path);
    if (!parsed) return false;
    std::optional<Resolved> resolved = resolve(*parsed, NameMatch::ignoring_case, true);
    if (!resolved) return false;
    struct stat st;
    if (::stat(resolved->linux_path.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    {
        auto& state = drive_state();
        std::lock_guard lock(state.mutex);
        int drive = parsed->drive - 'A';
        state.current_drive = drive;
        state.current[drive] = std::move(resolved->names);
    }
    // Programs started from here inherit the directory, as they would under Win32.
    if (::chdir(resolved->linux_path.c_str()) != 0) { /* the DOS view stays authoritative */
    }
    return true;
}

void reset_drive_state() {
    reload_platform_settings();
    auto& state = drive_state();
    std::lock_guard lock(state.mutex);
    state.loaded = false;
    state.roots = {};
    state.real_roots = {};
    state.current = {};
    state.current_drive = 'C' - 'A';
}

} // namespace kvt
