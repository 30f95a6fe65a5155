// Writes MENU templates (a version/offset header, then per item its flags, an id unless
// it is a popup, and its text; MF_END on the last item of every level) and MENUEX
// templates (DWORD type, state and id, a WORD of MF_END/popup bits, the text, DWORD
// alignment, and a help id before a popup's items).
#include "menu_template.h"

#include "resource_format/byte_writer.h"

namespace kvt::rc {
namespace {

using resource_format::ByteWriter;

void write_items(ByteWriter& out, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        uint16_t flags = uint16_t(item.flags);
        if (item.popup) flags |= mf_popup;
        if (i + 1 == items.size()) flags |= mf_end;
        out.u16(flags);
        if (!item.popup) out.u16(uint16_t(item.id));
        out.utf16z(item.text);
        if (item.popup) write_items(out, item.children);
    }
}

void write_items_ex(ByteWriter& out, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        out.align(4);
        out.u32(item.type);
        out.u32(item.state);
        out.u32(item.id);
        uint16_t resinfo = 0;
        if (item.popup) resinfo |= 0x01;
        if (i + 1 == items.size()) resinfo |= mf_end;
        out.u16(resinfo);
        out.utf16z(item.text);
        out.align(4);
        if (item.popup) {
            out.u32(item.help_id);
            write_items_ex(out, item.children);
        }
    }
}

} // namespace

std::vector<uint8_t> write_menu(const std::vector<MenuItem>& items) {
    ByteWriter out;
    out.u16(0); // version
    out.u16(0); // header size
    write_items(out, items);
    return out.take();
}

std::vector<uint8_t> write_menuex(const std::vector<MenuItem>& items) {
    ByteWriter out;
    out.u16(1); // version
    out.u16(4); // offset from here to the first item
    out.u32(0); // the menu's help id
    write_items_ex(out, items);
    return out.take();
}

} // namespace kvt::rc
