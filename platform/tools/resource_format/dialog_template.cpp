// Writes DLGTEMPLATE and DLGTEMPLATEEX: a header, the menu, class, caption and font, then
// each item on a DWORD boundary with its class, text and creation data.
#include "dialog_template.h"

namespace kvt::resource_format {

// Serialises a Dialog in one forward pass, with d.extended choosing the field order and widths for
// the header and all items alike. The result is laid out so that read_dialog can take it back,
// which needs d.has_font to agree with the style_set_font bit in d.style, since the reader looks
// only at that bit.
std::vector<uint8_t> write_dialog(const Dialog& d) {
    ByteWriter out;
    if (d.extended) {
        out.u16(1);      // dlgVer
        out.u16(0xFFFF); // signature
        out.u32(d.help_id);
        out.u32(d.ex_style);
        out.u32(d.style);
    } else {
        out.u32(d.style);
        out.u32(d.ex_style);
    }
    out.u16(uint16_t(d.controls.size()));
    out.u16(uint16_t(d.x));
    out.u16(uint16_t(d.y));
    out.u16(uint16_t(d.cx));
    out.u16(uint16_t(d.cy));
    out.name_or_ordinal(d.menu);
    out.name_or_ordinal(d.window_class);
    out.utf16z(d.caption);
    if (d.has_font) {
        out.u16(d.font.point_size);
        if (d.extended) {
            out.u16(d.font.weight);
            out.u8(d.font.italic);
            out.u8(d.font.charset);
        }
        out.utf16z(d.font.face);
    }
    for (const DialogControl& c : d.controls) {
        // Padding goes before each item, not after it, so nothing follows the last item's data.
        // Offsets count from the start of the template.
        out.align(4);
        if (d.extended) {
            out.u32(c.help_id);
            out.u32(c.ex_style);
            out.u32(c.style);
        } else {
            out.u32(c.style);
            out.u32(c.ex_style);
        }
        out.u16(uint16_t(c.x));
        out.u16(uint16_t(c.y));
        out.u16(uint16_t(c.cx));
        out.u16(uint16_t(c.cy));
        if (d.extended)
            out.u32(c.id);
        else
            out.u16(uint16_t(c.id));
        out.name_or_ordinal(c.window_class);
        out.name_or_ordinal(c.text);
        // Four data bytes give a size word of 6 in a plain item and 4 in an extended one.
        out.u16(creation_data_size_word(c.creation_data.size(), d.extended));
        out.bytes(c.creation_data);
    }
    return out.take();
}

} // namespace kvt::resource_format
