// ProfileText: a screen or sequence file read once into sections and keys that remember
// their line, so that every fault found later can name the file and line it came from.
// Lookups follow the profile functions: names without regard to case, the first of
// duplicate sections and keys wins, values trimmed, a read length cuts the value.
#pragma once

#include "files/wizard_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

struct ProfileEntry {
    std::string key;
    std::string value;
    int line = 0;
};

struct ProfileSection {
    std::string name;
    int line = 0;
    std::vector<ProfileEntry> entries;
};

class ProfileText {
  public:
    // Larger files are not screen files: refusing them keeps a stray file from being read
    // whole into memory.
    static constexpr size_t max_file_size = 1 << 20;

    // `file` names the text in messages. A section header cut off before its "]" is the
    // mark of a truncated file and is refused.
    static Result<ProfileText> parse(std::string file, std::string_view text);
    // Reads a DOS path through the platform's files.
    static Result<ProfileText> load(const std::string& dos_path);

    const std::string& file() const { return file_; }
    const ProfileSection* section(std::string_view name) const;
    const ProfileEntry* find(std::string_view section, std::string_view key) const;

    // The value, or `fallback` when absent, cut to read_length - 1 characters as the
    // profile call with a buffer of that size would cut it (0 = no limit).
    std::string text(std::string_view section, std::string_view key, std::string_view fallback = {},
                     size_t read_length = 0) const;
    // A number as the profile functions read one: leading decimal digits after an
    // optional minus; absent or not a number gives `fallback`.
    int number(std::string_view section, std::string_view key, int fallback) const;

    WizardError error(int line, std::string text) const { return {file_, line, std::move(text)}; }

  private:
    std::string file_;
    std::vector<ProfileSection> sections_;
};

bool names_equal(std::string_view a, std::string_view b);
// Reads a leading decimal number as the profile functions do; false when there is none.
bool read_profile_number(std::string_view text, long& value);

} // namespace regwiz
