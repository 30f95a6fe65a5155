// IniDocument: an INI file held as its text, looked up and edited the way the Win32
// profile functions do (names compared without regard to case, the first of duplicate
// sections and keys wins), and written back with its comments, blank lines and line
// endings as they were.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

bool ini_names_equal(std::string_view a, std::string_view b);

class IniDocument {
  public:
    IniDocument() = default;
    static IniDocument parse(std::string text);
    // The text as it is written back: one line end throughout (CRLF when the file had one).
    const std::string& serialize() const { return text_; }

    // Values are trimmed of surrounding blanks; a key line without "=" has an empty value.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool has_section(std::string_view section) const;
    std::vector<std::string> section_names() const;
    std::vector<std::string> key_names(std::string_view section) const;
    // The section's lines that are keys, as "key=value" (or the bare key).
    std::vector<std::string> section_lines(std::string_view section) const;

    void set_value(std::string_view section, std::string_view key, std::string_view value);
    // Returns false when there was nothing to delete.
    bool delete_key(std::string_view section, std::string_view key);
    bool delete_section(std::string_view section);
    // Replaces the section's keys with the given "key=value" lines (the section is created
    // when missing).
    void replace_section(std::string_view section, const std::vector<std::string>& lines);

  private:
    // The file is kept as its text, and only its section and key lines are indexed, each by
    // where it starts: a settings file costs little more than its size, and a look-up walks
    // the index once.
    struct Marked {
        size_t start;
        bool section;
    };
    static constexpr size_t section_bit = size_t(1) << (sizeof(size_t) * 8 - 1);
    Marked entry(size_t i) const {
        return {marks_[i] & ~section_bit, (marks_[i] & section_bit) != 0};
    }

    void index();
    std::string_view line_at(size_t start) const; // without its end of line
    size_t next_line(size_t start) const;         // past its end of line, or the text's end
    std::string_view name_of(size_t mark) const;
    bool key_is(size_t start, std::string_view wanted) const; // the key line's name is wanted
    // Marks are indexes into marks_: a section's header, one past its last key, its key.
    std::optional<size_t> find_section(std::string_view section) const;
    size_t section_end(size_t header) const;
    std::optional<size_t> find_key(size_t header, std::string_view key) const;
    std::string_view eol() const { return crlf_ ? "\r\n" : "\n"; }
    // Puts `lines` in place of the lines in [from, to), where from is a line's start and to
    // another's or the end of the text; the last line keeps the end of line it had or lacked.
    void replace_lines(size_t from, size_t to, const std::vector<std::string>& lines);
    // Adds lines after the last, which gets an end of line if it had none.
    void append_lines(const std::vector<std::string>& lines);

    std::string text_;
    std::vector<size_t> marks_;
    bool crlf_ = true;
};

} // namespace kvt
