// The framework's window object: a C++ object tied to one window for the window's life, whose
// messages go first to its message map and then to the framework's own handling.
#pragma once

#include "afx/message_map.h"

namespace afx {

// The module whose dialogs, menus, strings and bitmaps the framework loads: the program's own
// until a program hands over a language library (null goes back to the program's own).
HINSTANCE resource_handle();
void set_resource_handle(HINSTANCE module);

class Window : public CmdTarget {
  public:
    Window() = default;
    ~Window() override;

    HWND hwnd() const { return hwnd_; }
    // The object of a window made by the framework, else null.
    static Window* from_handle(HWND hwnd);

    // CreateWindowEx through the framework's window procedure; the class must be one of the
    // framework's (see register_class) or one whose procedure calls Window::procedure.
    bool create(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                int width, int height, HWND parent, UINT id, HMENU menu = nullptr);
    void destroy();

    // A framework class of this name with the framework's window procedure (once per process).
    static LPCSTR register_class(LPCSTR name, UINT class_style, HBRUSH background,
                                 HICON icon = nullptr);

    // The procedure every framework window class has.
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    // Sends through the window, as SendMessage does.
    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
        return SendMessageA(hwnd_, message, wparam, lparam);
    }

    // Ties the object to a window that the framework did not make (a dialog, a control); the
    // window procedure is replaced by the framework's and the old one becomes the default.
    void subclass(HWND hwnd);

  protected:
    // The framework's handling of a message that the maps left; a framework class overrides
    // it and calls its base for what it does not handle itself.
    virtual LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam);
    // What a window does with a message nobody handled.
    virtual LRESULT default_proc(UINT message, WPARAM wparam, LPARAM lparam);
    // The framework's own children, made at WM_CREATE before the maps see it; false fails the
    // creation.
    virtual bool create_parts(const CREATESTRUCTA&) { return true; }
    // The window is gone; an object that owns itself lets go of itself here.
    virtual void post_nc_destroy() {}

    // The next framework window made on this thread is this object's (for windows that others
    // make, as the MDI client makes children); the result goes back to end_expecting.
    Window* expect_window();
    static void end_expecting(Window* previous);

    void attach(HWND hwnd);
    void detach();

    LRESULT dispatch(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    HWND hwnd_ = nullptr;
    WNDPROC old_proc_ = nullptr; // a subclassed window's own procedure
};

} // namespace afx
