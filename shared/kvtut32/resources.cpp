// Language resource libraries and help files: a bare name is looked for in the directories of
// Paths/LANG_CFG, and whatever cannot be had leaves the caller with its own module's resources.
#include "kvtut32.h"

#include "win/kernel.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <optional>

namespace {

constexpr const char* language_key = "LANG_CFG";
// A language library's full path stays below this length.
constexpr size_t library_path_limit = 256;

bool has_path(std::string_view name) {
    return name.find_first_of("\\:") != std::string_view::npos;
}

// The LANG_CFG directory that holds the file, as "directory\name"; nothing when none does.
std::optional<std::string> in_language_directory(LPCSTR name) {
    std::array<char, 256> directory{};
    if (GetFileLocationKVT(name, language_key, directory.data(), int(directory.size())) <= 0)
        return std::nullopt;
    std::string path = directory.data();
    if (!path.ends_with('\\')) path += '\\';
    return path + name;
}

bool file_found(LPCSTR name) {
    OFSTRUCT open_info{};
    return OpenFile(name, &open_info, OF_EXIST) != HFILE_ERROR;
}

// Language libraries carry resources only: they are mapped as data, so that none of their code
// is asked to run.
HMODULE load_data_library(const std::string& name) {
    return LoadLibraryEx(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

} // namespace

extern "C" HMODULE WINAPI GetResourcesKVT(LPCSTR lpLibFileName, HMODULE hFallback) {
    if (!lpLibFileName || !*lpLibFileName) return hFallback;
    HMODULE loaded = nullptr;
    if (has_path(lpLibFileName)) {
        // Only that file: a module of the same name loaded from elsewhere would not do.
        if (!file_found(lpLibFileName)) return hFallback;
        loaded = load_data_library(lpLibFileName);
    } else if (auto path = in_language_directory(lpLibFileName)) {
        if (path->size() >= library_path_limit) return hFallback;
        loaded = load_data_library(*path);
    } else {
        // A library is found where LoadLibrary looks (the suite's directories) as well as along
        // the file search path: the load itself is the search.
        loaded = load_data_library(lpLibFileName);
    }
    return loaded ? loaded : hFallback;
}

extern "C" void WINAPI FreeResourcesKVT(HMODULE hFallback, HMODULE hModule) {
    if (hModule && hModule != hFallback) FreeLibrary(hModule);
}

extern "C" int WINAPI GetHelpPathKVT(LPCSTR lpHelpFile, LPSTR lpOut, int nSize) {
    if (!lpHelpFile || !*lpHelpFile || !lpOut || nSize <= 0) return 0;
    std::string found;
    if (auto path = has_path(lpHelpFile) ? std::nullopt : in_language_directory(lpHelpFile))
        found = *path;
    else if (file_found(lpHelpFile))
        found = lpHelpFile;
    else
        return 0;
    if (found.size() > size_t(nSize - 1)) return 0;
    std::memcpy(lpOut, found.c_str(), found.size() + 1);
    return 1;
}
