// Reading a screen file's fields and per-control sections.
#include "files/screen_fields.h"

#include "files/quoted_items.h"
#include "files/text_escapes.h"

#include <limits>

namespace regwiz {

namespace {

// Builds a ScreenFile from parsed profile text: read_screen_file walks the numbered fields, then
// the radio groups, fonts and spin ranges, and fills in text colours and the [Misc] settings last.
// Each field goes through read_field, which splits the entry, checks its numbers and adds lengths
// and linked ids from other sections. Faults returned as errors stop the reading and name their
// line, while those put in integrity_messages let the screen load. The ScreenFile methods then
// look up one control by its id, some in the lists built here and some in the kept text.
bool parse_int(std::string_view text, long& value) {
    return read_profile_number(text, value);
}

template <class T> bool fits(long value) {
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

// The ids of an [Inclusion] or [Exclusion] entry; the list ends at its first empty item.
std::vector<std::uint16_t> linked_ids(const ProfileText& text, std::string_view section,
                                      std::string_view id, std::vector<std::string>& messages) {
    std::vector<std::uint16_t> ids;
    const ProfileEntry* entry = text.find(section, id);
    if (entry == nullptr) return ids;
    // The splitter holds only a view, so the text needs a named string that lives as long as the
    // loop.
    const std::string value = text.text(section, id, "", 256);
    QuotedItems items(value, ",");
    while (auto item = items.next()) {
        long value = 0;
        // An item that is not a number ends the list too, as does a malformed one, for which next
        // gives none: "12,x,15" yields only 12.
        if (item->empty() || !parse_int(*item, value)) break;
        if (ids.size() == max_linked_ids) {
            messages.push_back(
                text.error(entry->line, "more than 19 ids in [" + std::string(section) + "] " +
                                            std::string(id) + "; the rest are ignored")
                    .describe());
            break;
        }
        ids.push_back(static_cast<std::uint16_t>(value));
    }
    return ids;
}

Result<FieldRecord> read_field(const ProfileText& text, const ProfileEntry& entry,
                               AutomaticIds& ids, std::vector<std::string>& messages) {
    // The longest entry let through has 254 characters and the read below keeps up to 255, so the
    // split never works on a cut entry.
    if (entry.value.size() > 254)
        return text.error(entry.line, "field entry longer than 254 characters");
    const char* fault = nullptr;
    auto items = split_quoted_items(text.text("Field Profile", entry.key, "", 256), ",", &fault);
    if (!items) return text.error(entry.line, fault);
    if (items->size() < 7)
        return text.error(entry.line, entry.key + " needs name, type, id, x, y, cx and cy");
    FieldRecord field;
    field.line = entry.line;
    field.name = DecodeEscapes((*items)[0]);
    field.type = (*items)[1];
    long numbers[5];
    static constexpr const char* names[5] = {"id", "x", "y", "cx", "cy"};
    for (int i = 0; i < 5; ++i) {
        if (!parse_int((*items)[2 + i], numbers[i]))
            return text.error(entry.line,
                              std::string(names[i]) + " of " + entry.key + " is not a number");
        // An id may run from 0 to 65535, positions and sizes from -32768 to 32767; once this
        // holds, the casts below lose nothing.
        bool ok = i == 0 ? numbers[i] >= 0 && fits<std::uint16_t>(numbers[i])
                         : fits<std::int16_t>(numbers[i]);
        if (!ok)
            return text.error(entry.line,
                              std::string(names[i]) + " of " + entry.key + " is out of range");
    }
    // The linked ids are looked up by the id as written, [Edit Info] by its number. An id written
    // 007 is found under 7 in [Edit Info] but under 007 in [Inclusion]; for one written 0, the
    // first uses the number drawn from ids and the second uses 0.
    std::string written_id = (*items)[2];
    while (!written_id.empty() && written_id.front() == ' ') written_id.erase(0, 1);
    field.id = numbers[0] == 0 ? ids.next() : static_cast<std::uint16_t>(numbers[0]);
    field.x = static_cast<std::int16_t>(numbers[1]);
    field.y = static_cast<std::int16_t>(numbers[2]);
    field.cx = static_cast<std::int16_t>(numbers[3]);
    field.cy = static_cast<std::int16_t>(numbers[4]);

    if (names_equal(field.type, "EDIT") || names_equal(field.type, "COMBOBOX") ||
        names_equal(field.type, "DROPDOWNLISTBOX")) {
        if (const ProfileEntry* info = text.find("Edit Info", std::to_string(field.id))) {
            auto parts =
                split_quoted_items(text.text("Edit Info", info->key, "", 128), ",", &fault);
            if (!parts) return text.error(info->line, fault);
            // The type from [Edit Info] replaces the control's type only if is_field_type knows
            // it; otherwise the one from the field entry stays.
            if (!parts->empty() && is_field_type((*parts)[0])) field.type = (*parts)[0];
            long length = 0;
            // Item 1 is the greatest length and item 2 the least. A missing item leaves its member
            // as it was, and one that is not a number counts as 0.
            for (size_t i = 1; i < 3 && i < parts->size(); ++i) {
                if (!parse_int((*parts)[i], length)) length = 0;
                if (!fits<std::int16_t>(length) || length < 0)
                    return text.error(info->line, "length in [Edit Info] out of range");
                (i == 1 ? field.max_length : field.min_length) = static_cast<std::int16_t>(length);
            }
        }
    }
    field.inclusion = linked_ids(text, "Inclusion", written_id, messages);
    field.exclusion = linked_ids(text, "Exclusion", written_id, messages);
    if (field.max_length < field.min_length)
        messages.push_back("Field: " + field.name +
                           "\n\nMiminum Length is greater than Field Length");
    return field;
}

} // namespace

bool is_field_type(std::string_view type) {
    for (auto t : field_types)
        if (names_equal(t, type)) return true;
    return false;
}

// A directory of up to three characters is taken for a root such as "C:\", which already ends in a
// backslash; a longer one has to come without it. "C:\" with "A" gives "C:\A", and "C:\WIZ" with
// "A" gives "C:\WIZ\A".
std::string join_data_path(std::string_view directory, std::string_view name,
                           std::string_view extension) {
    std::string path(directory);
    if (directory.size() > 3) path += '\\';
    path += name;
    path += extension;
    return path;
}

Result<ScreenFile> read_screen_file(ProfileText text, AutomaticIds& ids) {
    ScreenFile screen;
    screen.text = std::move(text);
    // Refers to the text in its new place, since the parameter has been moved from and must not be
    // read again.
    const ProfileText& t = screen.text;
    for (int n = 1;; ++n) {
        const ProfileEntry* entry = t.find("Field Profile", "Field" + std::to_string(n));
        // The numbering has to run without gaps: with Field1, Field2 and Field4 present, reading
        // stops after the second. An empty entry ends the list in the same way.
        if (entry == nullptr || entry->value.empty()) break;
        auto field = read_field(t, *entry, ids, screen.integrity_messages);
        if (!field) return field.error();
        screen.fields.push_back(std::move(field.value()));
    }
    for (int n = 1;; ++n) {
        const ProfileEntry* entry = t.find("Radio Groups", "Group" + std::to_string(n));
        if (entry == nullptr) break;
        std::vector<std::uint16_t> group;
        for (const auto& item : split_quoted_items(t.text("Radio Groups", entry->key, "", 256), ",")
                                    .value_or(std::vector<std::string>{})) {
            long id = 0;
            if (!parse_int(item, id) || !fits<std::uint16_t>(id))
                return t.error(entry->line, "id in " + entry->key + " is not a control id");
            group.push_back(static_cast<std::uint16_t>(id));
        }
        screen.radio_groups.push_back(std::move(group));
    }
    for (int n = 1; n <= max_fonts; ++n) {
        const ProfileEntry* entry = t.find("Font Profile", "Font" + std::to_string(n));
        if (entry == nullptr) break;
        auto parts = split_quoted_items(t.text("Font Profile", entry->key, "", 1024), ",");
        if (!parts || parts->size() < 7)
            return t.error(entry->line, entry->key +
                                            " needs height, width, weight, italic, underline, "
                                            "charset and face");
        long v[6];
        for (int i = 0; i < 6; ++i)
            if (!parse_int((*parts)[i], v[i]) || !fits<std::int16_t>(v[i]))
                return t.error(entry->line, "number in " + entry->key + " is not valid");
        // Only the low byte of the charset is kept, so -1 becomes 255.
        screen.fonts.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]),
                                static_cast<int>(v[2]), v[3] > 0, v[4] > 0,
                                static_cast<int>(v[5] & 0xFF), (*parts)[6]});
    }
    if (const ProfileSection* spins = t.section("Spin Range")) {
        for (const auto& entry : spins->entries) {
            long a = 0, b = 0;
            size_t comma = entry.value.find(',');
            if (comma == std::string::npos || !parse_int(entry.value.substr(0, comma), a) ||
                !parse_int(entry.value.substr(comma + 1), b) || !fits<std::int16_t>(a) ||
                !fits<std::int16_t>(b))
                return t.error(entry.line, "[Spin Range] " + entry.key + " needs minimum,maximum");
        }
    }
    for (auto& field : screen.fields)
        if (auto use = screen.font_use(field.id)) field.text_colour = use->colour;
    screen.dat_section = t.text("Misc", "DatSection", "Defaults", 260);
    // An absent key counts as disabled; only a value of 0 turns this off.
    screen.write_disabled = t.number("Misc", "WriteDisabled", 1) != 0;
    screen.ignore_over = static_cast<std::uint16_t>(t.number("Misc", "IgnoreOver", 65535));
    return screen;
}

const FieldRecord* ScreenFile::field_by_id(std::uint16_t id) const {
    for (const auto& f : fields)
        if (f.id == id) return &f;
    return nullptr;
}

std::optional<RadioGroup> ScreenFile::radio_group_of(std::uint16_t id) const {
    // The first group that lists the id wins, and its ends are taken as written, not by size: in
    // 101,103,102 the id 103 gives 101 and 102. They are read only after a member has matched, so
    // an empty group is never asked for its front.
    for (const auto& group : radio_groups)
        for (auto member : group)
            if (member == id) return RadioGroup{group.front(), group.back()};
    return std::nullopt;
}

std::optional<FontUse> ScreenFile::font_use(std::uint16_t id) const {
    const ProfileEntry* entry = text.find("Font Info", std::to_string(id));
    if (entry == nullptr) return std::nullopt;
    auto parts = split_quoted_items(text.text("Font Info", entry->key, "", 64), ",")
                     .value_or(std::vector<std::string>{});
    FontUse use;
    long n = 0;
    if (!parts.empty() && parse_int(parts[0], n)) use.font_number = static_cast<int>(n);
    if (parts.size() > 1) {
        Colour rgb[3] = {0, 0, 0};
        // A part that is missing or not a number counts as 0, and each is held to one byte:
        // "2,255,128,0" gives font 2 and the colour 255 + 128 * 256 + 0 = 33023.
        for (size_t i = 1; i < 4 && i < parts.size(); ++i)
            rgb[i - 1] = parse_int(parts[i], n) ? static_cast<Colour>(n) & 0xFF : 0;
        use.colour = rgb[0] + rgb[1] * 256 + rgb[2] * 65536;
    }
    return use;
}

std::optional<SpinRange> ScreenFile::spin_range(std::uint16_t id) const {
    const ProfileEntry* entry = text.find("Spin Range", std::to_string(id));
    if (entry == nullptr) return std::nullopt;
    long a = 0, b = 0;
    size_t comma = entry->value.find(',');
    // The results are not tested here because read_screen_file refuses a screen whose [Spin Range]
    // has an entry without a comma or without a number on either side.
    parse_int(entry->value.substr(0, comma), a);
    parse_int(entry->value.substr(comma + 1), b);
    return SpinRange{static_cast<int>(a), static_cast<int>(b)};
}

std::optional<std::string> ScreenFile::required_message(std::uint16_t id) const {
    if (text.find("Required Fields", std::to_string(id)) == nullptr) return std::nullopt;
    // An entry without text gives an empty message and not none, so the caller can still tell that
    // the id is listed.
    return text.text("Required Fields", std::to_string(id), "", 212);
}

} // namespace regwiz
