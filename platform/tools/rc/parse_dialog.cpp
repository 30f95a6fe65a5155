// DIALOG and DIALOGEX: the header, the optional statements (STYLE, EXSTYLE, CAPTION, FONT,
// MENU, CLASS) and the controls, with the default styles Win32's compiler gives each kind.
#include "resource_format/dialog_template.h"
#include "script_parser.h"
#include "symbols.h"
#include "unicode.h"

#include <optional>

namespace kvt::rc {
namespace {

using namespace style;
using resource_format::Dialog;
using resource_format::DialogControl;
using resource_format::write_dialog;

// The predefined window classes, stored as ordinals.
struct PredefinedClass {
    std::string_view name;
    uint16_t ordinal;
};
constexpr PredefinedClass predefined_classes[] = {
    {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
    {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
};

// Case is ignored, so "Button" in a script finds BUTTON. An empty result means the class is not
// predefined, and the caller stores its name as text instead of an ordinal.
std::optional<uint16_t> predefined_class(std::string_view name) {
    for (const PredefinedClass& c : predefined_classes)
        if (equals_ignoring_case(c.name, name)) return c.ordinal;
    return std::nullopt;
}

// The control statements other than CONTROL: class, the styles added to WS_CHILD |
// WS_VISIBLE, whether the statement starts with a text, and the style bits that form one
// enumerated type field: a type given in the statement replaces the default's instead of
// being ORed into it (CBS_DROPDOWN over the default CBS_SIMPLE would make a drop-down list).
struct ControlKind {
    std::string_view keyword;
    // One of the ordinals listed in predefined_classes.
    uint16_t window_class;
    uint32_t default_style;
    bool has_text;
    // Zero for a kind without such a field; a style given in the statement then never removes part
    // of the default.
    uint32_t type_field = 0;
};
constexpr ControlKind control_kinds[] = {
    {"LTEXT", 0x82, ss_left | ws_group, true},
    {"RTEXT", 0x82, ss_right | ws_group, true},
    {"CTEXT", 0x82, ss_center | ws_group, true},
    {"PUSHBUTTON", 0x80, bs_pushbutton | ws_tabstop, true},
    {"DEFPUSHBUTTON", 0x80, bs_defpushbutton | ws_tabstop, true},
    {"PUSHBOX", 0x80, bs_pushbox | ws_tabstop, true},
    {"CHECKBOX", 0x80, bs_checkbox | ws_tabstop, true},
    {"AUTOCHECKBOX", 0x80, bs_autocheckbox | ws_tabstop, true},
    {"RADIOBUTTON", 0x80, bs_radiobutton | ws_tabstop, true},
    {"AUTORADIOBUTTON", 0x80, bs_autoradiobutton | ws_tabstop, true},
    {"STATE3", 0x80, bs_3state | ws_tabstop, true},
    {"AUTO3STATE", 0x80, bs_auto3state | ws_tabstop, true},
    {"GROUPBOX", 0x80, bs_groupbox, true},
    {"EDITTEXT", 0x81, es_left | ws_border | ws_tabstop, false},
    {"LISTBOX", 0x83, lbs_notify | ws_border, false},
    {"COMBOBOX", 0x85, cbs_simple | ws_tabstop, false, cbs_type_field},
    {"SCROLLBAR", 0x84, sbs_horz, false},
    {"ICON", 0x82, ss_icon, true},
};

// Used when the dialog has no STYLE statement; a STYLE replaces it whole rather than adding to it.
constexpr uint32_t default_dialog_style = ws_popup | ws_border | ws_sysmenu;

} // namespace

// Fills d in the order of the script (position and size, statements, controls) and turns it into
// bytes at the end. The dialog's style is settled only after the statement loop, because CAPTION
// and FONT affect it and may come before or after STYLE.
void ScriptParser::parse_dialog(ResourceId name, bool extended) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    // Accepts the signed and the unsigned spelling of a 16-bit value: -1 and 65535 are stored as
    // the same 16 bits, while -32769 and 65536 are refused.
    auto coordinate = [&]() -> int16_t {
        SourceLocation at = lexer_.location();
        auto v = int32_t(expression().value);
        if (v < -32768 || v > 65535)
            fail_at(at, "coordinate " + std::to_string(v) + " is out of range");
        return int16_t(v);
    };
    Dialog d;
    d.extended = extended;
    d.x = coordinate();
    expect_punct(',', "',' after the dialog's x");
    d.y = coordinate();
    expect_punct(',', "',' after the dialog's y");
    d.cx = coordinate();
    expect_punct(',', "',' after the dialog's width");
    d.cy = coordinate();
    // Only DIALOGEX has a help id here. In a DIALOG a comma after the height stays unread, ends
    // the statement loop below and reaches expect_begin().
    if (extended && accept_comma()) d.help_id = expression().value;

    // A LANGUAGE statement below changes this copy, which is the language the dialog is added
    // with.
    uint16_t language = language_;
    // Empty until a STYLE is read, which tells "STYLE 0" from no STYLE at all: the first starts
    // from 0, the second from default_dialog_style.
    std::optional<Style> given_style;
    bool has_caption = false;
    // The statements may come in any order, and a later STYLE, EXSTYLE or CAPTION replaces an
    // earlier one. The first token that starts none of them ends the loop.
    for (;;) {
        const Token& t = lexer_.peek();
        if (t.is_keyword("STYLE")) {
            lexer_.next();
            given_style = style();
        } else if (t.is_keyword("EXSTYLE")) {
            lexer_.next();
            d.ex_style = expression().value;
        } else if (t.is_keyword("CAPTION")) {
            lexer_.next();
            d.caption = string_text("the caption's text");
            has_caption = true;
        } else if (t.is_keyword("FONT")) {
            lexer_.next();
            d.has_font = true;
            d.font.point_size = uint16_t(expression().value);
            expect_punct(',', "',' after the font's size");
            d.font.face = string_text("the font's face name");
            // Weight, italic and character set belong to DIALOGEX; a DIALOG ignores them.
            if (accept_comma()) {
                d.font.weight = uint16_t(expression().value);
                if (accept_comma()) {
                    // Any nonzero value is stored as 1.
                    d.font.italic = uint8_t(expression().value != 0);
                    if (accept_comma()) d.font.charset = uint8_t(expression().value);
                }
            }
        } else if (t.is_keyword("MENU")) {
            lexer_.next();
            ResourceId menu = resource_id();
            d.menu = menu.is_name ? NameOrOrdinal::from_name(*utf8_to_utf16(menu.name))
                                  : NameOrOrdinal::from_ordinal(menu.ordinal);
        } else if (t.is_keyword("CLASS")) {
            lexer_.next();
            if (lexer_.peek().kind == TokenKind::String)
                d.window_class = NameOrOrdinal::from_name(string_text("the class name"));
            else
                d.window_class = NameOrOrdinal::from_ordinal(uint16_t(expression().value));
        } else if (t.is_keyword("LANGUAGE")) {
            lexer_.next();
            language = language_arguments();
        } else if (t.is_keyword("CHARACTERISTICS") || t.is_keyword("VERSION")) {
            // The value is read to get past the statement and then dropped.
            lexer_.next();
            expression();
        } else {
            break;
        }
    }
    uint32_t dialog_style = given_style ? given_style->set : default_dialog_style;
    // The caption's bit goes in before the bits under NOT come out, so "STYLE NOT WS_CAPTION" wins
    // even when the dialog has a CAPTION.
    if (has_caption) dialog_style |= ws_caption;
    if (given_style) dialog_style &= ~given_style->cleared;
    // The font fields are present exactly when DS_SETFONT says so, or the template would
    // not parse back.
    if (d.has_font)
        dialog_style |= ds_setfont;
    else
        dialog_style &= ~ds_setfont;
    d.style = dialog_style;

    // Kept for the error about too many controls, which concerns the whole block rather than one
    // statement.
    SourceLocation begin_at = lexer_.location();
    expect_begin("dialog");
    while (!accept_end()) {
        Token keyword = lexer_.next();
        if (keyword.kind != TokenKind::Identifier)
            fail_at(keyword.where, "expected a control statement, found " + describe(keyword));
        DialogControl c;
        // The text may be a number instead, the ordinal of a resource, such as the icon that an
        // ICON statement shows.
        auto control_text = [&] {
            if (lexer_.peek().kind == TokenKind::String)
                c.text = NameOrOrdinal::from_name(string_text("the control's text"));
            else
                c.text = NameOrOrdinal::from_ordinal(uint16_t(expression().value));
            expect_punct(',', "',' after the control's text");
        };
        // Reads the optional end of a control statement and sets its final style. Each part is
        // read only if its comma is there, so the statement may stop after any of them; the style
        // is set even when nothing follows.
        auto trailing = [&](bool style_first, uint32_t base_style, uint32_t type_field = 0) {
            // [, style [, exstyle [, helpid]]] for the kinds; [, exstyle [, helpid]] for CONTROL.
            Style s;
            if (style_first && accept_comma()) s = style();
            // CBS_SIMPLE is 1 and CBS_DROPDOWN is 2; ORed together they would be 3, which is
            // CBS_DROPDOWNLIST. If the given style has no bits in the field, the default type
            // stays.
            if (s.set & type_field) base_style &= ~type_field;
            c.style = s.apply(base_style);
            if (accept_comma()) {
                c.ex_style = expression().value;
                // A help id can follow only an extended style, and only in a DIALOGEX.
                if (extended && accept_comma()) c.help_id = expression().value;
            }
        };
        // CONTROL is kept out of the table because it names its own class and puts the style
        // before the coordinates, where the other kinds have it after them.
        if (keyword.is_keyword("CONTROL")) {
            control_text();
            c.id = expression().value;
            expect_punct(',', "',' after the control's id");
            const Token& cls = lexer_.peek();
            if (cls.kind == TokenKind::String) {
                std::u16string class_name = string_text("the class name");
                // The narrow copy serves only the lookup; a class that is not predefined is stored
                // with its UTF-16 text.
                std::string narrow = utf16_to_utf8(class_name);
                if (auto ordinal = predefined_class(narrow))
                    c.window_class = NameOrOrdinal::from_ordinal(*ordinal);
                else
                    c.window_class = NameOrOrdinal::from_name(class_name);
            } else if (cls.kind == TokenKind::Identifier && !starts_expression(cls)) {
                // A bare word is taken as a class name only when starts_expression() turns it
                // down; otherwise the class is read as a number below.
                Token word = lexer_.next();
                if (auto ordinal = predefined_class(word.text))
                    c.window_class = NameOrOrdinal::from_ordinal(*ordinal);
                else
                    c.window_class = NameOrOrdinal::from_name(*utf8_to_utf16(word.text));
            } else {
                c.window_class = NameOrOrdinal::from_ordinal(uint16_t(expression().value));
            }
            expect_punct(',', "',' after the control's class");
            Style s = style();
            expect_punct(',', "',' after the control's style");
            c.x = coordinate();
            expect_punct(',', "',' after the control's x");
            c.y = coordinate();
            expect_punct(',', "',' after the control's y");
            c.cx = coordinate();
            expect_punct(',', "',' after the control's width");
            c.cy = coordinate();
            // No defaults of a kind apply here, even for a predefined class: a button that needs a
            // tab stop must name WS_TABSTOP in its style.
            c.style = s.apply(ws_child | ws_visible);
            // The style has been read already, so this call reads just the extended style and the
            // help id. It gets the finished style as its base because it assigns c.style again.
            trailing(false, c.style);
        } else {
            const ControlKind* kind = nullptr;
            // The keywords in the table all differ, so at most one row matches.
            for (const ControlKind& k : control_kinds)
                if (keyword.is_keyword(k.keyword)) kind = &k;
            if (!kind) fail_at(keyword.where, "unknown control statement '" + keyword.text + "'");
            c.window_class = NameOrOrdinal::from_ordinal(kind->window_class);
            if (kind->has_text) control_text();
            c.id = expression().value;
            expect_punct(',', "',' after the control's id");
            c.x = coordinate();
            expect_punct(',', "',' after the control's x");
            c.y = coordinate();
            uint32_t base = ws_child | ws_visible | kind->default_style;
            // An icon's size may be left out; cx and cy then keep their initial values. A style
            // can follow only when both are given, since trailing() runs inside that branch.
            if (kind->keyword == "ICON") {
                // ICON text, id, x, y [, width, height [, style [, exstyle]]]
                c.style = base;
                if (accept_comma()) {
                    c.cx = coordinate();
                    expect_punct(',', "',' after the icon's width");
                    c.cy = coordinate();
                    trailing(true, base);
                }
            } else {
                expect_punct(',', "',' after the control's y");
                c.cx = coordinate();
                expect_punct(',', "',' after the control's width");
                c.cy = coordinate();
                trailing(true, base, kind->type_field);
            }
        }
        // The dialog's own block is already open, so a BEGIN straight after a control can only
        // start that control's creation data.
        if (at_begin()) {
            if (!extended) fail("creation data needs a DIALOGEX");
            c.creation_data = inline_data();
            // The length is kept in a 16-bit field of the template, which sets this limit.
            if (c.creation_data.size() > 0xFFFF) fail("creation data is longer than 65535 bytes");
        }
        d.controls.push_back(std::move(c));
        // The template counts its controls in 16 bits. The test runs after each one is added, so
        // 65535 controls pass and the next one stops the parse.
        if (d.controls.size() > 0xFFFF) fail_at(begin_at, "too many controls in one dialog");
    }
    add({ResourceId::from_ordinal(resource_type::dialog), std::move(name), language,
         write_dialog(d)},
        where);
}

} // namespace kvt::rc
