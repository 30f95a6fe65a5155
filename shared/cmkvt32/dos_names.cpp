// DOS 8.3 names: deriving one from a long name (with a counter for names that have nothing
// left to keep), testing a name for DOS validity, and small path pieces.
#include "cmkvt32.h"
#include "module_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int name_too_long = -63; // FSERR_NAMETOOLONG
// Eight for the base, one for the dot, three for the extension and one for the terminator.
constexpr int smallest_name_buffer = 13;
constexpr size_t base_limit = 8;
constexpr size_t extension_limit = 3;
// Five kept characters and three digits fill the eight of a base.
constexpr size_t numbered_base_limit = 5;
constexpr std::uint16_t last_name_number = 999;

// Characters a DOS name cannot hold; a derived name also loses its backslashes.
constexpr std::string_view invalid_in_name = " \"*+,/:;<=>?[]|";

// Kept in lower case because the validity test lowers the name before comparing.
constexpr std::array<std::string_view, 9> reserved_devices = {"nul",  "prn",  "aux",  "con", "com1",
                                                              "com2", "lpt1", "lpt2", "lpt3"};

bool invalid_when_deriving(char c) {
    return c == '\\' || invalid_in_name.find(c) != std::string_view::npos;
}

// Puts a finished name into the caller's buffer, which holds at least 13 bytes.
int put_name(const std::string& name, LPSTR out, int size) {
    // A size below 1 would wrap here, so the exported functions check the size first. The result
    // counts the characters without the terminator.
    size_t length = std::min(name.size(), size_t(size - 1));
    std::memcpy(out, name.data(), length);
    out[length] = 0;
    return int(length);
}

// Each call uses up one number from the module's shared counter, which goes from 999 back to 1 and
// so stays within three digits. With an empty rest the name is the digits alone: 7 gives "007".
int numbered_name(std::string_view rest, LPSTR out, int size) {
    auto& counter = cmkvt32::module_state().next_name_number;
    std::array<char, 8> digits{};
    std::snprintf(digits.data(), digits.size(), "%03d", int(counter));
    counter = counter >= last_name_number ? 1 : std::uint16_t(counter + 1);

    std::string text(rest);
    size_t dot = text.rfind('.');
    std::string base = dot == std::string::npos ? text : text.substr(0, dot);
    if (base.size() > numbered_base_limit) base.resize(numbered_base_limit);
    std::string name = base + digits.data();
    if (dot != std::string::npos) name += "." + text.substr(dot + 1, extension_limit);
    return put_name(name, out, size);
}

} // namespace

extern "C" {

// The order of the steps matters. "my.long name.html" first becomes "my.long$name.html"; the last
// dot then splits off "html", the base is cut to "my.long$", its inner dot is replaced, and the
// result is "my$long$.htm".
int WINAPI GenerateNewFileNameKVT(LPCSTR lpLongName, LPSTR lpOut, int nSize) {
    if (nSize < smallest_name_buffer || !lpOut) return name_too_long;
    std::string_view rest = lpLongName ? std::string_view(lpLongName) : std::string_view();
    // A name made only of dots finds no other character; the minimum then removes all of it, and
    // it gets a number instead.
    rest.remove_prefix(std::min(rest.find_first_not_of('.'), rest.size()));
    if (rest.empty()) return numbered_name(rest, lpOut, nSize);

    // The whole name is worked on: cutting it to the caller's buffer first would lose the
    // extension of any name longer than the buffer.
    std::string text(rest);
    // This has to precede the replacement, which would turn the semicolon into '$'. "README.TXT;1"
    // becomes "README.TXT"; with several semicolons only the last one cuts.
    if (size_t semicolon = text.rfind(';'); semicolon != std::string::npos) text.resize(semicolon);
    std::replace_if(text.begin(), text.end(), invalid_when_deriving, '$');

    size_t dot = text.rfind('.');
    std::string base = dot == std::string::npos ? text : text.substr(0, dot);
    if (base.size() > base_limit) base.resize(base_limit);
    std::replace(base.begin(), base.end(), '.', '$');
    std::string name = base;
    if (dot != std::string::npos) name += "." + text.substr(dot + 1, extension_limit);
    return put_name(name, lpOut, nSize);
}

int WINAPI GetNewDosNameKVT(LPCSTR lpLongName, LPSTR lpOut, int nSize) {
    if (nSize < smallest_name_buffer || !lpOut) return name_too_long;
    std::array<char, 256> name{};
    int result = 0;
    // The loop ends at the first result that is not 0, so a name is normally derived once and uses
    // at most one number.
    for (int attempt = 0; attempt < 10 && result == 0; ++attempt)
        result = GenerateNewFileNameKVT(lpLongName, name.data(), int(name.size()));
    put_name(name.data(), lpOut, nSize);
    return result;
}

// The character test covers the whole argument, so a drive's colon already makes it invalid; the
// length and 8.3 tests see only the part after the last backslash.
int WINAPI IsValidDOSNameKVT(LPCSTR lpName) {
    if (!lpName) return 0;
    std::string name(lpName);
    if (name.find_first_of(invalid_in_name) != std::string::npos) return 0;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (size_t slash = name.rfind('\\'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() >= size_t(smallest_name_buffer)) return 0;

    // Splitting at the first dot leaves a second one in the extension: "a.b.c" gives "b.c", which
    // passes the length test and is refused for its dot. A name ending in its only dot has an
    // empty extension and passes.
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    if (base.empty() || base.size() > base_limit) return 0;
    if (dot != std::string::npos) {
        std::string_view extension = std::string_view(name).substr(dot + 1);
        if (extension.size() > extension_limit) return 0;
        if (extension.find('.') != std::string_view::npos) return 0;
    }
    // Only the base is compared, so "CON.TXT" is refused like "CON".
    if (std::find(reserved_devices.begin(), reserved_devices.end(), base) != reserved_devices.end())
        return 0;
    return 1;
}

// The result points into the caller's string and must not be freed; a path ending in a backslash
// gives an empty name.
LPSTR WINAPI GetFileNameFromSpecKVT(LPCSTR lpPath) {
    if (!lpPath) return nullptr;
    const char* slash = std::strrchr(lpPath, '\\');
    return const_cast<LPSTR>(slash ? slash + 1 : lpPath);
}

// Returns 1 when the character was missing at the end, whether or not it was added, and 0 when it
// was already there. With bAdd zero it only tests. When adding, the caller's buffer needs room for
// one more character; an empty directory gets it too.
int WINAPI TackOnCharToDirKVT(LPSTR lpDirectory, int bAdd, int ch) {
    if (!lpDirectory) return 0;
    size_t length = std::strlen(lpDirectory);
    if (length > 0 && lpDirectory[length - 1] == char(ch)) return 0;
    if (bAdd) {
        lpDirectory[length] = char(ch);
        lpDirectory[length + 1] = 0;
    }
    return 1;
}

} // extern "C"
