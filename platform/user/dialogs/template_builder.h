// Builds dialog templates in memory for the platform's own dialogs and for programs that
// describe their dialogs at run time: a DLGTEMPLATE, or a DLGTEMPLATEEX with a font and
// classes given by name, with its items, in dialog units, in the binary form
// DialogBoxIndirectParam reads.
#pragma once

#include "win/user.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::user {

enum class ItemClass : WORD {
    button = 0x0080,
    edit = 0x0081,
    static_text = 0x0082,
    list_box = 0x0083,
    scroll_bar = 0x0084,
    combo_box = 0x0085,
};

class TemplateBuilder {
  public:
    TemplateBuilder(std::string_view caption, short cx, short cy,
                    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);

    // Adds a control; WS_CHILD and WS_VISIBLE are added unless `hidden`.
    TemplateBuilder& item(ItemClass kind, int id, std::string_view text, short x, short y, short cx,
                          short cy, DWORD style, bool hidden = false);
    // Adds a control of a class given by name, with its style exactly as given.
    TemplateBuilder& named_item(std::string_view class_name, DWORD id, std::string_view text,
                                short x, short y, short cx, short cy, DWORD style,
                                DWORD ex_style = 0);

    // Writes the extended form (DLGTEMPLATEEX with DLGITEMTEMPLATEEX items).
    TemplateBuilder& extended();
    TemplateBuilder& position(short x, short y);
    // The dialog font; adds DS_SETFONT. Weight, italic and charset exist only in the
    // extended form.
    TemplateBuilder& font(WORD point_size, std::string_view face, WORD weight = 0,
                          bool italic = false, BYTE charset = 0);
    size_t item_count() const { return items_.size(); }

    // The finished template, aligned as DialogBoxIndirectParam expects.
    const DLGTEMPLATE* get();
    // The finished template as bytes.
    std::vector<BYTE> bytes();
    // Its size in bytes, once built.
    size_t size() const { return storage_.size() * sizeof(DWORD); }

  private:
    struct Item {
        ItemClass kind;
        DWORD id;
        std::string text;
        short x, y, cx, cy;
        DWORD style;
        std::string class_name; // empty: the ordinal class `kind`
        DWORD ex_style = 0;
    };
    struct Font {
        WORD point_size = 0;
        WORD weight = 0;
        bool italic = false;
        BYTE charset = 0;
        std::string face;
    };
    std::string caption_;
    short x_ = 0, y_ = 0;
    short cx_, cy_;
    DWORD style_;
    bool extended_ = false;
    Font font_;
    std::vector<Item> items_;
    std::vector<DWORD> storage_; // DWORD elements keep the template aligned
};

} // namespace kvt::user
