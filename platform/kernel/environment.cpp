// Environment variables with Win32's rules: names compare without regard to case (an
// exact match wins), a null value deletes, and sizes count as Win32 counts them.
#include "win/kernel/errors.h"
#include "win/kernel/process.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>

// Serves the Win32 environment calls from the process's own environ, so getenv elsewhere in the
// process sees the same variables. Reads and writes first ask stored_name for the spelling
// actually stored, then give the C library that exact key. One mutex covers each walk of environ
// and each setenv or unsetenv, since a change may move the array under a reader. Values are copied
// into a std::string before the lock is released.
extern char** environ;

namespace {

// The mutex is never destroyed, so calls made by static destructors at exit still find it usable.
// It is not recursive: the lookup helpers expect it held and must not take it.
std::mutex& environment_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The name under which a variable is stored (exact match first), environment lock held.
std::optional<std::string> stored_name(std::string_view name) {
    // Keeps only the first match that differs in case while the walk goes on, as an exact one may
    // follow: with Path before PATH, "PATH" finds PATH but "path" finds Path.
    std::optional<std::string> folded;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view e(*entry);
        size_t eq = e.find('=', 1); // Win32's hidden "=C:" names start with '='
        if (eq == std::string_view::npos) continue;
        std::string_view key = e.substr(0, eq);
        if (key == name) return std::string(key);
        if (!folded && key.size() == name.size() &&
            ::strncasecmp(key.data(), name.data(), key.size()) == 0)
            folded = std::string(key);
    }
    return folded;
}

std::optional<std::string> lookup(std::string_view name) {
    auto key = stored_name(name);
    if (!key) return std::nullopt;
    const char* value = std::getenv(key->c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool valid_name(LPCSTR name) {
    return name && *name && std::strchr(name + 1, '=') == nullptr;
}

// Copies value into a buffer of size characters: its length when it fits, else the size it
// needs with the terminator.
DWORD copy_out(const std::string& value, LPSTR buffer, DWORD size) {
    // For "abc" a buffer of 4 is filled and 3 returned; a buffer of 3 is left untouched and 4
    // returned. A result below size therefore means success.
    if (!buffer || value.size() + 1 > size) return DWORD(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return DWORD(value.size());
}

} // namespace

extern "C" {

KVT_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!valid_name(name)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::optional<std::string> value;
    {
        std::lock_guard lock(environment_mutex());
        value = lookup(name);
    }
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Zero also answers a missing variable, so the last error is cleared to tell a set but empty
    // one apart.
    if (value->empty()) {
        if (buffer && size > 0) *buffer = '\0';
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    return copy_out(*value, buffer, size);
}

KVT_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!valid_name(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(environment_mutex());
    // Setting PATH while Path is stored changes Path instead of adding a second variable.
    std::string key = stored_name(name).value_or(name);
    int result = value ? ::setenv(key.c_str(), value, 1) : ::unsetenv(key.c_str());
    if (result != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

KVT_API LPSTR WINAPI GetEnvironmentStrings(void) {
    std::string block;
    {
        std::lock_guard lock(environment_mutex());
        for (char** entry = environ; entry && *entry; ++entry) {
            block += *entry;
            block += '\0';
        }
    }
    // An empty environment still yields two terminators; otherwise the block reads "A=1\0B=2\0\0".
    if (block.empty()) block += '\0';
    block += '\0';
    auto* copy = static_cast<char*>(std::malloc(block.size()));
    if (!copy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(copy, block.data(), block.size());
    return copy;
}

KVT_API BOOL WINAPI FreeEnvironmentStringsA(LPSTR block) {
    std::free(block);
    return TRUE;
}

KVT_API DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR target, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    {
        std::lock_guard lock(environment_mutex());
        for (const char* p = source; *p;) {
            const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
            if (!close) {
                out += *p++;
                continue;
            }
            std::string name(p + 1, close);
            auto value = name.empty() ? std::nullopt : lookup(name);
            if (value) {
                out += *value;
                p = close + 1;
            } else {
                // An unknown name stays as written; its closing '%' may open the next name.
                out.append(p, close);
                // With foo unknown, "%foo%PATH%" keeps "%foo" and then expands "%PATH%".
                p = close;
            }
        }
    }
    DWORD needed = DWORD(out.size() + 1);
    if (target && size >= needed) std::memcpy(target, out.c_str(), needed);
    return needed;
}
}
