// The directory lists of the Paths section: reading them, finding the directory that holds a
// file, opening a profile or script found that way, and adding or removing entries.
#include "kvtut32.h"
#include "path_entry.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The editing functions keep a list in a 2048-byte buffer.
constexpr size_t edited_list_limit = 2047;

// The list of a key, for editing: nothing when there is no usable local file, the key is absent
// or empty, or the list is longer than the editing buffer (a cut list is never written back).
std::optional<std::string> list_for_editing(const std::string& local, LPCSTR key) {
    std::vector<char> list(edited_list_limit + 2, '\0');
    DWORD length = GetPrivateProfileString(kvtut32::paths_section, key, "", list.data(),
                                           DWORD(list.size()), local.c_str());
    if (length == 0 || length > edited_list_limit) return std::nullopt;
    return std::string(list.data(), length);
}

bool same_entry(const std::string& a, LPCSTR b) {
    return LstrncmpiKVT(a.c_str(), b, INT_MAX) == 0;
}

int write_list(const std::string& local, LPCSTR key, const std::string& list) {
    return WritePrivateProfileString(kvtut32::paths_section, key, list.c_str(), local.c_str()) ? 1
                                                                                               : 0;
}

HFILE open_found_file(LPCSTR lpFileName, LPCSTR key, WORD wStyle) {
    std::array<char, 256> directory{};
    int found = GetFileLocationKVT(lpFileName, key, directory.data(), directory.size());
    if (found < 0) return HFILE(found);
    std::string path(directory.data());
    if (!kvtut32::ends_with_path_separator(path)) path += '\\';
    path += lpFileName;
    OFSTRUCT open_info{};
    return OpenFile(path.c_str(), &open_info, wStyle);
}

} // namespace

namespace kvtut32 {

std::vector<std::string> lookup_path_entries(const char* key) {
    constexpr size_t lookup_limit = 255;
    // One character past the limit tells whether the limit fell between two entries.
    std::array<char, lookup_limit + 2> list{};
    size_t length = size_t(GetAllPathsKVT(key, list.data(), int(list.size())));
    std::string_view seen(list.data(), length);
    if (length > lookup_limit) {
        bool cut_between_entries = seen[lookup_limit] == ';';
        seen = seen.substr(0, lookup_limit);
        if (!cut_between_entries) {
            size_t last_separator = seen.rfind(';');
            seen = last_separator == std::string_view::npos ? std::string_view{}
                                                            : seen.substr(0, last_separator);
        }
    }
    return split_path_list(seen);
}

} // namespace kvtut32

extern "C" int WINAPI GetAllPathsKVT(LPCSTR lpKey, LPSTR lpOut, int nSize) {
    if (!lpOut || nSize <= 0) return 0;
    lpOut[0] = '\0';
    auto local = kvtut32::local_file_path();
    if (!local || !lpKey) return 0;
    GetPrivateProfileString(kvtut32::paths_section, lpKey, "", lpOut, DWORD(nSize), local->c_str());
    return int(std::strlen(lpOut));
}

extern "C" int WINAPI GetKeyStringKVT(LPCSTR lpKey, LPSTR lpOut, int nSize) {
    return GetAllPathsKVT(lpKey, lpOut, nSize);
}

// The file is looked for in each directory in turn; the first directory too long for the caller's
// buffer ends the search, even when a later one would fit.
extern "C" int WINAPI GetFileLocationKVT(LPCSTR lpFileName, LPCSTR lpKey, LPSTR lpOut, int nSize) {
    if (!lpFileName || !lpOut || nSize <= 0) return -1;
    auto entries = kvtut32::lookup_path_entries(lpKey);
    if (entries.empty()) return -1;
    size_t name_length = std::strlen(lpFileName);
    for (const std::string& entry : entries) {
        auto directory = kvtut32::convert_path_entry(entry);
        if (!directory) continue;
        if (directory->size() + 1 + name_length > size_t(nSize - 1)) return -1;
        std::string candidate = *directory + '\\' + lpFileName;
        std::memcpy(lpOut, candidate.c_str(), candidate.size() + 1);
        OFSTRUCT open_info{};
        if (OpenFile(lpOut, &open_info, OF_EXIST) != HFILE_ERROR) {
            std::memcpy(lpOut, directory->c_str(), directory->size() + 1);
            return int(directory->size());
        }
    }
    std::memset(lpOut, 0, size_t(nSize - 1));
    return -1;
}

extern "C" HFILE WINAPI OpenProfileKVT(LPCSTR lpFileName, WORD wStyle) {
    return open_found_file(lpFileName, "PROFILE", wStyle);
}

extern "C" HFILE WINAPI OpenScriptKVT(LPCSTR lpFileName, WORD wStyle) {
    return open_found_file(lpFileName, "SCRIPTS", wStyle);
}

// Only extends an existing list. A directory holding ";" would add several entries at once and
// is refused, as is a list that would outgrow the editing buffer.
extern "C" int WINAPI AddPathToINIKVT(LPCSTR lpKey, LPCSTR lpDirectory) {
    if (!lpKey || !lpDirectory || !*lpDirectory || std::strchr(lpDirectory, ';')) return 0;
    auto local = kvtut32::local_file_path();
    if (!local) return 0;
    auto list = list_for_editing(*local, lpKey);
    if (!list) return 0;
    std::string search = *list;
    if (SearchForItemInBufferKVT(search.data(), lpDirectory, ";")) return 0;
    std::string extended = *list + ';' + lpDirectory;
    if (extended.size() > edited_list_limit) return 0;
    return write_list(*local, lpKey, extended);
}

// The rewritten list puts ";" before every entry it keeps, so it begins with one.
extern "C" int WINAPI RemovePathFromINIKVT(LPCSTR lpKey, LPCSTR lpDirectory) {
    if (!lpKey || !lpDirectory) return 0;
    auto local = kvtut32::local_file_path();
    if (!local) return 0;
    auto list = list_for_editing(*local, lpKey);
    if (!list) return 0;
    std::string kept;
    bool dropped = false;
    for (const std::string& entry : kvtut32::split_path_list(*list)) {
        if (same_entry(entry, lpDirectory))
            dropped = true;
        else
            kept += ';' + entry;
    }
    return dropped ? write_list(*local, lpKey, kept) : 0;
}

// Splits the buffer in place, as the tokenizer does; callers pass a copy they can lose.
extern "C" int WINAPI SearchForItemInBufferKVT(LPSTR lpBuffer, LPCSTR lpItem, LPCSTR lpDelimiters) {
    if (!lpBuffer || !lpItem) return 0;
    char* cursor = lpBuffer;
    while (char* element = LstrtokKVT(&cursor, lpDelimiters))
        if (LstrncmpiKVT(element, lpItem, INT_MAX) == 0) return 1;
    return 0;
}
