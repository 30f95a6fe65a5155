// What the compiler produces: resources keyed by type, name and language, each holding
// the exact bytes that Win32 keeps for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::rc {

// A resource type or name: an ordinal, or an upper-case name.
struct ResourceId {
    bool is_name = false;
    uint16_t ordinal = 0;
    std::string name; // UTF-8

    static ResourceId from_ordinal(uint16_t ordinal) { return {false, ordinal, {}}; }
    static ResourceId from_name(std::string name) { return {true, 0, std::move(name)}; }
    bool operator==(const ResourceId&) const = default;
    auto operator<=>(const ResourceId&) const = default;
    std::string describe() const { return is_name ? name : std::to_string(ordinal); }
};

namespace resource_type {
inline constexpr uint16_t cursor = 1, bitmap = 2, icon = 3, menu = 4, dialog = 5, string = 6,
                          font_dir = 7, font = 8, accelerator = 9, rcdata = 10, message_table = 11,
                          group_cursor = 12, group_icon = 14, version = 16, dlg_include = 17,
                          plug_play = 19, vxd = 20, ani_cursor = 21, ani_icon = 22, html = 23,
                          manifest = 24;
}

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

} // namespace kvt::rc
