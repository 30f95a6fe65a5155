// Reading profiles: GetPrivateProfileString and its relatives, with Win32's rules for
// enumerations, defaults, quotes, truncation and return values.
#include "profile_store.h"

#include "win/kernel/errors.h"
#include "win/kernel/profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kvt {
namespace {

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One pair of matching quotes around a value is not part of it.
std::string_view unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// A string into a caller's buffer: truncated to size-1 characters, always terminated.
DWORD copy_string(std::string_view s, LPSTR buffer, DWORD size) {
    if (size == 0) return 0;
    if (s.size() < size) {
        std::memcpy(buffer, s.data(), s.size());
        buffer[s.size()] = 0;
        return DWORD(s.size());
    }
    std::memcpy(buffer, s.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

// A list of names, each terminated, the whole list ending in a second NUL. A list that does
// not fit is cut and ends in two NULs; the result is then size-2.
DWORD copy_list(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (size == 0) return 0;
    std::string list;
    for (const std::string& item : items) {
        list += item;
        list += '\0';
    }
    if (list.empty()) {
        buffer[0] = 0;
        if (size > 1) buffer[1] = 0;
        return 0;
    }
    list += '\0';
    if (list.size() <= size) {
        std::memcpy(buffer, list.data(), list.size());
        return DWORD(list.size() - 1);
    }
    SetLastError(ERROR_MORE_DATA);
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

// Each name once, in file order, compared as the profile compares names; no empty ones.
std::vector<std::string> distinct(std::vector<std::string> names) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen; // lower-cased, as ini_names_equal compares
    for (std::string& name : names) {
        // An empty name would end the caller's list early.
        if (name.empty()) continue;
        std::string folded = name;
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (seen.insert(std::move(folded)).second) out.push_back(std::move(name));
    }
    return out;
}

// The file's document; an empty one (with ERROR_FILE_NOT_FOUND or the read's error) when
// the file is missing or cannot be read.
std::shared_ptr<const IniDocument> load(LPCSTR file_name, bool& missing) {
    missing = true;
    static const auto empty = std::make_shared<const IniDocument>();
    auto document = read_named_profile(file_name);
    if (!document) return empty;
    missing = false;
    return *document;
}

// The value as GetPrivateProfileString gives it: trimmed and unquoted.
std::optional<std::string> lookup(const IniDocument& document, LPCSTR section, LPCSTR key) {
    auto value = document.value(section, key);
    if (!value) return std::nullopt;
    return std::string(unquote(trim_blanks(*value)));
}

DWORD get_profile_string(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                         LPCSTR file_name) {
    if (!buffer || size == 0) return 0;
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.remove_suffix(1);
    bool missing = false;
    std::shared_ptr<const IniDocument> loaded = load(file_name, missing);
    const IniDocument& document = *loaded;
    if (missing) SetLastError(ERROR_FILE_NOT_FOUND);

    if (!section) return copy_list(distinct(document.section_names()), buffer, size);
    if (!key) {
        if (document.has_section(section))
            return copy_list(distinct(document.key_names(section)), buffer, size);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copy_string(fallback, buffer, size);
    }
    if (auto value = lookup(document, section, key)) return copy_string(*value, buffer, size);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return copy_string(fallback, buffer, size);
}

UINT get_profile_int(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file_name) {
    if (!section || !key) return UINT(default_value);
    bool missing = false;
    std::shared_ptr<const IniDocument> loaded = load(file_name, missing);
    const IniDocument& document = *loaded;
    auto value = lookup(document, section, key);
    if (!value || value->empty()) return UINT(default_value);
    // An optional sign and the leading decimal digits; wraps as 32-bit arithmetic does.
    std::string_view digits = *value;
    bool negative = false;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    uint32_t result = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        result = result * 10 + uint32_t(c - '0');
    }
    return negative ? 0u - result : result;
}

DWORD get_profile_section(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file_name) {
    if (!buffer || size == 0) return 0;
    bool missing = false;
    std::shared_ptr<const IniDocument> loaded = load(file_name, missing);
    const IniDocument& document = *loaded;
    if (missing) SetLastError(ERROR_FILE_NOT_FOUND);
    if (!section) return copy_list({}, buffer, size);
    return copy_list(document.section_lines(section), buffer, size);
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                              LPSTR lpReturnedString, DWORD nSize,
                                              LPCSTR lpFileName) {
    return kvt::get_profile_string(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                   lpFileName);
}

KVT_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                          LPCSTR lpFileName) {
    return kvt::get_profile_int(lpAppName, lpKeyName, nDefault, lpFileName);
}

KVT_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString,
                                               DWORD nSize, LPCSTR lpFileName) {
    return kvt::get_profile_section(lpAppName, lpReturnedString, nSize, lpFileName);
}

KVT_API DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize,
                                                    LPCSTR lpFileName) {
    return kvt::get_profile_string(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

KVT_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                       LPSTR lpReturnedString, DWORD nSize) {
    return kvt::get_profile_string(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                   "WIN.INI");
}

KVT_API UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return kvt::get_profile_int(lpAppName, lpKeyName, nDefault, "WIN.INI");
}

KVT_API DWORD WINAPI GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize) {
    return kvt::get_profile_section(lpAppName, lpReturnedString, nSize, "WIN.INI");
}
}
