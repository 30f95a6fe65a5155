// The application object: start-up through win_main, the message loop with its idle work, the
// standard application commands (exit, about, help).
#include "afx/app.h"
#include "afx/command_ids.h"
#include "afx/frame.h"
#include "win/kernel.h"

#include <algorithm>

namespace afx {
namespace {

// The application object constructed last, or null; it is not owned here.
App* the_app = nullptr;
HINSTANCE resources = nullptr;

} // namespace

// Falls back to the program's own module until another one is set, and again after null is set.
HINSTANCE resource_handle() {
    return resources ? resources : GetModuleHandleA(nullptr);
}

void set_resource_handle(HINSTANCE module) {
    resources = module;
}

// Registers the object as the current one, so it must be constructed before win_main runs.
App::App(std::string name) : name_(std::move(name)) {
    the_app = this;
}

App::~App() {
    // The frame goes first, while the control library its windows may be using is still loaded.
    main_frame_.reset();
    if (ctl3d_) {
        using Unregister = BOOL(WINAPI*)(HINSTANCE);
        // The function's address lies inside the library, so this call has to come before
        // FreeLibrary.
        if (auto unregister =
                reinterpret_cast<Unregister>(GetProcAddress(ctl3d_, "Ctl3dUnregister")))
            unregister(instance_ ? instance_ : GetModuleHandleA(nullptr));
        FreeLibrary(ctl3d_);
    }
    // A newer object may have taken the place meanwhile; its registration is left alone.
    if (the_app == this) the_app = nullptr;
}

App* App::current() {
    return the_app;
}

void App::start(HINSTANCE instance, std::string command_line, int show_command) {
    instance_ = instance;
    command_line_ = std::move(command_line);
    show_command_ = show_command;
}

void App::set_main_frame(std::unique_ptr<FrameWindow> frame) {
    main_frame_ = std::move(frame);
}

// The menu and toolbar state is refreshed on the first call of an idle round only. The count
// starts again at 0 once run sees a message that matters.
bool App::on_idle(long count) {
    if (count == 0) {
        if (FrameWindow* frame = main_frame(); frame && IsWindow(frame->hwnd()))
            frame->idle_update();
    }
    return false; // nothing more to do until the next message
}

// Messages that come again and again without anything changing do not restart idle work: a
// repaint, a timer's tick, a mouse that did not move.
bool App::is_idle_message(const MSG& msg) {
    switch (msg.message) {
    case WM_PAINT:
    case WM_TIMER:
        return false;
    case WM_MOUSEMOVE: {
        // The casts keep the sign: a low word of 0xFFFB is -5, a point left of the client area
        // during mouse capture, not 65531.
        POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
        if (pt.x == last_mouse_.x && pt.y == last_mouse_.y) return false;
        last_mouse_ = pt;
        return true;
    }
    default:
        return true;
    }
}

// Modeless dialogs come before the frame, so their Tab, Enter and Escape keys are not taken as
// frame accelerators. IsDialogMessageA dispatches what it accepts, so true must stop further
// handling.
bool App::pre_translate_message(MSG& msg) {
    for (HWND dialog : modeless_)
        if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) return true;
    if (FrameWindow* frame = main_frame(); frame && frame->hwnd())
        return frame->pre_translate_message(msg);
    return false;
}

bool App::pump_message(MSG* seen) {
    MSG msg{};
    // Zero is WM_QUIT and -1 is an error; either one ends the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        exit_code_ = int(msg.wParam);
        return false;
    }
    // Copied before translation, so run can judge the message even when a dialog or the frame
    // consumed it.
    if (seen) *seen = msg;
    if (!pre_translate_message(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

// At the start on_idle(0) runs once if the queue is empty, returns false, and the loop then blocks
// in pump_message. A key press sets idle again with count 0; a lone WM_PAINT leaves it off, so the
// next round blocks at once.
int App::run() {
    long idle_count = 0;
    bool idle = true;
    MSG msg{};
    for (;;) {
        // Idle work while nothing waits, until it says it is done; then block for messages.
        while (idle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            if (!on_idle(idle_count++)) idle = false;
        // Empties the queue before any idle work, so waiting input is never held up by it.
        do {
            if (!pump_message(&msg)) return exit_instance();
            if (is_idle_message(msg)) {
                idle = true;
                idle_count = 0;
            }
        } while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

// Calling it again after success does nothing. The library handle is kept only once registration
// has worked, which is what tells the destructor to unregister and free it.
bool App::enable_3d_controls() {
    if (ctl3d_) return true;
    HMODULE library = LoadLibraryA("CTL3D32.DLL");
    if (!library) return false;
    using Call = BOOL(WINAPI*)(HINSTANCE);
    auto do_register = reinterpret_cast<Call>(GetProcAddress(library, "Ctl3dRegister"));
    auto auto_subclass = reinterpret_cast<Call>(GetProcAddress(library, "Ctl3dAutoSubclass"));
    HINSTANCE self = instance_ ? instance_ : GetModuleHandleA(nullptr);
    if (!do_register || !auto_subclass || !do_register(self)) {
        FreeLibrary(library);
        return false;
    }
    auto_subclass(self);
    ctl3d_ = library;
    return true;
}

void App::add_modeless(HWND dialog) {
    modeless_.push_back(dialog);
}

void App::remove_modeless(HWND dialog) {
    // Removes every entry for the handle; one that was not added is no error.
    std::erase(modeless_, dialog);
}

// Posting WM_CLOSE lets the frame go through its normal closing. With no frame window, the quit
// message ends the loop directly.
void App::on_app_exit() {
    if (FrameWindow* frame = main_frame(); frame && frame->hwnd())
        PostMessageA(frame->hwnd(), WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

void App::on_help_index() {
    if (help_file_.empty()) return;
    HWND owner = main_frame() ? main_frame()->hwnd() : nullptr;
    WinHelpA(owner, help_file_.c_str(), HELP_CONTENTS, 0);
}

// A probe asks only whether the command has a handler, so it returns before anything runs. About
// counts only if there is an about box, and the help commands only if a help file is set.
bool App::own_command(UINT id, Route route, CmdUI* ui) {
    bool ours = id == ID_APP_EXIT || (id == ID_APP_ABOUT && has_about()) ||
                ((id == ID_HELP_INDEX || id == ID_HELP_FINDER) && !help_file_.empty());
    if (!ours) return false;
    if (route == Route::probe) return true;
    if (route == Route::update) return false; // enabled because a handler exists
    if (id == ID_APP_EXIT)
        on_app_exit();
    else if (id == ID_APP_ABOUT)
        on_app_about();
    else
        on_help_index();
    return true;
}

// The start values are stored before init_instance, which may need them. A failed init_instance
// skips the loop but still goes through exit_instance for the result; with no application object
// the result is 1.
int win_main(HINSTANCE instance, LPSTR command_line, int show_command) {
    App* app = App::current();
    if (!app) return 1;
    app->start(instance, command_line ? command_line : "", show_command);
    if (!app->init_instance()) return app->exit_instance();
    return app->run();
}

} // namespace afx
