// Reading the access file's records and fields, and the byte-level edits of its records.
#include "access_file.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kvtacc32 {

// Turns the access file's bytes into records by scanning for separator bytes, and edits those
// bytes by offset. The scan starts after the header and steps from record to record, the end of
// one being the start of the next; lookups and listings both rest on it. A Record holds offsets
// and views into bytes_, so after an edit its views must not be used, and its offsets hold only up
// to the edited spot. Passwords go through a reversible scramble whose results contain no
// separator.
std::string_view AccessFile::header() const {
    size_t end = bytes_.find(end_of_header);
    return std::string_view(bytes_).substr(0, end == std::string::npos ? 0 : end);
}

// Without an end-of-header byte this is the end of the bytes, so the file reads as having no
// records rather than having its header taken for a name.
size_t AccessFile::records_start() const {
    size_t end = bytes_.find(end_of_header);
    return end == std::string::npos ? bytes_.size() : end + 1;
}

// A record runs from its name to its end-of-record byte; a missing separator or a 0 byte ends
// the scan, as it does for every reader of the file.
std::optional<Record> AccessFile::parse_record(size_t at) const {
    std::string_view all(bytes_);
    if (at >= all.size() || all[at] == '\0') return std::nullopt;
    size_t end = all.find(end_of_record, at);
    if (end == std::string::npos) return std::nullopt;
    std::string_view body = all.substr(at, end - at);
    if (body.find('\0') != std::string::npos) return std::nullopt;
    // Each separator is searched from the start of the body, so the order check below is what
    // rejects a record whose fields are out of place.
    size_t name_end = body.find(end_of_name);
    size_t access_end = body.find(end_of_access);
    size_t password_end = body.find(end_of_password);
    if (name_end == std::string::npos || access_end == std::string::npos ||
        password_end == std::string::npos || !(name_end < access_end && access_end < password_end))
        return std::nullopt;
    Record record;
    record.start = at;
    record.end = end + 1;
    record.name = body.substr(0, name_end);
    // Positions in body are relative to the record; adding `at` makes them file offsets. For a
    // record at 2 with name "bob" and access "0001", name_end is 3 and access_end is 8, so
    // access_at is 6 and password_at is 11.
    record.access_at = at + name_end + 1;
    record.access_text = body.substr(name_end + 1, access_end - name_end - 1);
    record.password_at = at + access_end + 1;
    record.password = body.substr(access_end + 1, password_end - access_end - 1);
    record.entries_at = at + password_end + 1;
    size_t cursor = password_end + 1;
    while (cursor < body.size()) {
        size_t directory_end = body.find(end_of_directory, cursor);
        size_t rights_end = body.find(end_of_rights, cursor);
        // An incomplete or misordered entry ends the list but not the record: the entries read so
        // far are kept.
        if (directory_end == std::string::npos || rights_end == std::string::npos ||
            rights_end < directory_end)
            break;
        DirectoryEntry entry;
        entry.start = at + cursor;
        entry.directory = body.substr(cursor, directory_end - cursor);
        entry.rights_at = at + directory_end + 1;
        entry.rights_text = body.substr(directory_end + 1, rights_end - directory_end - 1);
        entry.end = at + rights_end + 1;
        record.entries.push_back(entry);
        cursor = rights_end + 1;
    }
    return record;
}

std::vector<Record> AccessFile::records() const {
    std::vector<Record> all;
    size_t at = records_start();
    while (auto record = parse_record(at)) {
        at = record->end;
        all.push_back(std::move(*record));
    }
    return all;
}

// Returns the first match in file order. The stored name is cut to 128 characters, one more than a
// usable name may have, so an overlong stored name cannot match a 127-character name by its
// prefix.
std::optional<Record> AccessFile::find(std::string_view name) const {
    size_t at = records_start();
    while (auto record = parse_record(at)) {
        if (same_text(record->name.substr(0, longest_name + 1), name)) return record;
        at = record->end;
    }
    return std::nullopt;
}

// The field always ends up four digits long. An empty field has old_length 0, so the digits are
// inserted, and whatever follows moves by four bytes.
void AccessFile::set_field(size_t at, size_t old_length, uint16_t value) {
    bytes_.replace(at, old_length, four_hex_digits(value));
}

void AccessFile::cut(size_t from, size_t to) {
    bytes_.erase(from, to - from);
}

void AccessFile::rewrite_to_end(const Record& record, size_t from, size_t to,
                                std::string_view replacement) {
    // The copy is complete before bytes_ changes. Appending it leaves the old record's offsets
    // valid for the cut that follows. Records A, B, C become A, C, B when B is rewritten, so
    // positions in the list change.
    std::string copy = bytes_.substr(record.start, from - record.start);
    copy += replacement;
    copy += bytes_.substr(to, record.end - to);
    bytes_ += copy;
    cut(record.start, record.end);
}

void AccessFile::append_record(std::string_view name, uint16_t access, std::string_view password,
                               std::string_view directory, uint16_t rights) {
    std::string record(name);
    record += end_of_name;
    record += four_hex_digits(access);
    record += end_of_access;
    record += password;
    record += end_of_password;
    record += directory;
    record += end_of_directory;
    // An empty directory is stored without rights digits, leaving just its two separators; the
    // record still parses with one entry.
    if (!directory.empty()) record += four_hex_digits(rights);
    record += end_of_rights;
    record += end_of_record;
    bytes_ += record;
}

std::string four_hex_digits(uint16_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(4, '0');
    // Fills from the right, one hexadecimal digit per step: 0x1A gives 'a', then '1', and the
    // leading zeros stay, making "001a".
    for (int i = 3; i >= 0; --i, value >>= 4) text[size_t(i)] = digits[value & 0xF];
    return text;
}

uint16_t parse_bits(std::string_view text) {
    if (text.size() != 4) return 0;
    uint16_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        // Each digit moves the earlier ones up four bits: "00F1" goes 0, 0, 15, 241. Four digits
        // fill the 16 bits exactly, so nothing overflows.
        value = uint16_t(value << 4 | digit);
    }
    return value;
}

// The size check comes first because std::equal takes its length from `a` alone. The casts matter
// too: tolower is undefined for negative char values, which bytes above 0x7F can be.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// Refuses 0 and the separator range 0xF0 to 0xF6, which the scan would take for structure. An
// empty text passes, so callers that need one must check for it.
bool is_storable(std::string_view text, size_t longest) {
    if (text.size() > longest) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto byte = (unsigned char)c;
        return byte == 0 || (byte >= 0xF0 && byte <= 0xF6);
    });
}

// The scramble works on the 248 byte values that may appear in a field: 1 to 0xEF and 0xF7 to
// 0xFF. Each byte moves a position-dependent distance around that ring, so every result stays
// in it and the shift can be undone.
namespace {

constexpr int ring_size = 0xEF + (0xFF - 0xF7 + 1);

// Closes the gap left by the separators: 1 maps to 0, 0xEF to 238, 0xF7 to 239 and 0xFF to 247.
// The byte must not be 0 or a separator; ring_byte is the inverse.
int ring_index(unsigned char byte) {
    return byte <= 0xEF ? byte - 1 : byte - 0xF7 + 0xEF;
}
unsigned char ring_byte(int index) {
    return index < 0xEF ? (unsigned char)(index + 1) : (unsigned char)(index - 0xEF + 0xF7);
}
// Position 0 moves by 11, position 1 by 48, and position 7 by 270 % 248 = 22.
int shift_at(size_t position) {
    return int((position * 37 + 11) % ring_size);
}

} // namespace

// The text must already have passed is_storable. "AB" becomes indexes 64 + 11 = 75 and 65 + 48 =
// 113, that is "Lr", and is stored reversed as "rL". The length does not change.
std::string scramble_password(std::string_view plain) {
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i)
        out += char(ring_byte((ring_index((unsigned char)plain[i]) + shift_at(i)) % ring_size));
    std::reverse(out.begin(), out.end());
    return out;
}

std::string unscramble_password(std::string_view scrambled) {
    std::string forward(scrambled.rbegin(), scrambled.rend());
    std::string out;
    for (size_t i = 0; i < forward.size(); ++i) {
        auto byte = (unsigned char)forward[i];
        // A byte outside the ring has no index, so decoding stops there and returns what it has so
        // far.
        if (byte == 0 || (byte >= 0xF0 && byte <= 0xF6)) break;
        // Adding ring_size keeps the left side of % positive: index 4 at position 0 gives 4 - 11 +
        // 248 = 241, not -7.
        out += char(ring_byte((ring_index(byte) - shift_at(i) + ring_size) % ring_size));
    }
    return out;
}

std::optional<std::string> load_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    std::array<char, 1024> piece{};
    DWORD got = 0;
    // A successful read of no bytes marks the end, so an empty file yields an empty string, not
    // nullopt.
    while (ReadFile(file, piece.data(), DWORD(piece.size()), &got, nullptr) && got > 0)
        bytes.append(piece.data(), got);
    CloseHandle(file);
    return bytes;
}

bool save_file(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // OPEN_ALWAYS keeps the old contents, so SetEndOfFile must follow the write to drop the tail
    // of a longer previous file.
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
              written == bytes.size() && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

} // namespace kvtacc32
