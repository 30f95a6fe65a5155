// Dialogs as the compiler and the dialog manager hold them, and their binary forms:
// DLGTEMPLATE with DLGITEMTEMPLATEs (DIALOG) and DLGTEMPLATEEX with DLGITEMTEMPLATEEXs
// (DIALOGEX). Text stays UTF-16, as the template holds it.
#pragma once

#include "byte_writer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvt::resource_format {

struct DialogControl {
    uint32_t help_id = 0;
    uint32_t ex_style = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    NameOrOrdinal window_class;
    NameOrOrdinal text;
    // The bytes after the size word; the word itself is the encoding's.
    std::vector<uint8_t> creation_data;
};

struct DialogFont {
    uint16_t point_size = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 1; // DEFAULT_CHARSET
    std::u16string face;
};

struct Dialog {
    bool extended = false;
    uint32_t help_id = 0;
    uint32_t ex_style = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal window_class;
    std::u16string caption;
    bool has_font = false; // read from the style's DS_SETFONT, which a writer sets with it
    DialogFont font;
    std::vector<DialogControl> controls;
};

// DS_SETFONT: the header has the font fields.
inline constexpr uint32_t style_set_font = 0x40;

// The size word before a control's creation data (0: none): in a DLGTEMPLATE item it counts
// itself, in an extended one it does not.
inline uint16_t creation_data_size_word(size_t data_bytes, bool extended) {
    return uint16_t(data_bytes == 0 || extended ? data_bytes : data_bytes + 2);
}

std::vector<uint8_t> write_dialog(const Dialog& dialog);

// Reads a template back; nullopt when the bytes end early or an item names no class. Bytes
// after the last item are not read.
std::optional<Dialog> read_dialog(std::span<const uint8_t> bytes);

} // namespace kvt::resource_format
