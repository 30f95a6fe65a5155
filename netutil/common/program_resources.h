// The utilities' menus, accelerators and forms come from their resource module when it has
// them and from the program itself otherwise, so a program runs without its resource module.
#pragma once

#include "win/user.h"

namespace netutil {

HMENU load_menu(HMODULE resources, HINSTANCE program, const char* name);
HACCEL load_accelerators(HMODULE resources, HINSTANCE program, const char* name);
// The modeless dialog `name` as a child of `parent`, run by `procedure`.
HWND create_form(HMODULE resources, HINSTANCE program, const char* name, HWND parent,
                 DLGPROC procedure);

} // namespace netutil
