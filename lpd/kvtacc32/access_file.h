// The access file in memory: its bytes, where its records and their fields lie, and the edits
// the exports make. The file is small, so each call loads it whole and writes it back whole; the
// bytes that result are those of the in-place and move-to-the-end edits the format prescribes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtacc32 {

// Separator bytes; they appear nowhere but between fields.
inline constexpr char end_of_name = char(0xF0);
inline constexpr char end_of_access = char(0xF1);
inline constexpr char end_of_password = char(0xF2);
inline constexpr char end_of_directory = char(0xF3);
inline constexpr char end_of_rights = char(0xF4);
inline constexpr char end_of_record = char(0xF5);
inline constexpr char end_of_header = char(0xF6);

inline constexpr size_t longest_name = 127;
inline constexpr size_t longest_password = 64;

struct DirectoryEntry {
    size_t start = 0;     // first byte of the directory
    size_t rights_at = 0; // first byte of the rights field
    size_t end = 0;       // one past the entry's end-of-rights byte
    std::string_view directory;
    std::string_view rights_text;
};

struct Record {
    size_t start = 0;       // the name's first byte
    size_t access_at = 0;   // first byte of the access field
    size_t password_at = 0; // first byte of the scrambled password
    size_t entries_at = 0;  // first byte after the end-of-password byte
    size_t end = 0;         // one past the end-of-record byte
    std::string_view name;
    std::string_view access_text;
    std::string_view password;
    std::vector<DirectoryEntry> entries;
};

class AccessFile {
  public:
    explicit AccessFile(std::string bytes) : bytes_(std::move(bytes)) {}

    static std::string fresh_bytes() { return std::string("0") + end_of_header; }

    const std::string& bytes() const { return bytes_; }
    std::string_view header() const;
    std::vector<Record> records() const;
    std::optional<Record> find(std::string_view name) const;

    // Overwrites a four-digit field (access bits or a directory's rights).
    void set_field(size_t at, size_t old_length, uint16_t value);
    // Removes bytes [from, to).
    void cut(size_t from, size_t to);
    void insert(size_t at, std::string_view text) { bytes_.insert(at, text); }
    // Replaces the record with a copy that has `replacement` in place of bytes [from, to) of it,
    // the copy now ending the file.
    void rewrite_to_end(const Record& record, size_t from, size_t to, std::string_view replacement);
    void append_record(std::string_view name, uint16_t access, std::string_view password,
                       std::string_view directory, uint16_t rights);

  private:
    std::optional<Record> parse_record(size_t at) const;
    size_t records_start() const;

    std::string bytes_;
};

std::string four_hex_digits(uint16_t value);
// A field of exactly four hexadecimal digits, else 0.
uint16_t parse_bits(std::string_view text);
bool same_text(std::string_view a, std::string_view b);
// Names, directories and passwords that would break the record structure are refused.
bool is_storable(std::string_view text, size_t longest);

std::string scramble_password(std::string_view plain);
std::string unscramble_password(std::string_view scrambled);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> load_file(const std::string& path);
bool save_file(const std::string& path, const std::string& bytes);

} // namespace kvtacc32
