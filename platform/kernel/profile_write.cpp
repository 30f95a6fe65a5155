// Writing profiles: WritePrivateProfileString and WritePrivateProfileSection. Names and
// values that would break the file's lines apart are refused, so a write never reaches
// beyond its own key or section.
#include "profile_store.h"

#include "win/kernel/errors.h"
#include "win/kernel/profile.h"

#include <string_view>
#include <vector>

namespace kvt {
namespace {

// Either character alone counts, so a value such as "a\n[x]" is refused before it could become two
// lines of the file.
bool has_line_break(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Strips spaces and tabs only, so a line break at either end survives for the caller's own test.
// The result points into the caller's bytes; an all-blank input comes back empty.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A ']' inside the name would leave it unclear where the "[name]" header ends. An empty name
// passes.
bool valid_section(std::string_view s) {
    return !has_line_break(s) && s.find(']') == std::string_view::npos;
}

// Judged without its outer blanks, so "  ;x" is refused just as ";x" is.
bool valid_key(std::string_view s) {
    std::string_view t = trim_blanks(s);
    // The empty test has to come first: front() on an empty view is undefined.
    return !t.empty() && !has_line_break(t) && t.find('=') == std::string_view::npos &&
           t.front() != '[' && t.front() != ';';
}

// Only a '[' that leads the line could pass for a section header, so "a=[b]", comments and blank
// lines are accepted.
bool valid_section_line(std::string_view line) {
    std::string_view t = trim_blanks(line);
    return !has_line_break(line) && !(!t.empty() && t.front() == '[');
}

BOOL invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The null arguments choose the operation: no key deletes the section, a key without a value
// deletes the key, and all three set the value. Every check runs before the file is located or
// locked.
BOOL write_profile_string(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name) {
    if (!section) {
        // (NULL, NULL, NULL) asks Win32 to flush its cache: there is none here.
        if (!key && !value) return TRUE;
        return invalid();
    }
    if (!valid_section(section) || (key && !valid_key(key)) ||
        (key && value && has_line_break(value)))
        return invalid();
    auto path = profile_path(file_name);
    if (!path) return FALSE;
    return rewrite_profile(*path, [&](IniDocument& document) {
        // An edit that returns false leaves the file unwritten, yet rewrite_profile still returns
        // true, so deleting what is not there succeeds.
        if (!key) return document.delete_section(section);
        if (!value) return document.delete_key(section, key);
        document.set_value(section, key, value);
        return true;
    });
}

BOOL write_profile_section(LPCSTR section, LPCSTR lines, LPCSTR file_name) {
    if (!section || !valid_section(section)) return invalid();
    std::vector<std::string> new_lines;
    if (lines) {
        // The lines are NUL-terminated strings ended by an empty one: in "a=1\0b=2\0\0" p moves 4
        // bytes twice and then meets the last NUL. One bad line refuses the whole call before the
        // file is touched.
        for (const char* p = lines; *p; p += std::string_view(p).size() + 1) {
            if (!valid_section_line(p)) return invalid();
            new_lines.emplace_back(p);
        }
    }
    auto path = profile_path(file_name);
    if (!path) return FALSE;
    return rewrite_profile(*path, [&](IniDocument& document) {
        // A null list deletes the section, while an empty list replaces its lines with none.
        if (!lines) return document.delete_section(section);
        document.replace_section(section, new_lines);
        return true;
    });
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                               LPCSTR lpFileName) {
    return kvt::write_profile_string(lpAppName, lpKeyName, lpString, lpFileName);
}

KVT_API BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString,
                                                LPCSTR lpFileName) {
    return kvt::write_profile_section(lpAppName, lpString, lpFileName);
}

KVT_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return kvt::write_profile_string(lpAppName, lpKeyName, lpString, "WIN.INI");
}

KVT_API BOOL WINAPI WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString) {
    return kvt::write_profile_section(lpAppName, lpString, "WIN.INI");
}
}
