// Screen files: the field list built from [Field Profile] with its [Edit Info] lengths and
// [Inclusion]/[Exclusion] lists, and the other per-control sections (radio groups, fonts,
// font use, spin ranges, values, masks) read into value types. Faults in the file come
// back naming the file and line.
#pragma once

#include "files/profile_text.h"
#include "files/small_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

// The edit-control field types, in table order.
inline constexpr std::array<std::string_view, 16> field_types{
    "ALPHANUM", "AREACODE", "CHAR", "CHARCAPS", "DATE",    "DATEMASK", "EDIT", "EDITMASK",
    "FTPSTAT",  "MONEY",    "NAME", "NUMCAPS",  "NUMERIC", "PHONE",    "SSNO", "SYSINFO"};

// Whether a type is one of the 16 field types, without regard to case.
bool is_field_type(std::string_view type);

// Ids 1 to 10 are the navigation buttons; only fields above them hold answers.
inline constexpr std::uint16_t last_navigation_id = 10;
inline constexpr size_t max_linked_ids = 19;
inline constexpr int max_fonts = 100;

struct FieldRecord {
    std::string name; // escapes decoded
    std::string type; // as written, or the [Edit Info] subtype
    std::uint16_t id = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int16_t max_length = 0; // 0 = none
    std::int16_t min_length = 0; // 0 = none
    std::vector<std::uint16_t> inclusion;
    std::vector<std::uint16_t> exclusion;
    std::optional<Colour> text_colour;
    int line = 0; // of its Field<n> entry

    // Negative y: the field is kept off the template.
    bool on_template() const { return y >= 0; }
    bool holds_answer(std::uint16_t ignore_over) const {
        return id > last_navigation_id && id <= ignore_over;
    }
};

struct FontSpec {
    int height = 0, width = 0, weight = 0;
    bool italic = false, underline = false;
    int charset = 0;
    std::string face;
};

struct FontUse {
    int font_number = 0; // 1 is Font1
    std::optional<Colour> colour;
};

struct SpinRange {
    int minimum = 0, maximum = 0;
};

struct RadioGroup {
    std::uint16_t first = 0, last = 0; // the first and last ids listed
};

// Hands out automatic ids; one counter for the process, never reset between screens.
struct AutomaticIds {
    std::uint16_t last = 1000;
    std::uint16_t next() { return ++last; }
};

struct ScreenFile {
    ProfileText text;
    std::vector<FieldRecord> fields;
    std::vector<std::vector<std::uint16_t>> radio_groups;
    std::vector<FontSpec> fonts;
    std::string dat_section = "Defaults";
    bool write_disabled = true;
    std::uint16_t ignore_over = 65535;
    // Integrity messages the wizard shows while the screen goes on.
    std::vector<std::string> integrity_messages;

    const FieldRecord* field_by_id(std::uint16_t id) const;
    // The group that first lists the id.
    std::optional<RadioGroup> radio_group_of(std::uint16_t id) const;
    std::optional<FontUse> font_use(std::uint16_t id) const;
    // None when the entry is missing; a malformed entry is refused when the file is read.
    std::optional<SpinRange> spin_range(std::uint16_t id) const;
    std::string values(std::uint16_t id) const {
        return text.text("Values", std::to_string(id), "", 1024);
    }
    std::string mask(std::uint16_t id) const {
        return text.text("Masks", std::to_string(id), "", 128);
    }
    std::optional<std::string> required_message(std::uint16_t id) const;
};

// Reads the screen's fields and sections; automatic ids come from `ids`.
Result<ScreenFile> read_screen_file(ProfileText text, AutomaticIds& ids);

// Joins a name to the data directory: a drive root ("C:\") takes it directly, any
// other directory with a backslash between; `extension` (".FRM") is appended.
std::string join_data_path(std::string_view directory, std::string_view name,
                           std::string_view extension = {});

} // namespace regwiz
