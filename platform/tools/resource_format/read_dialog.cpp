// Reads DLGTEMPLATE and DLGTEMPLATEEX into the form write_dialog takes: the header, menu,
// class, caption and font, then each item on a DWORD boundary with its class, text and
// creation data.
#include "byte_reader.h"
#include "dialog_template.h"

namespace kvt::resource_format {
namespace {

// Parses a template front to back through one ByteReader, whose failure is sticky: later reads
// yield zeros or empty values. That is why read_header and read_control check nothing themselves,
// and read_dialog tests ok() once after the header and once after each item. The header decides
// the encoding and the item count that the rest depends on.
void read_header(ByteReader& in, Dialog& d, uint16_t& count) {
    uint16_t first = in.u16();
    uint16_t second = in.u16();
    d.extended = first == 1 && second == 0xFFFF;
    if (d.extended) {
        d.help_id = in.u32();
        d.ex_style = in.u32();
        d.style = in.u32();
    } else {
        // In a plain template the two words already read are the halves of the style: 0x0040 then
        // 0x80C8 give 0x80C80040, which has the font bit set.
        d.style = uint32_t(first) | uint32_t(second) << 16;
        d.ex_style = in.u32();
    }
    count = in.u16();
    d.x = int16_t(in.u16());
    d.y = int16_t(in.u16());
    d.cx = int16_t(in.u16());
    d.cy = int16_t(in.u16());
    d.menu = in.name_or_ordinal();
    d.window_class = in.name_or_ordinal();
    d.caption = in.utf16z();
    d.has_font = (d.style & style_set_font) != 0;
    if (d.has_font) {
        d.font.point_size = in.u16();
        if (d.extended) {
            d.font.weight = in.u16();
            d.font.italic = in.u8();
            d.font.charset = in.u8();
        }
        d.font.face = in.utf16z();
    }
}

DialogControl read_control(ByteReader& in, bool extended) {
    DialogControl c;
    // Alignment is relative to the start of the span, so the span has to begin at the template
    // itself.
    in.align(4);
    if (extended) {
        c.help_id = in.u32();
        c.ex_style = in.u32();
        c.style = in.u32();
    } else {
        c.style = in.u32();
        c.ex_style = in.u32();
    }
    c.x = int16_t(in.u16());
    c.y = int16_t(in.u16());
    c.cx = int16_t(in.u16());
    c.cy = int16_t(in.u16());
    c.id = extended ? in.u32() : in.u16();
    c.window_class = in.name_or_ordinal();
    c.text = in.name_or_ordinal();
    uint16_t size_word = in.u16();
    // A plain item's word counts itself, so 6 means 4 data bytes; 0 and 1 both mean none.
    size_t data_bytes = extended ? size_word : (size_word >= 2 ? size_word - 2u : 0u);
    in.bytes(c.creation_data, data_bytes);
    return c;
}

} // namespace

std::optional<Dialog> read_dialog(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    Dialog d;
    uint16_t count = 0;
    read_header(in, d, count);
    if (!in.ok()) return std::nullopt;
    d.controls.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        DialogControl c = read_control(in, d.extended);
        // Stopping at the first failed item keeps a large count from filling the list with zeroed
        // controls.
        if (!in.ok() || c.window_class.empty()) return std::nullopt;
        d.controls.push_back(std::move(c));
    }
    return d;
}

} // namespace kvt::resource_format
