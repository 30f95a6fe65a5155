// Reading and writing settings: the local file first, then the read-only global file, then the
// caller's default. Absent local values are recognised by the "NOVALUE" and 0xFFFF sentinels.
#include "kvtut32.h"
#include "library_state.h"
#include "settings_files.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view absent_text = "NOVALUE";
constexpr UINT absent_int = 0xFFFF;

// Copies text into out, cut so that it fits with its terminator.
void copy_truncated(char* out, int size, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    length = std::min(length, size_t(size - 1));
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

// Fills out as a bounded copy does: the sentinel, cut to size, the rest of the buffer zeroed.
void fill_with_absent_text(char* out, int size) {
    std::memset(out, 0, size_t(size));
    std::memcpy(out, absent_text.data(), std::min(absent_text.size(), size_t(size)));
}

// Reads a key from the local file; false when the file has no value for it. The read goes into
// a buffer that can always hold the sentinel and one byte more, so that neither a short caller
// buffer nor a longer value that merely begins with "NOVALUE" is mistaken for an absent key.
bool read_local_string(const std::string& path, LPCSTR section, LPCSTR key, char* out, int size) {
    if (!section || !key) {
        // Name lists keep the platform's own truncation rules, in the caller's buffer.
        GetPrivateProfileString(section, key, absent_text.data(), out, DWORD(size), path.c_str());
        return std::string_view(out) != absent_text;
    }
    std::vector<char> value(std::max<size_t>(size_t(size), absent_text.size() + 1) + 1, '\0');
    GetPrivateProfileString(section, key, absent_text.data(), value.data(), DWORD(value.size()),
                            path.c_str());
    if (std::string_view(value.data()) == absent_text) return false;
    copy_truncated(out, size, value.data());
    return true;
}

} // namespace

extern "C" int WINAPI GetIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpOut,
                                      int nSize) {
    if (!lpOut || nSize <= 0) return 0;
    fill_with_absent_text(lpOut, nSize);
    bool found = false;
    // A name list read from a missing file would be an empty list rather than no value.
    bool one_key = lpSection && lpKey;
    if (auto local = one_key ? kvtut32::local_file_to_read() : kvtut32::local_file_path())
        found = read_local_string(*local, lpSection, lpKey, lpOut, nSize);
    if (!found) {
        std::memset(lpOut, 0, size_t(nSize));
        if (kvtut32::library_state().global_file_present)
            return GetGlobalIniStringKVT(lpSection, lpKey, lpDefault, lpOut, nSize);
        copy_truncated(lpOut, nSize, lpDefault);
    }
    return int(std::strlen(lpOut));
}

extern "C" int WINAPI GetGlobalIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                            LPSTR lpOut, int nSize) {
    if (!lpOut || nSize <= 0) return 0;
    copy_truncated(lpOut, nSize, lpDefault);
    if (auto global = kvtut32::global_file_path())
        GetPrivateProfileString(lpSection, lpKey, lpDefault ? lpDefault : "", lpOut, DWORD(nSize),
                                global->c_str());
    return int(std::strlen(lpOut));
}

extern "C" int WINAPI GetIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault) {
    UINT value = absent_int;
    if (auto local = kvtut32::local_file_to_read())
        value = GetPrivateProfileInt(lpSection, lpKey, INT(absent_int), local->c_str()) & 0xFFFF;
    if (value != absent_int) return int(value);
    if (kvtut32::library_state().global_file_present)
        return GetGlobalIniIntKVT(lpSection, lpKey, nDefault);
    return nDefault;
}

extern "C" int WINAPI GetGlobalIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault) {
    if (auto global = kvtut32::global_file_path())
        return int(GetPrivateProfileInt(lpSection, lpKey, nDefault, global->c_str()));
    return nDefault;
}

extern "C" int WINAPI GetProfileStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                          LPSTR lpOut, int nSize, int, int) {
    return GetIniStringKVT(lpSection, lpKey, lpDefault, lpOut, nSize);
}

extern "C" int WINAPI GetProfileIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nDefault, int, int) {
    return GetIniIntKVT(lpSection, lpKey, nDefault);
}

// Nothing is ever written to the global file.
extern "C" int WINAPI WriteIniStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpText) {
    auto local = kvtut32::local_file_path();
    if (!local) return -1;
    return WritePrivateProfileString(lpSection, lpKey, lpText, local->c_str()) ? 1 : -1;
}

extern "C" int WINAPI WriteIniIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue) {
    return WriteIniStringKVT(lpSection, lpKey, std::to_string(nValue).c_str());
}

extern "C" int WINAPI WriteProfileStringKVT(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpText) {
    return WriteIniStringKVT(lpSection, lpKey, lpText);
}

extern "C" int WINAPI WriteProfileIntKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue) {
    return WriteIniIntKVT(lpSection, lpKey, nValue);
}

extern "C" int WINAPI LwriteprofileintKVT(LPCSTR lpSection, LPCSTR lpKey, int nValue, int) {
    return WriteIniIntKVT(lpSection, lpKey, nValue);
}
