// IniDocument: an INI file held as its lines, looked up and edited the way the Win32
// profile functions do (names compared without regard to case, the first of duplicate
// sections and keys wins), and written back with its comments, blank lines and line
// endings as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

bool ini_names_equal(std::string_view a, std::string_view b);

class IniDocument {
  public:
    IniDocument() = default;
    static IniDocument parse(std::string_view text);
    std::string serialize() const;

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
    enum class LineKind { Other, Section, Key };
    struct Line {
        LineKind kind = LineKind::Other;
        std::string text; // the raw line without its end
        std::string name; // section or key name, trimmed
    };

    int find_section(std::string_view section) const;
    int section_end(int section_line) const; // one past its last line
    int last_key_line(int section_line) const;
    static Line make_key_line(std::string_view key, std::string_view value);

    std::vector<Line> lines_;
    bool crlf_ = true;
    bool final_newline_ = true;
};

} // namespace kvt
