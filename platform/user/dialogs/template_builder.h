// Builds dialog templates in memory for the platform's own dialogs: a DLGTEMPLATE with its
// items, in dialog units, in the binary form DialogBoxIndirectParam reads.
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

    // The finished template, aligned as DialogBoxIndirectParam expects.
    const DLGTEMPLATE* get();
    // The finished template as bytes.
    std::vector<BYTE> bytes();
    // Its size in bytes, once built.
    size_t size() const { return storage_.size() * sizeof(DWORD); }

  private:
    struct Item {
        ItemClass kind;
        WORD id;
        std::string text;
        short x, y, cx, cy;
        DWORD style;
    };
    std::string caption_;
    short cx_, cy_;
    DWORD style_;
    std::vector<Item> items_;
    std::vector<DWORD> storage_; // DWORD elements keep the template aligned
};

} // namespace kvt::user
