// The in-memory dialog template builder of the platform's own dialogs.
#include "template_builder.h"

#include <cstring>

namespace kvt::user {
namespace {

class Bytes {
  public:
    void u16(WORD v) {
        bytes_.push_back(BYTE(v & 0xFF));
        bytes_.push_back(BYTE(v >> 8));
    }
    void u32(DWORD v) {
        u16(WORD(v & 0xFFFF));
        u16(WORD(v >> 16));
    }
    // Text in a template is UTF-16; ours arrives in the ANSI code page.
    void text(std::string_view s) {
        if (!s.empty()) {
            int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
            std::vector<WCHAR> wide(size_t(n > 0 ? n : 0));
            if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), wide.data(), n);
            for (WCHAR c : wide) u16(WORD(c));
        }
        u16(0);
    }
    void u8(BYTE v) { bytes_.push_back(v); }
    void align4() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    const std::vector<BYTE>& bytes() const { return bytes_; }

  private:
    std::vector<BYTE> bytes_;
};

} // namespace

TemplateBuilder::TemplateBuilder(std::string_view caption, short cx, short cy, DWORD style)
    : caption_(caption), cx_(cx), cy_(cy), style_(style) {}

TemplateBuilder& TemplateBuilder::item(ItemClass kind, int id, std::string_view text, short x,
                                       short y, short cx, short cy, DWORD style, bool hidden) {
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
    style_ |= DS_SETFONT;
    return *this;
}

std::vector<BYTE> TemplateBuilder::bytes() {
    Bytes out;
    // Without font(): no DS_SETFONT, and the dialogs take the dialog manager's own font.
    if (extended_) {
        out.u16(1);
        out.u16(0xFFFF);
        out.u32(0); // help id
        out.u32(0); // extended style
        out.u32(style_);
    } else {
        out.u32(style_);
        out.u32(0);
    }
    out.u16(WORD(items_.size()));
    out.u16(WORD(x_));
    out.u16(WORD(y_));
    out.u16(WORD(cx_));
    out.u16(WORD(cy_));
    out.u16(0); // no menu
    out.u16(0); // the dialog class
    out.text(caption_);
    if (style_ & DS_SETFONT) {
        out.u16(font_.point_size);
        if (extended_) {
            out.u16(font_.weight);
            out.u8(font_.italic ? 1 : 0);
            out.u8(font_.charset);
        }
        out.text(font_.face);
    }
    for (const Item& it : items_) {
        out.align4();
        if (extended_) {
            out.u32(0); // help id
            out.u32(it.ex_style);
            out.u32(it.style);
        } else {
            out.u32(it.style);
            out.u32(it.ex_style);
        }
        out.u16(WORD(it.x));
        out.u16(WORD(it.y));
        out.u16(WORD(it.cx));
        out.u16(WORD(it.cy));
        if (extended_)
            out.u32(it.id);
        else
            out.u16(WORD(it.id));
        if (it.class_name.empty()) {
            out.u16(0xFFFF);
            out.u16(WORD(it.kind));
        } else {
            out.text(it.class_name);
        }
        out.text(it.text);
        out.u16(0); // no creation data
    }
    out.align4();
    return out.bytes();
}

const DLGTEMPLATE* TemplateBuilder::get() {
    std::vector<BYTE> built = bytes();
    storage_.assign((built.size() + 3) / 4, 0);
    std::memcpy(storage_.data(), built.data(), built.size());
    return reinterpret_cast<const DLGTEMPLATE*>(storage_.data());
}

} // namespace kvt::user
