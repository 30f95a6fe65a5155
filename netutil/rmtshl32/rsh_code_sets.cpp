// The remote shell's use of the code-set library: the Character Set popup of the Options menu,
// the [Remote Shell] CharacterSet setting, and the library's lifetime.
#include "rmtshl32_ids.h"
#include "rsh_client.h"

#include "kvtut32.h"

namespace rsh {

namespace {

// Offers the library's code sets in a popup at the end of the Options menu, makes the picked one
// the host's, and stores the pick by name when the window goes. Control runs from start_code_sets,
// which needs the menu loaded, through choose_code_set for each pick, to finish_code_sets. They
// share client().code_sets and code_set_item, which holds a command identifier, or 0 while nothing
// is chosen. A code set's number is its command less IDM_DISPLAY_OPTIONS.
constexpr const char* settings_section = "Remote Shell";
constexpr const char* library_name = "KXCCSS.DLL";
constexpr int remote_shell_context_kind = 1;
// Commands IDM_DISPLAY_OPTIONS + 1 to + 10 pick code sets 1 to 10.
constexpr UINT first_code_set_item = IDM_DISPLAY_OPTIONS + 1;
constexpr UINT last_code_set_item = IDM_DISPLAY_OPTIONS + 10;
constexpr int options_menu_position = 1;

// The popup is found by its place, as the last item of Options, so an item appended after it would
// hide it from here.
HMENU character_set_menu() {
    ClientState& state = client();
    HMENU options = state.menu ? GetSubMenu(state.menu, options_menu_position) : nullptr;
    if (!options) return nullptr;
    const int last = GetMenuItemCount(options) - 1;
    return last >= 0 ? GetSubMenu(options, last) : nullptr;
}

void check_only(UINT item) {
    HMENU popup = character_set_menu();
    if (!popup) return;
    for (UINT id = first_code_set_item; id <= last_code_set_item; ++id)
        CheckMenuItem(popup, id, MF_BYCOMMAND | (id == item ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

void start_code_sets() {
    ClientState& state = client();
    state.code_set_item = 0;
    if (!state.code_sets.load(library_name, remote_shell_context_kind) ||
        !state.code_sets.converting())
        return;
    char wanted[256] = "";
    const std::string windows_name = state.code_sets.name_of(state.code_sets.windows_code_set());
    GetProfileStringKVT(settings_section, "CharacterSet", windows_name.c_str(), wanted,
                        sizeof wanted, 0, 0);
    HMENU popup = CreatePopupMenu();
    const int count = state.code_sets.code_set_count();
    int chosen = 0;
    // The commands reserved for code sets hold ten of them; further ones are not offered.
    for (int code_set = 1;
         code_set < count && first_code_set_item + UINT(code_set) - 1 <= last_code_set_item;
         ++code_set) {
        const std::string name = state.code_sets.name_of(code_set);
        AppendMenuA(popup, MF_STRING, IDM_DISPLAY_OPTIONS + UINT(code_set), name.c_str());
        // The stored name wins wherever it stands: with the Windows set at 2 and the stored one at
        // 5, chosen goes from 2 to 5; the other way round it stays at 2.
        if (name == wanted || (!chosen && name == windows_name)) chosen = code_set;
    }
    HMENU options = state.menu ? GetSubMenu(state.menu, options_menu_position) : nullptr;
    // Until it is appended the popup belongs to no menu, so it has to be destroyed here.
    if (!options) {
        DestroyMenu(popup);
        return;
    }
    AppendMenuA(options, MF_POPUP, UINT_PTR(popup), "&Character Set");
    if (state.window) DrawMenuBar(state.window);
    if (chosen) choose_code_set(IDM_DISPLAY_OPTIONS + UINT(chosen));
}

bool choose_code_set(UINT command) {
    ClientState& state = client();
    if (!state.code_sets.converting() || command < first_code_set_item ||
        command > last_code_set_item)
        return false;
    const int code_set = int(command - IDM_DISPLAY_OPTIONS);
    if (code_set >= state.code_sets.code_set_count()) return false;
    state.code_sets.select_host_code_set(code_set);
    state.code_set_item = int(command);
    check_only(command);
    return true;
}

void finish_code_sets() {
    ClientState& state = client();
    // The name has to be asked for before unload.
    if (state.code_sets.converting() && state.code_set_item) {
        const std::string name =
            state.code_sets.name_of(state.code_set_item - int(IDM_DISPLAY_OPTIONS));
        WriteProfileStringKVT(settings_section, "CharacterSet", name.c_str());
    }
    state.code_sets.unload();
    state.code_set_item = 0;
}

} // namespace rsh
