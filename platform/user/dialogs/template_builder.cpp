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
    items_.push_back({kind, WORD(id), std::string(text), x, y, cx, cy,
                      DWORD(style | WS_CHILD | (hidden ? 0 : WS_VISIBLE))});
    return *this;
}

std::vector<BYTE> TemplateBuilder::bytes() {
    Bytes out;
    // No DS_SETFONT: the dialogs take the dialog manager's own font, whatever it is here.
    out.u32(style_);
    out.u32(0);
    out.u16(WORD(items_.size()));
    out.u16(0);
    out.u16(0);
    out.u16(WORD(cx_));
    out.u16(WORD(cy_));
    out.u16(0); // no menu
    out.u16(0); // the dialog class
    out.text(caption_);
    for (const Item& it : items_) {
        out.align4();
        out.u32(it.style);
        out.u32(0);
        out.u16(WORD(it.x));
        out.u16(WORD(it.y));
        out.u16(WORD(it.cx));
        out.u16(WORD(it.cy));
        out.u16(it.id);
        out.u16(0xFFFF);
        out.u16(WORD(it.kind));
        out.text(it.text);
        out.u16(0); // no creation data
    }
    return out.bytes();
}

const DLGTEMPLATE* TemplateBuilder::get() {
    std::vector<BYTE> built = bytes();
    storage_.assign((built.size() + 3) / 4, 0);
    std::memcpy(storage_.data(), built.data(), built.size());
    return reinterpret_cast<const DLGTEMPLATE*>(storage_.data());
}

} // namespace kvt::user
