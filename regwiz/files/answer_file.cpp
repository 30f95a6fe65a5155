// The answer file, the INI helpers and the screen files' INI write check.
#include "files/answer_file.h"

#include "files/profile_text.h"
#include "win/kernel.h"

namespace regwiz {

namespace {

// Reads and writes INI values through the profile functions, copies a section between files, and
// decides which paths a screen file may write. GetIniStringAlloc reads for the helpers:
// ini_key_names calls it without a key to list a section, and CopyIniSection then calls it for
// each listed key and writes through an IniFile. IniFile::read uses one buffer of fixed size
// instead, so its values can come back cut. may_write touches no file: it compares the text of the
// path with the three directories.
std::string z(std::string_view s) {
    return std::string(s);
}

// Splits a DOS path into its directory (without the trailing backslash) and name,
// refusing "." and ".." anywhere.
bool split_clean_path(std::string_view path, std::string& directory, std::string& name) {
    // Slashes become backslashes first, so "C:/WIZ/../A.INI" is split at each separator and
    // refused at its "..".
    std::string p(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('\\', start);
        std::string_view part = std::string_view(p).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    size_t last = p.rfind('\\');
    if (last == std::string::npos) return false;
    directory = p.substr(0, last);
    name = p.substr(last + 1);
    return !name.empty();
}

// Gives "C:\WIZ" for "C:\WIZ\" and "C:" for "C:\", the same forms split_clean_path leaves for a
// directory, so that the two can be compared.
std::string without_trailing_backslash(std::string s) {
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    if (s.size() == 3 && s.back() == '\\') s.pop_back();
    return s;
}

} // namespace

std::string GetIniStringAlloc(std::string_view section, const char* key, std::string_view fallback,
                              const std::string& ini_file) {
    std::string buffer(256, '\0');
    std::string s = z(section), d = z(fallback);
    for (;;) {
        DWORD got = GetPrivateProfileStringA(s.c_str(), key, d.c_str(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), ini_file.c_str());
        // The profile call says "did not fit" by filling the buffer to its size minus one
        // (minus two for a list of names).
        if (got + 2 < buffer.size()) {
            buffer.resize(got);
            return buffer;
        }
        buffer.assign(buffer.size() + 256, '\0');
    }
}

std::vector<std::string> ini_key_names(std::string_view section, const std::string& ini_file) {
    // A null key makes the profile call list the key names with a NUL between them, which is where
    // the loop splits.
    std::string list = GetIniStringAlloc(section, nullptr, "", ini_file);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool CopyIniSection(const std::string& from, const std::string& to, std::string_view section) {
    auto keys = ini_key_names(section, from);
    if (keys.empty()) return false;
    IniFile target(to);
    for (const auto& key : keys) {
        // Whole values: a backup that cut them would lose answers.
        std::string value = GetIniStringAlloc(section, key.c_str(), "", from);
        // An empty value is not copied, so a value the target already holds under that key stays
        // as it is.
        if (!value.empty()) target.write(section, key, value);
    }
    return true;
}

std::string IniFile::read(std::string_view section, std::string_view key,
                          size_t read_length) const {
    std::string buffer(read_length == 0 ? 1 : read_length, '\0');
    std::string s = z(section), k = z(key);
    DWORD got = GetPrivateProfileStringA(s.c_str(), k.c_str(), "", buffer.data(),
                                         static_cast<DWORD>(buffer.size()), path_.c_str());
    buffer.resize(got);
    return buffer;
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) const {
    std::string s = z(section), k = z(key), v = z(value);
    return WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(), path_.c_str()) != FALSE;
}

bool IniFile::delete_section(std::string_view section) const {
    std::string s = z(section);
    // A null key makes the profile call remove the section with all its keys.
    return WritePrivateProfileStringA(s.c_str(), nullptr, nullptr, path_.c_str()) != FALSE;
}

std::string WizardDirectories::rule_file(std::string_view name) const {
    if (name.find('\\') == std::string_view::npos) return base + std::string(name);
    return std::string(name);
}

bool WizardDirectories::may_write(std::string_view path) const {
    std::string directory, name;
    if (!split_clean_path(path, directory, name)) return false;
    // Five characters is the shortest name with something before ".INI", and testing the size
    // first keeps size() - 4 from wrapping below zero.
    if (name.size() < 5 || !names_equal(std::string_view(name).substr(name.size() - 4), ".INI"))
        return false;
    // An empty directory is skipped, since it would equal the empty directory part of a path such
    // as "\A.INI".
    for (const std::string* own : {&base, &data, &home})
        if (!own->empty() && names_equal(directory, without_trailing_backslash(*own))) return true;
    return false;
}

} // namespace regwiz
