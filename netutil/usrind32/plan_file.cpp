// Finding, reading and writing PLAN.TXT through the settings' configuration directories.
#include "plan_file.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>

namespace fingerd {

PlanLocation locate_plan() {
    PlanLocation location;
    std::array<char, MAX_PATH> directory{};
    if (GetFileLocationKVT("PLAN.TXT", "KVT_CFG", directory.data(), int(directory.size())) > 0)
        location.found_path = std::string(directory.data()) + "\\PLAN.TXT";
    std::array<char, 256> list{};
    GetKeyStringKVT("KVT_CFG", list.data(), int(list.size()));
    location.no_config_list = list[0] == '\0';
    directory.fill('\0');
    if (GetFirstWriteablePathKVT("KVT_CFG", directory.data(), int(directory.size())) > 0 &&
        directory[0]) {
        std::string path = directory.data();
        if (path.back() != '\\') path += '\\';
        location.save_path = path + "PLAN.TXT";
    }
    return location;
}

std::optional<std::string> read_plan(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text(plan_file_limit, '\0');
    DWORD got = 0;
    const BOOL ok = ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    // A longer file is cut at the limit; the text ends there (and at a NUL inside it).
    text.resize(got);
    text = text.substr(0, text.find('\0'));
    return text;
}

bool write_plan(const std::string& path, const std::string& text) {
    // The text goes to a temporary file beside the plan, renamed over it once written whole: a
    // kill or a full disk during the save leaves the old plan as it was.
    const size_t slash = path.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    std::array<char, MAX_PATH> temporary{};
    if (!GetTempFileNameA(directory.c_str(), "PLN", 0, temporary.data())) return false;
    HANDLE file = CreateFileA(temporary.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(temporary.data());
        return false;
    }
    const DWORD size = DWORD(std::min(text.size(), plan_file_limit));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size &&
                    FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || !MoveFileExA(temporary.data(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.data());
        return false;
    }
    return true;
}

} // namespace fingerd
