// Replacing writes of the local driver: the temporary file beside the old one, and its move
// into the old one's place when the write is complete.
#include "local_replacement.h"

#include <array>
#include <map>

namespace locdrv32 {
namespace {

struct Replacement {
    std::string target;    // absolute DOS path of the file being replaced
    std::string temporary; // absolute DOS path of the file being written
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

} // namespace

HANDLE create_replacing(const std::string& name, DWORD access, std::string& temporary) {
    temporary.clear();
    HANDLE handle = CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE ||
        (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS))
        return handle;
    // The old file refuses what rewriting it in place would have refused (read-only, shared
    // without writing, a directory): the same refusal, before anything is written.
    if (!names_link(name)) {
        HANDLE check = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (check == INVALID_HANDLE_VALUE) return check;
        CloseHandle(check);
    }
    static unsigned next_attempt = 0;
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = temporary_name(name, next_attempt++);
        handle = CreateFileA(candidate.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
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

void remember_replacement(const LOCAL_FILE_RECORD* file, const std::string& name,
                          std::string temporary) {
    replacements()[file] = Replacement{absolute(name), std::move(temporary)};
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
        if (ReplaceFileA(target, temporary, nullptr, 0, nullptr, nullptr)) return 0;
        // An old file removed while the copy ran leaves its name free for the new one.
        if (GetLastError() == ERROR_FILE_NOT_FOUND && MoveFileA(temporary, target)) return 0;
    }
    DeleteFileA(replacement.temporary.c_str());
    return replacement.complete ? FSERR_IO : 0;
}

} // namespace locdrv32
