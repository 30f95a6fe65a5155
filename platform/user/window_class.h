// WindowClass: a registered class — style, procedure, extra bytes, instance, icon, cursor,
// background brush and menu name — and the process's class table.
#pragma once

#include "win/user.h"

#include <memory>
#include <string>
#include <vector>

namespace kvt::user {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int class_extra_bytes = 0;
    int window_extra_bytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON small_icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;          // when the menu is named by a string
    ULONG_PTR menu_resource_id = 0; // when it is named by an integer resource id
    std::vector<BYTE> extra;
    int windows = 0; // live windows of the class
};

// The class a name (or MAKEINTATOM atom) names for the instance: the instance's own class,
// else a global one. Null with ERROR_CLASS_DOES_NOT_EXIST otherwise. The window lock guards
// every class's fields.
std::shared_ptr<WindowClass> find_class(LPCSTR name, HINSTANCE instance);

} // namespace kvt::user
