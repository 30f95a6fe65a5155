// Locating the settings files: the existence test, the local-path resolution with its refusal of
// the "$SERVER" and "$USER" macros, and GetLocalPathKVT / GetGlobalPathKVT.
#include "kvtut32.h"
#include "library_state.h"
#include "path_entry.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <array>
#include <cstring>
#include <string_view>

namespace kvtut32 {
namespace {

// Copies a path into the caller's buffer when it fits with its terminator; its length, or 0.
int copy_path_out(std::string_view path, char* out, int size) {
    if (!out || size <= 0 || path.size() >= size_t(size)) return 0;
    std::memcpy(out, path.data(), path.size());
    out[path.size()] = '\0';
    return int(path.size());
}

// The KVT_INI branch: refuses the macros, else fixes the path once for the process.
void resolve_kvt_ini_path(LibraryState& state) {
    std::string_view value(state.kvt_ini.data());
    size_t server = value.find("$SERVER");
    if (server != std::string_view::npos && server != 0) return; // stays unresolved
    if (server == 0 || value.find("$USER") != std::string_view::npos) {
        state.local_path_state = LocalPathState::refused;
        return;
    }
    std::string path(value);
    if (!ends_with_path_separator(path)) path += '\\';
    path += local_file_name;
    // A directory too long for the path buffer gives no usable local file rather than a cut path.
    if (path.size() >= state.resolved_local_path.size()) {
        state.local_path_state = LocalPathState::refused;
        return;
    }
    std::memcpy(state.resolved_local_path.data(), path.c_str(), path.size() + 1);
    state.local_path_state = LocalPathState::resolved;
}

} // namespace

std::string windows_directory_file(const char* name) {
    std::array<char, MAX_PATH> directory{};
    UINT length = GetWindowsDirectory(directory.data(), directory.size());
    if (length == 0 || length >= directory.size()) return {};
    std::string path(directory.data(), length);
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + name;
}

// Settings are read at every look-up, so existence is a look at the file's attributes: no open,
// hence no share-mode claim, and another process's reading, writing or exclusive open of the
// file never makes it look missing.
bool settings_file_exists(const std::string& dos_path) {
    if (dos_path.empty()) return false;
    DWORD attributes = GetFileAttributes(dos_path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int resolve_local_path(char* out, int size) {
    LibraryState& state = library_state();
    if (!state.has_kvt_ini) {
        std::string path = windows_directory_file(local_file_name);
        if (!settings_file_exists(path)) {
            if (out && size > 0) out[0] = '\0';
            return 0;
        }
        return copy_path_out(path, out, size);
    }
    if (state.local_path_state == LocalPathState::unresolved) resolve_kvt_ini_path(state);
    if (state.local_path_state != LocalPathState::resolved) return 0;
    return copy_path_out(state.resolved_local_path.data(), out, size);
}

std::optional<std::string> local_file_path() {
    std::array<char, MAX_PATH> path{};
    if (resolve_local_path(path.data(), path.size()) == 0) return std::nullopt;
    return std::string(path.data());
}

std::optional<std::string> local_file_to_read() {
    if (library_state().has_kvt_ini) return local_file_path();
    std::string path = windows_directory_file(local_file_name);
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string> global_file_path() {
    if (!library_state().global_file_present) return std::nullopt;
    std::string path = windows_directory_file(global_file_name);
    if (!settings_file_exists(path)) return std::nullopt;
    return path;
}

} // namespace kvtut32

extern "C" int WINAPI GetLocalPathKVT(LPSTR lpOut, int nSize) {
    return kvtut32::resolve_local_path(lpOut, nSize);
}

// Callers rely on this giving the local file's path, whatever its name suggests.
extern "C" int WINAPI GetGlobalPathKVT(LPSTR lpOut, int nSize) {
    return kvtut32::resolve_local_path(lpOut, nSize);
}
