// The in-memory dialog template builder of the platform's own dialogs.
#include "template_builder.h"

#include "resource_format/dialog_template.h"

#include <cstring>

namespace kvt::user {
namespace {

namespace format = kvt::resource_format;

// Text in a template is UTF-16; ours arrives in the ANSI code page.
std::u16string wide(std::string_view s) {
    // MultiByteToWideChar treats a source length of zero as an error, so empty text has to return
    // before the call.
    if (s.empty()) return {};
    // This first call has no output buffer and only measures. The length is passed explicitly, so
    // the view needs no terminator and n counts none.
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(size_t(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

} // namespace

TemplateBuilder::TemplateBuilder(std::string_view caption, short cx, short cy, DWORD style)
    : caption_(caption), cx_(cx), cy_(cy), style_(style) {}

TemplateBuilder& TemplateBuilder::item(ItemClass kind, int id, std::string_view text, short x,
                                       short y, short cx, short cy, DWORD style, bool hidden) {
    // The id is cut to 16 bits here: -1 is stored as 0x0000FFFF, not 0xFFFFFFFF. named_item()
    // keeps all 32 bits of its id.
    items_.push_back({kind,
                      DWORD(WORD(id)),
                      std::string(text),
                      x,
                      y,
                      cx,
                      cy,
                      DWORD(style | WS_CHILD | (hidden ? 0 : WS_VISIBLE)),
                      {},
                      0});
    return *this;
}

TemplateBuilder& TemplateBuilder::named_item(std::string_view class_name, DWORD id,
                                             std::string_view text, short x, short y, short cx,
                                             short cy, DWORD style, DWORD ex_style) {
    // The kind is only a filler here: bytes() ignores it as long as the class name is not empty.
    items_.push_back({ItemClass::static_text, id, std::string(text), x, y, cx, cy, style,
                      std::string(class_name), ex_style});
    return *this;
}

TemplateBuilder& TemplateBuilder::extended() {
    extended_ = true;
    return *this;
}

TemplateBuilder& TemplateBuilder::position(short x, short y) {
    x_ = x;
    y_ = y;
    return *this;
}

TemplateBuilder& TemplateBuilder::font(WORD point_size, std::string_view face, WORD weight,
                                       bool italic, BYTE charset) {
    font_ = {point_size, weight, italic, charset, std::string(face)};
    // bytes() decides from this style bit, not from font_, whether the template carries a font.
    style_ |= DS_SETFONT;
    return *this;
}

// Builds afresh from the current settings on each call and leaves storage_ alone, so size()
// changes only through get().
std::vector<BYTE> TemplateBuilder::bytes() {
    format::Dialog d;
    d.extended = extended_;
    d.style = style_;
    d.x = x_;
    d.y = y_;
    d.cx = cx_;
    d.cy = cy_;
    d.caption = wide(caption_);
    // Without font(): no DS_SETFONT, and the dialogs take the dialog manager's own font.
    d.has_font = (style_ & DS_SETFONT) != 0;
    d.font = {font_.point_size, font_.weight, BYTE(font_.italic ? 1 : 0), font_.charset,
              wide(font_.face)};
    for (const Item& it : items_) {
        format::DialogControl c;
        c.ex_style = it.ex_style;
        c.style = it.style;
        c.x = it.x;
        c.y = it.y;
        c.cx = it.cx;
        c.cy = it.cy;
        c.id = it.id;
        c.window_class = it.class_name.empty()
                             ? format::NameOrOrdinal::from_ordinal(WORD(it.kind))
                             : format::NameOrOrdinal::from_name(wide(it.class_name));
        c.text = format::NameOrOrdinal::from_name(wide(it.text));
        d.controls.push_back(std::move(c));
    }
    std::vector<BYTE> out = format::write_dialog(d);
    // Pads with zeros to a whole number of DWORDs: 61 bytes become 64, while 64 stay 64.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

const DLGTEMPLATE* TemplateBuilder::get() {
    std::vector<BYTE> built = bytes();
    // bytes() has already padded the length, so the division is exact: 64 bytes take 16 elements,
    // and size() then reports 64.
    storage_.assign((built.size() + 3) / 4, 0);
    std::memcpy(storage_.data(), built.data(), built.size());
    // The pointer leads into storage_, so it holds only until the next get() or the end of the
    // builder. Items added later appear only after another get().
    return reinterpret_cast<const DLGTEMPLATE*>(storage_.data());
}

} // namespace kvt::user
