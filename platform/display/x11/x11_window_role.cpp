// Telling menus, combo lists, tool tips and dialogs from ordinary windows, by the classes the
// layer's own pop-ups register and the styles dialogs are made with.
#include "display/x11/x11_window_role.h"

#include "win/user.h"

#include <array>
#include <strings.h>

namespace kvt::display::x11 {
namespace {

struct ClassRole {
    const char* class_name;
    WindowRole role;
};

constexpr std::array class_roles{
    ClassRole{"#32768", WindowRole::popup_menu},
    ClassRole{"ComboLBox", WindowRole::combo_list},
    ClassRole{"tooltips_class32", WindowRole::tool_tip},
    ClassRole{"#32770", WindowRole::dialog},
};

} // namespace

WindowRole role_of(std::string_view class_name, DWORD style, DWORD ex_style, bool owned) {
    for (const ClassRole& entry : class_roles)
        if (class_name.size() == std::char_traits<char>::length(entry.class_name) &&
            ::strncasecmp(class_name.data(), entry.class_name, class_name.size()) == 0)
            return entry.role;
    if (ex_style & WS_EX_DLGMODALFRAME) return WindowRole::dialog;
    // An owned window with a caption stays with its owner, as a dialog does.
    if (owned && (style & WS_CAPTION) == WS_CAPTION) return WindowRole::dialog;
    return WindowRole::normal;
}

} // namespace kvt::display::x11
