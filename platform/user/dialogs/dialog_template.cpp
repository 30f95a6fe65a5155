// Reads DLGTEMPLATE and DLGTEMPLATEEX: the header, menu, class, caption and font, then each
// item on a DWORD boundary with its class, text and creation data. Every read is checked
// against the end of the bytes, so a truncated or damaged template is refused, never overrun.
#include "dialog_template.h"

#include <array>
#include <cstring>

namespace kvt::user::dialogs {
namespace {

class TemplateReader {
  public:
    explicit TemplateReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    WORD u16() {
        WORD v = 0;
        take(&v, sizeof v);
        return v;
    }
    DWORD u32() {
        DWORD v = 0;
        take(&v, sizeof v);
        return v;
    }
    BYTE u8() {
        BYTE v = 0;
        take(&v, sizeof v);
        return v;
    }

    // A NUL-terminated UTF-16 string, converted to the ANSI code page.
    std::string text() {
        std::u16string wide;
        while (ok_) {
            char16_t c = char16_t(u16());
            if (!ok_ || c == 0) break;
            wide.push_back(c);
            if (wide.size() > 0xFFFF) ok_ = false; // no field of a template is this long
        }
        if (!ok_ || wide.empty()) return {};
        int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.c_str()),
                                    int(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string out(size_t(n > 0 ? n : 0), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.c_str()),
                                int(wide.size()), out.data(), n, nullptr, nullptr);
        return out;
    }

    // 0x0000: none; 0xFFFF then an ordinal; else a string.
    NameOrId name_or_id() {
        NameOrId out;
        if (!ok_ || offset_ + 2 > bytes_.size()) {
            ok_ = false;
            return out;
        }
        WORD first;
        std::memcpy(&first, bytes_.data() + offset_, 2);
        if (first == 0xFFFF) {
            offset_ += 2;
            out.is_id = true;
            out.id = u16();
        } else {
            out.name = text();
        }
        return out;
    }

    void bytes(std::vector<BYTE>& out, size_t n) {
        if (!ok_ || offset_ + n > bytes_.size()) {
            ok_ = false;
            return;
        }
        out.insert(out.end(), bytes_.begin() + long(offset_), bytes_.begin() + long(offset_ + n));
        offset_ += n;
    }

    void align(size_t to) {
        offset_ = (offset_ + to - 1) / to * to;
        if (offset_ > bytes_.size()) ok_ = false;
    }

  private:
    void take(void* out, size_t n) {
        if (!ok_ || offset_ + n > bytes_.size()) {
            ok_ = false;
            return;
        }
        std::memcpy(out, bytes_.data() + offset_, n);
        offset_ += n;
    }

    std::span<const BYTE> bytes_;
    size_t offset_ = 0;
    bool ok_ = true;
};

struct PredefinedClass {
    WORD ordinal;
    LPCSTR name;
};

constexpr std::array<PredefinedClass, 6> predefined_classes{{
    {0x0080, "Button"},
    {0x0081, "Edit"},
    {0x0082, "Static"},
    {0x0083, "ListBox"},
    {0x0084, "ScrollBar"},
    {0x0085, "ComboBox"},
}};

} // namespace

LPCSTR predefined_class_name(WORD ordinal) {
    for (const auto& c : predefined_classes)
        if (c.ordinal == ordinal) return c.name;
    return nullptr;
}

std::optional<DialogTemplate> parse_dialog_template(std::span<const BYTE> bytes) {
    TemplateReader in(bytes);
    DialogTemplate d;
    WORD first = in.u16();
    WORD second = in.u16();
    if (!in.ok()) return std::nullopt;
    d.extended = first == 1 && second == 0xFFFF;
    if (d.extended) {
        d.help_id = in.u32();
        d.ex_style = in.u32();
        d.style = in.u32();
    } else {
        d.style = DWORD(first) | (DWORD(second) << 16);
        d.ex_style = in.u32();
    }
    WORD count = in.u16();
    d.x = short(in.u16());
    d.y = short(in.u16());
    d.cx = short(in.u16());
    d.cy = short(in.u16());
    d.menu = in.name_or_id();
    d.window_class = in.name_or_id();
    d.caption = in.text();
    if (d.style & DS_SETFONT) {
        d.has_font = true;
        d.point_size = in.u16();
        if (d.extended) {
            d.weight = in.u16();
            d.italic = in.u8() != 0;
            d.charset = in.u8();
        }
        d.face = in.text();
    }
    if (!in.ok()) return std::nullopt;
    d.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        TemplateItem item;
        in.align(4);
        if (d.extended) {
            item.help_id = in.u32();
            item.ex_style = in.u32();
            item.style = in.u32();
        } else {
            item.style = in.u32();
            item.ex_style = in.u32();
        }
        item.x = short(in.u16());
        item.y = short(in.u16());
        item.cx = short(in.u16());
        item.cy = short(in.u16());
        item.id = d.extended ? in.u32() : in.u16();
        item.window_class = in.name_or_id();
        item.text = in.name_or_id();
        WORD extra = in.u16();
        if (extra) {
            item.creation_data.resize(sizeof(WORD));
            std::memcpy(item.creation_data.data(), &extra, sizeof extra);
            // The size word of a DLGTEMPLATE item counts itself; an extended one does not.
            size_t data_bytes = d.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            in.bytes(item.creation_data, data_bytes);
        }
        if (!in.ok()) return std::nullopt;
        if (item.window_class.empty()) return std::nullopt; // an item must name its class
        d.items.push_back(std::move(item));
    }
    return d;
}

} // namespace kvt::user::dialogs
