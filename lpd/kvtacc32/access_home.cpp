// Where the access file lives: the process-wide access context (the settings key that names
// the file, and the file name used when that key is empty), and the exports that read and set
// the file's path.
#include "access_home.h"
#include "access_file.h"
#include "kvtacc32.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <array>
#include <cstring>

namespace kvtacc32 {
namespace {

// Resolves the path of the access file from a setting, falling back to a default that it then
// records. SetAccessContext should run first, since the lookup uses the key and file name it
// stores for the whole process. GetAccessFileHome reads the setting and may call
// SetAccessFileHome, which writes it and creates a fresh file where there is none;
// access_file_path wraps that for the other exports.
constexpr const char* access_section = "KVTAccess";

struct AccessContext {
    std::string key;
    std::string default_file_name;
};

AccessContext& context() {
    static AccessContext the_context;
    return the_context;
}

bool file_exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

std::string access_file_path() {
    std::array<char, MAX_PATH> path{};
    GetAccessFileHome(path.data(), int(path.size()));
    return path.data();
}

} // namespace kvtacc32

using namespace kvtacc32;

extern "C" int WINAPI AccWep(int) {
    return 1;
}

extern "C" int WINAPI SetAccessContext(LPCSTR lpContextKey, LPCSTR lpDefaultFileName) {
    if (!lpContextKey || !lpDefaultFileName) return 0;
    // At most 127 characters of each text are kept; longer ones are cut without an error.
    context().key.assign(lpContextKey, strnlen(lpContextKey, 127));
    context().default_file_name.assign(lpDefaultFileName, strnlen(lpDefaultFileName, 127));
    return 1;
}

extern "C" int WINAPI GetAccessFileHome(LPSTR lpBuffer, int nSize) {
    if (!lpBuffer || nSize <= 0) return 0;
    std::array<char, MAX_PATH> value{};
    GetProfileStringKVT(access_section, context().key.c_str(), "", value.data(), int(value.size()),
                        0, 0);
    std::string path = value.data();
    bool used_default = path.empty();
    if (used_default) {
        std::array<char, MAX_PATH> directory{};
        if (GetFirstWriteablePathKVT("KVT_CFG", directory.data(), int(directory.size())) > 0) {
            path = directory.data();
            // The separator is added only when needed: "C:\CFG" and "C:\CFG\" both lead to
            // "C:\CFG\" plus the file name.
            if (path.back() != '\\') path += '\\';
        } else {
            path = "\\";
        }
        path += context().default_file_name;
    }
    // Asking for the path can therefore change the settings and create the file, even when the
    // setting names a file that has gone.
    if (used_default || !file_exists(path)) SetAccessFileHome(path.c_str());
    size_t length = std::min(path.size(), size_t(nSize - 1));
    std::memcpy(lpBuffer, path.data(), length);
    lpBuffer[length] = '\0';
    return int(length);
}

extern "C" int WINAPI SetAccessFileHome(LPCSTR lpPath) {
    if (!lpPath) return 0;
    int written = WriteProfileStringKVT(access_section, context().key.c_str(), lpPath);
    // The file is created only after the setting was written, and an existing file keeps its
    // contents.
    if (written > 0 && !file_exists(lpPath)) save_file(lpPath, AccessFile::fresh_bytes());
    return written;
}
