// Mapping a screen's fields to dialog template items.
#include "screens/screen_template.h"

#include "user/dialogs/template_builder.h"

#include <array>
#include <string_view>

namespace regwiz {

namespace {

// WS_CHILD (0x40000000) with WS_VISIBLE (0x10000000). The build loop ORs it into each item's
// style, so the styles chosen below leave these two bits out; a tabbed screen uses it for the
// dialog itself as well.
constexpr std::uint32_t child_visible = 0x50000000;

enum class Caption { name, empty };

struct Keyword {
    std::string_view keyword;
    std::string_view window_class;
    std::uint32_t style;
    Caption caption;
    bool takes_focus;
};

// The keywords with a fixed class and style; the field types, check boxes, radio buttons,
// message buttons and slide shows are decided in code because their style depends on the
// field.
constexpr std::array<Keyword, 19> keywords{{
    {"COMBOBOX", "COMBOBOX", 0x00230042, Caption::empty, true},
    {"LISTBOX", "LISTBOX", 0x00230100, Caption::empty, true},
    {"DROPDOWNLISTBOX", "COMBOBOX", 0x00230003, Caption::empty, true},
    {"COUNTRYX25", "COMBOBOX", 0x00230003, Caption::empty, true},
    {"CITYX25", "COMBOBOX", 0x00230003, Caption::empty, true},
    {"BUTTON", "Button", 0x00030000, Caption::name, true},
    {"DEFPUSHBUTTON", "Button", 0x00030001, Caption::name, true},
    {"PUSHBUTTON", "Button", 0x00010000, Caption::name, true},
    {"OWNERDRAWBUTTON", "Button", 0x0001000B, Caption::name, true},
    {"DEFOWNERDRAWBUTTON", "Button", 0x0001000B, Caption::name, true},
    {"GROUPBOX", "Button", 7, Caption::name, false},
    {"STATIC", "static", 0, Caption::name, false},
    {"LTEXT", "static", 0, Caption::name, false},
    {"CTEXT", "static", 1, Caption::name, false},
    {"RTEXT", "static", 2, Caption::name, false},
    {"FRAME", "static", 7, Caption::name, false},
    {"ICON", "NewIcon", 7, Caption::name, false},
    {"PICTURE", "picture", 7, Caption::name, false},
    {"SPIN", "spinctrl", 0x00030000, Caption::name, true},
}};

constexpr Keyword spin_box{"SPINBOX", "StaticText", 0x82, Caption::name, false};

struct ItemChoice {
    std::string window_class;
    std::uint32_t style = 0;
    std::string caption;
    bool takes_focus = false;
};

// Accepts CHECKBOX itself or one character of any kind before it, such as RCHECKBOX. The length is
// tested first, so substr(1) cannot throw on an empty type.
bool letter_and_checkbox(std::string_view type) {
    return names_equal(type, "CHECKBOX") ||
           (type.size() == 9 && names_equal(type.substr(1), "CHECKBOX"));
}

// The base is a border, a group start and ES_AUTOHSCROLL. SYSINFO and FTPSTAT add ES_MULTILINE,
// ES_READONLY and scroll bars; the other types add WS_TABSTOP instead. SYSINFO comes to
// 0x00B20884, a plain field to 0x00830080.
std::uint32_t edit_style(std::string_view type) {
    constexpr std::uint32_t base = 0x00820080;
    if (names_equal(type, "SYSINFO")) return base | 0x00300804;
    if (names_equal(type, "FTPSTAT")) return base | 0x00200804;
    return base | 0x00010000;
}

// Each call of choose returns one item and writes what concerns the whole screen straight into
// `out_`. The ids stored there also reveal duplicates, so one mapper and one output belong to one
// pass over the fields. The members are references: screen, output and callback must outlive the
// mapper.
class ItemMapper {
  public:
    ItemMapper(const ScreenFile& screen, ScreenTemplate& out,
               const std::function<bool(const std::string&)>& slide_show_exists)
        : screen_(screen), out_(out), slide_show_exists_(slide_show_exists) {}

    ItemChoice choose(const FieldRecord& field);

  private:
    // A field outside any radio group counts as first and so starts a group of its own.
    bool first_of_group(std::uint16_t id) const {
        auto group = screen_.radio_group_of(id);
        return !group || group->first == id;
    }
    // Reports the keyword but still yields an item, with the keyword as its window class, so the
    // field keeps its place and id in the template.
    ItemChoice invalid(const FieldRecord& field) {
        out_.messages.push_back("Invalid Control: " + field.type);
        return {field.type, 0, "", false};
    }

    const ScreenFile& screen_;
    ScreenTemplate& out_;
    const std::function<bool(const std::string&)>& slide_show_exists_;
};

ItemChoice ItemMapper::choose(const FieldRecord& field) {
    std::string_view type = field.type;
    if (is_field_type(type)) {
        if (names_equal(type, "SYSINFO")) out_.has_system_report = true;
        return {"EDIT", edit_style(type), "", true};
    }
    if (letter_and_checkbox(type)) {
        // BS_AUTOCHECKBOX is 3; a leading R adds BS_LEFTTEXT (0x20), which puts the box to the
        // right of its text. CHECKBOX itself starts with C and gets 3.
        std::uint32_t style = (type.front() == 'R' || type.front() == 'r') ? 0x23 : 3;
        // WS_GROUP and WS_TABSTOP go only to the first button of a group, so Tab stops there once
        // and the arrow keys move inside it. In a group from 30 to 31, button 30 gets 0x00030003
        // and 31 stays at 3.
        if (first_of_group(field.id)) style |= 0x00030000;
        return {"Button", style, field.name, true};
    }
    if (names_equal(type, "RADIO")) {
        std::uint32_t style = 9;
        auto group = screen_.radio_group_of(field.id);
        if (!group)
            out_.messages.push_back("No Group Description for RADIO Control " +
                                    std::to_string(field.id));
        if (!group || group->first == field.id) style |= 0x00030000;
        return {"Button", style, field.name, true};
    }
    if (names_equal(type, "MESSAGEBUTTON")) {
        // The first message button wins: its id is stored below, and a second one finds it set and
        // becomes an invalid item.
        if (out_.message_button_id) return invalid(field);
        out_.message_button_id = field.id;
        return {"Button", 0x00010000, field.name, true};
    }
    if (names_equal(type, "SLIDESHOW")) {
        if (out_.slide_show_id) return invalid(field);
        out_.slide_show_id = field.id;
        // An empty callback counts as a missing show. The field then becomes a group box (style 7)
        // whose caption names the file; `slide_show_id` is set either way.
        if (slide_show_exists_ && slide_show_exists_(field.name))
            return {"SlideShow", 0, field.name, false};
        return {"Button", 7, "Slideshow file " + field.name + " not found!", false};
    }
    for (const Keyword& k : keywords) {
        if (!names_equal(type, k.keyword)) continue;
        if (names_equal(type, "COUNTRYX25") || names_equal(type, "CITYX25"))
            out_.access_number_ids.push_back(field.id);
        return {std::string(k.window_class), k.style, k.caption == Caption::name ? field.name : "",
                k.takes_focus};
    }
    if (names_equal(type, spin_box.keyword))
        return {std::string(spin_box.window_class), spin_box.style, field.name, false};
    return invalid(field);
}

} // namespace

ScreenTemplate
build_screen_template(const ScreenFile& screen, ScreenMode mode,
                      const std::function<bool(const std::string&)>& slide_show_exists) {
    ScreenTemplate out;
    const ProfileText& t = screen.text;
    std::string title = t.text("Misc", "Title", "", 260);
    bool tabbed = mode == ScreenMode::tabbed;
    std::uint32_t style = tabbed ? child_visible : 0x90000000;
    // WS_CAPTION is set only for a non-empty title. DS_MODALFRAME (0x80) follows from Border,
    // which counts as 1 when the key is missing.
    if (!title.empty()) style |= 0x00C00000;
    if (t.number("Misc", "Border", 1) != 0) style |= 0x80;
    auto width = static_cast<short>(t.number("Misc", "Width", 100));
    auto height = static_cast<short>(t.number("Misc", "Height", 100));
    kvt::user::TemplateBuilder builder(title, width, height, style);
    builder.extended();
    // A tabbed page sits 16 dialog units down; Horz, Vert, FontSize and FontName are read for a
    // plain screen only.
    if (tabbed) {
        builder.position(0, 16);
    } else {
        builder.position(static_cast<short>(t.number("Misc", "Horz", 0)),
                         static_cast<short>(t.number("Misc", "Vert", 0)));
        builder.font(static_cast<WORD>(t.number("Misc", "FontSize", 8)),
                     t.text("Misc", "FontName", "MS Sans Serif", 36));
    }
    ItemMapper mapper(screen, out, slide_show_exists);
    // Items keep the order of the fields, which is also the dialog's Tab order; `first_focus`
    // stays unset when no field takes the focus.
    for (const FieldRecord& field : screen.fields) {
        ItemChoice choice = mapper.choose(field);
        if (choice.takes_focus && !out.first_focus) out.first_focus = field.id;
        builder.named_item(choice.window_class, field.id, choice.caption, field.x, field.y,
                           field.cx, field.cy, choice.style | child_visible);
    }
    std::vector<BYTE> bytes = builder.bytes();
    out.bytes.assign(bytes.begin(), bytes.end());
    return out;
}

} // namespace regwiz
