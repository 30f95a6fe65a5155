// MENU and MENUEX: POPUP blocks and MENUITEMs (text, id and options; SEPARATOR).
#include "menu_template.h"
#include "script_parser.h"

namespace kvt::rc {
namespace {

// Options of classic MENU items.
struct MenuOption {
    std::string_view keyword;
    uint16_t flag;
};
// Several options may follow one item; parse_menu ORs their bits together, so "GRAYED, CHECKED"
// gives 0x0001 | 0x0008 = 0x0009.
constexpr MenuOption menu_options[] = {
    {"CHECKED", 0x0008},      {"GRAYED", 0x0001},    {"INACTIVE", 0x0002},
    {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
};

constexpr uint32_t mft_separator = 0x800;

} // namespace

void ScriptParser::parse_menu(ResourceId name, bool extended) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    // A LANGUAGE statement inside the menu changes this copy alone, so the script-wide language_
    // still holds for the next resource.
    uint16_t language = language_;
    optional_statements(language);

    auto options = [&](MenuItem& item) {
        for (;;) {
            // The comma between options is optional, but one that was read must be followed by an
            // option; the flag lets the loop tell a dangling comma from the plain end of the list.
            bool comma = accept_comma();
            const Token& t = lexer_.peek();
            const MenuOption* found = nullptr;
            for (const MenuOption& o : menu_options)
                if (t.is_keyword(o.keyword)) found = &o;
            if (!found) {
                if (comma) fail("expected a menu option, found " + describe(t));
                return;
            }
            item.flags |= found->flag;
            lexer_.next();
        }
    };
    // MENUEX arguments may be left empty ("MENUITEM "x", , MFT_STRING").
    auto optional_number = [&](uint32_t& into) -> bool {
        // The result says whether a comma was there, not whether a number was read, so the caller
        // goes on to the next argument after an empty one. For ", , 0x800" the id keeps its
        // default and the type becomes 0x800.
        if (!accept_comma()) return false;
        if (!lexer_.peek().is_punct(',') && starts_expression(lexer_.peek()))
            into = expression().value;
        return true;
    };

    // A lambda cannot name itself, so it receives itself as self to recurse into a popup's
    // children.
    auto parse_items = [&](auto& self, std::vector<MenuItem>& items) -> void {
        expect_begin(extended ? "MENUEX" : "MENU");
        while (!accept_end()) {
            Token keyword = lexer_.next();
            MenuItem item;
            if (keyword.is_keyword("MENUITEM")) {
                if (lexer_.peek().is_keyword("SEPARATOR")) {
                    lexer_.next();
                    if (extended) item.type = mft_separator;
                } else {
                    item.text = string_text("the item's text");
                    if (extended) {
                        if (optional_number(item.id) && optional_number(item.type))
                            optional_number(item.state);
                    } else {
                        // Unlike MENUEX, where each argument may be missing, a classic item must
                        // give its id.
                        expect_punct(',', "',' after the item's text");
                        item.id = expression().value;
                        options(item);
                    }
                }
            } else if (keyword.is_keyword("POPUP")) {
                item.popup = true;
                item.text = string_text("the popup's text");
                if (extended) {
                    // The && chain stops at the first missing comma, which leaves the remaining
                    // fields at their defaults.
                    if (optional_number(item.id) && optional_number(item.type) &&
                        optional_number(item.state))
                        optional_number(item.help_id);
                } else {
                    options(item);
                }
                // The nested block is read into the item before the item is moved into the list
                // below.
                self(self, item.children);
            } else {
                fail_at(keyword.where, "expected MENUITEM or POPUP, found " + describe(keyword));
            }
            items.push_back(std::move(item));
        }
    };
    std::vector<MenuItem> items;
    parse_items(parse_items, items);
    add({ResourceId::from_ordinal(resource_type::menu), std::move(name), language,
         extended ? write_menuex(items) : write_menu(items)},
        where);
}

} // namespace kvt::rc
