// IsLongDirectoryName: whether any directory component of a path is longer than the 8.3 form
// (a name of more than 8 characters or an extension of more than 3 after its last dot).
#include "kvtlib.h"

#include <string_view>

namespace {

constexpr int longest_name = 8;
constexpr int longest_extension = 3;

// What is left after the part that names no directory: a drive ("C:"), or the two
// backslashes and server of a UNC path. A path with no backslash keeps what follows its drive.
std::string_view directory_part(std::string_view path) {
    if (path.starts_with("\\\\")) {
        size_t share = path.find('\\', 2);
        return share == std::string_view::npos ? std::string_view{} : path.substr(share);
    }
    if (path.starts_with('\\')) return path;
    size_t first = path.find('\\');
    if (first != std::string_view::npos) return path.substr(first);
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

} // namespace

extern "C" KVTLIB_API int WINAPI IsLongDirectoryName(LPCSTR path) {
    if (!path) return 0;
    std::string_view rest = directory_part(path);
    int name = 0, extension = 0;
    bool in_extension = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '\\') {
            name = extension = 0;
            in_extension = false;
            continue;
        }
        if (c == '.') {
            in_extension = true;
            extension = 0;
            continue;
        }
        int width = 1;
        if (IsDBCSLeadByte(BYTE(c)) && i + 1 < rest.size()) {
            width = 2;
            ++i;
        }
        (in_extension ? extension : name) += width;
        if (name > longest_name || extension > longest_extension) return 1;
    }
    return 0;
}
