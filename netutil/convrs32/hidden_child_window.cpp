// One registration and creation for every hidden service window, which differ only in class,
// procedure and child number.
#include "hidden_child_window.h"

namespace talk {

HWND create_hidden_child_window(HWND parent, HINSTANCE instance, const char* window_class,
                                WNDPROC procedure, int child_id) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = window_class;
    RegisterClassA(&wc);
    return CreateWindowExA(0, window_class, "", WS_CHILD, 0, 0, 0, 0, parent,
                           HMENU(INT_PTR(child_id)), instance, nullptr);
}

} // namespace talk
