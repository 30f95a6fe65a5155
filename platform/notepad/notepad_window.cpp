// The viewer's window procedure: the edit control is made with the window and fitted to it on
// every size; the menu's commands go to the control.
#include "notepad_window.h"

#include "notepad_ids.h"

#include "win/gdi.h"

namespace notepad {
namespace {

// Registers the viewer's window class, makes the main window and answers its messages.
// CreateWindowExA sends WM_CREATE before it returns, so the edit control already exists when
// create_viewer_window puts the text in it, and the window is shown only after that. The control's
// handle is not stored: the handlers find it again by its child id. Closing the window ends in
// WM_DESTROY, whose quit message ends the caller's GetMessageA loop.
constexpr char kClassName[] = "Notepad";
constexpr int kEditId = 15;

HWND edit_of(HWND window) {
    return GetDlgItem(window, kEditId);
}

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        HWND edit = CreateWindowExA(
            0, "Edit", "",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                ES_AUTOHSCROLL | ES_READONLY | ES_NOHIDESEL,
            0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
            create->hInstance, nullptr);
        // Returning -1 makes CreateWindowExA destroy the window and return null, which
        // create_viewer_window passes on as nullptr.
        if (!edit) return -1;
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)),
                     0);
        return 0;
    }
    case WM_SIZE:
        // The control is made 0 by 0, so this also gives it its first size; lparam holds the
        // client width in its low word and the height in its high word.
        MoveWindow(edit_of(window), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_CTLCOLORSTATIC: {
        // A read-only edit asks for the static colours; the text is read on paper all the same.
        static const HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        // The control paints with this brush after the handler returns, so it has to outlive the
        // call; one static brush serves all later messages.
        return reinterpret_cast<LRESULT>(paper);
    }
    case WM_SETFOCUS:
        SetFocus(edit_of(window));
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDM_NOTEPAD_EXIT:
            DestroyWindow(window);
            return 0;
        case IDM_NOTEPAD_COPY:
            SendMessageA(edit_of(window), WM_COPY, 0, 0);
            return 0;
        case IDM_NOTEPAD_SELECT_ALL:
            // A range from 0 to -1 selects the whole text.
            SendMessageA(edit_of(window), EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

HWND create_viewer_window(HINSTANCE instance, const std::string& title_name,
                          const std::string& text, int show) {
    WNDCLASSA window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = viewer_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    // A class takes a system colour as its index plus one, so that index 0 is not mistaken for a
    // null brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszMenuName = "NotepadMenu";
    window_class.lpszClassName = kClassName;
    if (!RegisterClassA(&window_class)) return nullptr;
    const std::string title = title_name + " - Notepad";
    HWND window = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 640, 420, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) return nullptr;
    SetWindowTextA(edit_of(window), text.c_str());
    ShowWindow(window, show);
    UpdateWindow(window);
    return window;
}

} // namespace notepad
