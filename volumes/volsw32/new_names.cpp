// The DOS 8.3 test, the directory-containment test for names from another file system, and
// GenerateNewFileName's DOS-safe and numbered replacement names.
#include "new_names.h"

#include "volsw32.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace volsw32 {
namespace {

// Tests destination names and builds replacements for DOS ones. GenerateNewFileName picks a
// builder by error code: FSERR_BADNAME gets a cleaned 8.3 form, other codes but FSERR_NOEXPAND a
// numbered one, and cleaning falls back to numbering when it leaves nothing or changes nothing.
// Both builders end in deliver, and the numbers come from one counter shared by all calls in the
// process. Lengths are counted in bytes, so cutting a name can split a double-byte character,
// which the builders then repair.
constexpr std::string_view dos_refused = " \"*+,/:;<=>?[\\]|";

bool lead_byte(char c) {
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
}

// Steps over whole characters: the trail byte of a double-byte character is never tested.
template <typename F> void for_each_character(std::string_view text, F&& f) {
    for (size_t i = 0; i < text.size(); ++i) {
        f(text[i]);
        if (lead_byte(text[i]) && i + 1 < text.size()) ++i;
    }
}

WORD counter = 0;

// Every lead byte followed by "." or by the end becomes "$".
void replace_stranded_lead_bytes(std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (!lead_byte(name[i])) continue;
        if (i + 1 == name.size() || name[i + 1] == '.')
            name[i] = '$';
        else
            ++i;
    }
}

// Cuts the name to fit and returns its length without the terminating null; size must be at least
// 1, which the callers' check for more than 12 ensures.
int deliver(const std::string& name, char* out, int size) {
    size_t length = std::min(name.size(), size_t(size - 1));
    std::memcpy(out, name.data(), length);
    out[length] = 0;
    return int(length);
}

int numbered_form(std::string_view name, char* out, int size) {
    // An 8.3 name takes 8 + 1 + 3 = 12 characters, and the terminating null makes 13.
    if (size <= 12) return FSERR_NAMETOOLONG;
    std::string text(name.substr(0, size_t(size - 1)));
    char number[8];
    std::snprintf(number, sizeof number, "%03d", counter);
    // The number is used up even if the caller drops the name; after 1000 the count restarts at 1.
    counter = counter >= 1000 ? 1 : WORD(counter + 1);
    std::string extension;
    bool has_extension = false;
    if (size_t dot = text.rfind('.'); dot != std::string::npos) {
        extension = text.substr(dot + 1, 3);
        text.resize(dot);
        has_extension = true;
    }
    // Five characters leave room for three digits in a base of eight: with the counter at 7,
    // "longfilename.txt" gives "longf007.txt".
    if (text.size() > 5) {
        size_t keep = 5;
        // A double-byte character must not be cut in half.
        for (size_t i = 0; i < 5; ++i)
            if (lead_byte(text[i])) {
                if (i == 4) keep = 4;
                ++i;
            }
        text.resize(keep);
    }
    text += number;
    // A name ending in a dot has an empty extension but keeps its dot, hence the separate flag.
    if (has_extension) text += "." + extension;
    replace_stranded_lead_bytes(text);
    return deliver(text, out, size);
}

int dos_safe_form(std::string_view name, char* out, int size) {
    if (size <= 12) return FSERR_NAMETOOLONG;
    std::string_view rest = name;
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    if (rest.empty()) return numbered_form("", out, size);
    std::string text(rest.substr(0, size_t(size)));
    // The version must go before the refused characters are replaced, or its ";" would already be
    // "$": "FILE.TXT;1" becomes "FILE.TXT".
    if (size_t version = text.rfind(';'); version != std::string::npos) text.resize(version);
    for (char& c : text)
        if (dos_refused.find(c) != std::string_view::npos) c = '$';
    std::string base = text, extension;
    bool has_extension = false;
    if (size_t dot = text.rfind('.'); dot != std::string::npos) {
        base = text.substr(0, dot);
        extension = text.substr(dot + 1, 3);
        has_extension = true;
    }
    if (base.size() > 8) base.resize(8);
    // Only the last dot separates the extension, so "a.b.c.txt" becomes "a$b$c.txt".
    std::replace(base.begin(), base.end(), '.', '$');
    std::string safe = has_extension ? base + "." + extension : base;
    replace_stranded_lead_bytes(safe);
    // Cleaning changed nothing, so the caller would get back the very name that was refused; a
    // number makes it differ.
    if (safe == name) return numbered_form(name, out, size);
    return deliver(safe, out, size);
}

} // namespace

bool passes_dos_83_test(std::string_view name, int os_type) {
    if (os_type != FSOS_DOS) return true;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    bool refused = false;
    for_each_character(name, [&](char c) {
        if (dos_refused.find(c) != std::string_view::npos) refused = true;
    });
    return !refused;
}

bool stays_in_directory(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string_view::npos;
}

bool names_dos_device(std::string_view name) {
    // DOS ignores the extension when it looks for a device, so "Com1.txt" is tested as "COM1".
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace volsw32

extern "C" int WINAPI GenerateNewFileName(LPCSTR lpName, int nSystemType, int nError, LPSTR lpOut,
                                          int nSize) {
    if (nSystemType != FSOS_DOS) return -1;
    // Gives the last number back for the next name; this comes before the pointer check because
    // neither pointer is used here.
    if (nError == FSERR_NOEXPAND) {
        if (volsw32::counter > 0) --volsw32::counter;
        return 0;
    }
    if (!lpName || !lpOut) return FSERR_INVAL;
    if (nError == FSERR_BADNAME) return volsw32::dos_safe_form(lpName, lpOut, nSize);
    return volsw32::numbered_form(lpName, lpOut, nSize);
}
