// Dialogs as the compiler holds them, and their binary forms: DLGTEMPLATE with
// DLGITEMTEMPLATEs (DIALOG) and DLGTEMPLATEEX with DLGITEMTEMPLATEEXs (DIALOGEX).
#pragma once

#include "byte_writer.h"

#include <cstdint>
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
    std::vector<uint8_t> creation_data; // DIALOGEX only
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
    bool has_font = false;
    DialogFont font;
    std::vector<DialogControl> controls;
};

std::vector<uint8_t> write_dialog(const Dialog& dialog);

} // namespace kvt::resource_format
