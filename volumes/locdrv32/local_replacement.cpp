// Replacing writes of the local driver: the temporary file beside the old one (or beside the
// name a new file will have), and its move into that place when the write is complete.
#include "local_replacement.h"

#include <array>
#include <map>

namespace locdrv32 {
namespace {

struct Replacement {
    std::string target;       // absolute DOS path of the file being replaced
    std::string temporary;    // absolute DOS path of the file being written
    bool replaces_old = true; // false: a new file, which takes a free name only
    bool complete = true;
};

std::map<const LOCAL_FILE_RECORD*, Replacement>& replacements() {
    static std::map<const LOCAL_FILE_RECORD*, Replacement> open_replacements;
    return open_replacements;
}

bool names_link(const std::string& name) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string absolute(const std::string& name) {
    std::array<char, MAX_PATH * 2> full{};
    DWORD length = GetFullPathNameA(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    return length == 0 || length >= full.size() ? name : std::string(full.data(), length);
}

// A hidden name in the same directory (listings pass it over), short enough for the system
// whatever the name's length, and unlike any other process's.
std::string temporary_name(const std::string& name, unsigned attempt) {
    const size_t cut = name.find_last_of("\\/:");
    const std::string directory = cut == std::string::npos ? "" : name.substr(0, cut + 1);
    const std::string base = name.substr(directory.size()).substr(0, 200);
    return directory + ".~" + base + "." + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(attempt);
}

HANDLE create_temporary_beside(const std::string& name, DWORD access, std::string& temporary) {
    static unsigned next_attempt = 0;
    DWORD error = ERROR_FILE_EXISTS;
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = temporary_name(name, next_attempt++);
        HANDLE handle = CreateFileA(candidate.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporary = absolute(candidate);
            return handle;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE create_beside(const std::string& name, DWORD access, bool replace, bool new_beside,
                     std::string& temporary, bool& replaces_old) {
    temporary.clear();
    replaces_old = false;
    auto create_directly = [&] {
        return CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    if (!new_beside) {
        // A new name is created directly, in one step; only an existing file is looked at.
        HANDLE handle = create_directly();
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE || !replace ||
            (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS))
            return handle;
    } else {
        // A free name the system takes is written beside; what else is not there is opened as
        // it is, so that it fails as it always has.
        const bool exists = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool free = !exists && GetLastError() == ERROR_FILE_NOT_FOUND && !names_link(name);
        if (free) return create_temporary_beside(name, access, temporary);
        if (!replace || !(exists || names_link(name))) return create_directly();
    }
    // The old file refuses what rewriting it in place would have refused (read-only, shared
    // without writing, a directory): the same refusal, before anything is written.
    if (!names_link(name)) {
        HANDLE check = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (check == INVALID_HANDLE_VALUE) return check;
        CloseHandle(check);
    }
    replaces_old = true;
    return create_temporary_beside(name, access, temporary);
}

void remember_replacement(const LOCAL_FILE_RECORD* file, const std::string& name,
                          std::string temporary, bool replaces_old) {
    replacements()[file] = Replacement{absolute(name), std::move(temporary), replaces_old};
}

bool replaces(const LOCAL_FILE_RECORD* file) {
    return replacements().contains(file);
}

void set_copy_result(const LOCAL_FILE_RECORD* file, int result) {
    auto found = replacements().find(file);
    if (found != replacements().end()) found->second.complete = result >= 0;
}

int finish_replacement(const LOCAL_FILE_RECORD* file) {
    auto found = replacements().find(file);
    if (found == replacements().end()) return 0;
    Replacement replacement = std::move(found->second);
    replacements().erase(found);
    if (replacement.complete) {
        const char* target = replacement.target.c_str();
        const char* temporary = replacement.temporary.c_str();
        if (replacement.replaces_old) {
            if (ReplaceFileA(target, temporary, nullptr, 0, nullptr, nullptr)) return 0;
        } else {
            SetLastError(ERROR_FILE_NOT_FOUND);
        }
        // An old file removed while the copy ran leaves its name free for the new one; a name
        // another took while a new file was written is not taken from it.
        if (GetLastError() == ERROR_FILE_NOT_FOUND && MoveFileA(temporary, target)) return 0;
    }
    const bool taken = replacement.complete && GetLastError() == ERROR_ALREADY_EXISTS;
    DeleteFileA(replacement.temporary.c_str());
    if (taken) return FSERR_EXIST;
    return replacement.complete ? FSERR_IO : 0;
}

} // namespace locdrv32
