// Reading screen and sequence files into line-numbered sections and keys.
#include "files/profile_text.h"

#include "win/kernel.h"

#include <cctype>

namespace regwiz {

namespace {

// Turns the bytes of a file into sections and entries held in memory, then answers lookups from
// them without going back to the disk. load reads the file and hands the bytes to parse, which
// goes line by line and keeps a pointer to the section it is filling. find goes through section
// and is the base of text and number, which add quote stripping, cutting and number reading.
// names_equal decides matches both in parsing and in lookups, so a name dropped as a duplicate is
// one a lookup could not have told apart.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// On false, value is left untouched. Text after the digits is ignored: "12px" gives 12 and "-7"
// gives -7, while "-" alone fails.
bool read_profile_number(std::string_view text, long& value) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
    long result = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // Once the result has nine digits the further ones are dropped, so it stays at or below
        // 999999999 and cannot overflow a 32-bit long: "12345678901" gives 123456789.
        if (result < 100000000L) result = result * 10 + (c - '0');
    }
    value = negative ? -result : result;
    return true;
}

Result<ProfileText> ProfileText::parse(std::string file, std::string_view text) {
    ProfileText out;
    out.file_ = std::move(file);
    int line_number = 0;
    ProfileSection* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before any line is skipped, so blank lines and comments do not shift the numbers
        // used in messages.
        ++line_number;
        if (raw.find('\0') != std::string_view::npos)
            return out.error(line_number, "the file holds binary data");
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos)
                return out.error(line_number,
                                 "section header without \"]\" (the file is cut off?)");
            std::string name(trim(line.substr(1, close - 1)));
            if (out.section(name) != nullptr) {
                current = nullptr; // the first of duplicate sections wins
                continue;
            }
            out.sections_.push_back({name, line_number, {}});
            // Taken afresh after the push_back, which may have moved the earlier sections in
            // memory.
            current = &out.sections_.back();
            continue;
        }
        if (current == nullptr)
            continue; // text before the first section is not looked at by the profile calls
        size_t eq = line.find('=');
        std::string key(trim(line.substr(0, eq)));
        // A line without "=" becomes a key with an empty value, so find still reports it as
        // present.
        std::string value =
            eq == std::string_view::npos ? std::string{} : std::string(trim(line.substr(eq + 1)));
        bool seen = false;
        for (const auto& entry : current->entries) seen = seen || names_equal(entry.key, key);
        if (!seen) current->entries.push_back({std::move(key), std::move(value), line_number});
    }
    return out;
}

Result<ProfileText> ProfileText::load(const std::string& dos_path) {
    HANDLE file = CreateFileA(dos_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return WizardError{dos_path, 0, "the file cannot be opened"};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    bool too_big = false;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
        // Tested after each chunk, so no more than one buffer beyond the limit is held; leaving by
        // break lets this case reach CloseHandle too.
        if (bytes.size() > max_file_size) {
            too_big = true;
            break;
        }
    }
    CloseHandle(file);
    if (too_big) return WizardError{dos_path, 0, "the file is too large to be a wizard file"};
    return parse(dos_path, bytes);
}

// The pointer reaches into this object's own sections and must not outlive it.
const ProfileSection* ProfileText::section(std::string_view name) const {
    for (const auto& s : sections_)
        if (names_equal(s.name, name)) return &s;
    return nullptr;
}

const ProfileEntry* ProfileText::find(std::string_view section_name, std::string_view key) const {
    const ProfileSection* s = section(section_name);
    if (s == nullptr) return nullptr;
    for (const auto& entry : s->entries)
        if (names_equal(entry.key, key)) return &entry;
    return nullptr;
}

std::string ProfileText::text(std::string_view section_name, std::string_view key,
                              std::string_view fallback, size_t read_length) const {
    const ProfileEntry* entry = find(section_name, key);
    std::string value(entry ? std::string_view(entry->value) : fallback);
    // The profile functions strip one pair of enclosing quotes.
    if (entry && value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    // The cut comes after the quotes are stripped, so a quoted abcd with a read_length of 4 gives
    // abc. The test for 0 keeps read_length - 1 from wrapping.
    if (read_length > 0 && value.size() > read_length - 1) value.resize(read_length - 1);
    return value;
}

int ProfileText::number(std::string_view section_name, std::string_view key, int fallback) const {
    const ProfileEntry* entry = find(section_name, key);
    long value = 0;
    if (entry == nullptr || !read_profile_number(entry->value, value)) return fallback;
    return static_cast<int>(value);
}

} // namespace regwiz
