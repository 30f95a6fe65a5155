// The talk program's use of the code-set library: the Options menu with its Character Set popup,
// the [Talk] CharacterSet setting, the library's lifetime, and the panes' font and clipboard
// text while it converts.
#include "code_page_text.h"
#include "convrs32_ids.h"
#include "talk_program.h"

#include "kvtut32.h"
#include "win/resource.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace talk {

namespace {

constexpr const char* settings_section = "Talk";
constexpr const char* library_name = "DADU32.DLL";
constexpr int talk_context_kind = 0;
// Commands 3000 to 3009 pick code sets 1 to 10.
constexpr UINT code_set_base = 2999;
constexpr UINT first_code_set_item = code_set_base + 1;
constexpr UINT last_code_set_item = code_set_base + 10;
constexpr UINT options_position = 1;
constexpr int setting_limit = 32; // the name read back holds at most 31 characters
// The Windows code set the panes hold while converting.
constexpr UINT pane_code_page = 1252;

std::string resource_string(UINT id, const char* fallback) {
    const Program& p = program();
    char text[256] = "";
    if (LoadStringA(p.resources, id, text, sizeof text) > 0 ||
        LoadStringA(p.instance, id, text, sizeof text) > 0)
        return text;
    return fallback;
}

HMENU character_set_menu() {
    const Program& p = program();
    HMENU bar = p.window ? GetMenu(p.window) : nullptr;
    HMENU options = bar ? GetSubMenu(bar, int(options_position)) : nullptr;
    return options ? GetSubMenu(options, 0) : nullptr;
}

} // namespace

void load_code_sets() {
    Program& p = program();
    p.code_set_item = 0;
    p.code_sets.load(library_name, talk_context_kind);
}

void add_code_set_menu(HWND window) {
    Program& p = program();
    HMENU bar = GetMenu(window);
    if (!p.code_sets.converting() || !bar) return;
    const std::string windows_name = p.code_sets.name_of(p.code_sets.windows_code_set());
    char wanted[setting_limit] = "";
    GetProfileStringKVT(settings_section, "CharacterSet", windows_name.c_str(), wanted,
                        sizeof wanted, 0, 0);
    HMENU popup = CreatePopupMenu();
    UINT chosen = 0, windows_item = 0;
    // The commands reserved for code sets hold ten of them; further ones are not offered.
    for (int code_set = 1; code_set < p.code_sets.code_set_count() &&
                           code_set_base + UINT(code_set) <= last_code_set_item;
         ++code_set) {
        const std::string name = p.code_sets.name_of(code_set);
        const UINT item = code_set_base + UINT(code_set);
        AppendMenuA(popup, MF_STRING, item, name.c_str());
        if (!chosen && name == wanted) chosen = item;
        if (!windows_item && name == windows_name) windows_item = item;
    }
    HMENU options = CreatePopupMenu();
    AppendMenuA(options, MF_POPUP, UINT_PTR(popup),
                resource_string(IDS_CHARACTER_SET, "&Character Set").c_str());
    InsertMenuA(bar, options_position, MF_BYPOSITION | MF_POPUP, UINT_PTR(options),
                resource_string(IDS_OPTIONS, "O&ptions").c_str());
    DrawMenuBar(window);
    if (!chosen) chosen = windows_item;
    if (chosen) choose_code_set(chosen);
}

bool choose_code_set(UINT command) {
    Program& p = program();
    if (!p.code_sets.converting() || command < first_code_set_item ||
        command > last_code_set_item ||
        int(command - code_set_base) >= p.code_sets.code_set_count())
        return false;
    p.code_sets.select_host_code_set(int(command - code_set_base));
    if (HMENU popup = character_set_menu()) {
        if (p.code_set_item) CheckMenuItem(popup, p.code_set_item, MF_BYCOMMAND | MF_UNCHECKED);
        CheckMenuItem(popup, command, MF_BYCOMMAND | MF_CHECKED);
    }
    p.code_set_item = command;
    return true;
}

// The system's fixed font, in the character set of the text the conversion gives (the stock
// font itself draws in the ANSI code page).
HFONT create_converted_text_font() {
    LOGFONTA look{};
    if (!GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof look, &look)) return nullptr;
    look.lfCharSet = ANSI_CHARSET;
    return CreateFontIndirectA(&look);
}

std::string pane_text_for_clipboard(std::string_view text) {
    if (!program().code_sets.converting()) return std::string(text);
    return netutil::text_in_code_page(text, pane_code_page, GetACP());
}

std::string clipboard_text_for_panes(std::string_view text) {
    if (!program().code_sets.converting()) return std::string(text);
    return netutil::text_in_code_page(text, GetACP(), pane_code_page);
}

void finish_code_sets() {
    Program& p = program();
    if (p.code_sets.converting() && p.code_set_item) {
        const std::string name = p.code_sets.name_of(int(p.code_set_item - code_set_base));
        WriteProfileStringKVT(settings_section, "CharacterSet", name.c_str());
    }
    p.code_sets.unload();
    p.code_set_item = 0;
}

} // namespace talk
