// The in-memory dialog template of a screen: the header from the screen file's [Misc]
// dialog keys and one item per field, each keyword mapped to its window class, style and
// caption. The bytes come from the platform's template builder in its extended form.
#pragma once

#include "files/screen_fields.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace regwiz {

enum class ScreenMode { plain, tabbed };

struct ScreenTemplate {
    std::vector<std::uint8_t> bytes; // DLGTEMPLATEEX, a multiple of 4 bytes long
    std::optional<std::uint16_t> first_focus;
    std::optional<std::uint16_t> slide_show_id;
    std::optional<std::uint16_t> message_button_id;
    std::vector<std::uint16_t> access_number_ids; // COUNTRYX25 and CITYX25 lists
    bool has_system_report = false;               // a SYSINFO field asks for system information
    std::vector<std::string> messages;            // warnings and errors shown while building
};

// `slide_show_exists` answers for a SLIDESHOW field's name (up to its last "~").
ScreenTemplate
build_screen_template(const ScreenFile& screen, ScreenMode mode,
                      const std::function<bool(const std::string&)>& slide_show_exists);

} // namespace regwiz
