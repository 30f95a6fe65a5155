// The dialog manager's reading of a binary dialog template (DLGTEMPLATE or DLGTEMPLATEEX with
// their items), checked against the bytes available so that a damaged template is refused.
#pragma once

#include "win/user.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvt::user::dialogs {

// A class, menu or text field: an ordinal (0xFFFF, id) or a string (converted to ANSI).
struct NameOrId {
    bool is_id = false;
    WORD id = 0;
    std::string name;
    bool empty() const { return !is_id && name.empty(); }
};

struct TemplateItem {
    DWORD help_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrId window_class;
    NameOrId text;
    // The creation data as Win32 hands it to the control: its size word, then the bytes.
    std::vector<BYTE> creation_data;
};

struct DialogTemplate {
    bool extended = false;
    DWORD help_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;
    NameOrId window_class;
    std::string caption;
    bool has_font = false;
    WORD point_size = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charset = 1; // DEFAULT_CHARSET
    std::string face;
    std::vector<TemplateItem> items;
};

// A template built in memory comes without a size: it is read up to this many bytes at most.
inline constexpr size_t unbounded_template_limit = 1 << 20;

// Reads a template; nullopt when the bytes end early or a field is malformed.
std::optional<DialogTemplate> parse_dialog_template(std::span<const BYTE> bytes);

// The class name that an ordinal item class (0x0080..0x0085) stands for; null otherwise.
LPCSTR predefined_class_name(WORD ordinal);

} // namespace kvt::user::dialogs
