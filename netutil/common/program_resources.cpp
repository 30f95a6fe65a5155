// Each resource is asked of the resource module first and of the program after, even when the
// two are one module: the callers have always made both requests.
#include "program_resources.h"

#include "win/user.h"

namespace netutil {

HMENU load_menu(HMODULE resources, HINSTANCE program, const char* name) {
    HMENU menu = LoadMenuA(resources, name);
    return menu ? menu : LoadMenuA(program, name);
}

HACCEL load_accelerators(HMODULE resources, HINSTANCE program, const char* name) {
    HACCEL accelerators = LoadAcceleratorsA(resources, name);
    return accelerators ? accelerators : LoadAcceleratorsA(program, name);
}

HWND create_form(HMODULE resources, HINSTANCE program, const char* name, HWND parent,
                 DLGPROC procedure) {
    HWND form = CreateDialogParamA(resources, name, parent, procedure, 0);
    return form ? form : CreateDialogParamA(program, name, parent, procedure, 0);
}

} // namespace netutil
