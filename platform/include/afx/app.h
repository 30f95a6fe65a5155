// The application object: one per program, started by afx::win_main. It initialises the
// program (init_instance), runs the message loop with idle work between messages (on_idle with
// a count that restarts after each message that matters), and ends it (exit_instance).
#pragma once

#include "afx/message_map.h"

#include <memory>
#include <string>
#include <vector>

namespace afx {

class FrameWindow;

class App : public CmdTarget {
  public:
    explicit App(std::string name = {});
    ~App() override;

    // The program's one application object.
    static App* current();

    // Starts the program: false from init_instance ends it at once.
    virtual bool init_instance() { return true; }
    // Runs when the loop ends; its result is the program's exit code.
    virtual int exit_instance() { return exit_code_; }
    // Work done while no message waits. `count` is 0 after a message, then 1, 2, ...; true asks
    // for another call. The framework's part: at count 0 the main frame's toolbar and status
    // bar follow their update handlers.
    virtual bool on_idle(long count);
    // Offered each message before it is dispatched; true when it was used (accelerators,
    // modeless dialogs, MDI keys).
    virtual bool pre_translate_message(MSG& msg);

    // The message loop; returns exit_instance()'s result.
    virtual int run();
    // One message through pre_translate_message, TranslateMessage and DispatchMessage; false
    // at WM_QUIT.
    bool pump_message(MSG* seen = nullptr);

    HINSTANCE instance() const { return instance_; }
    const std::string& command_line() const { return command_line_; }
    int show_command() const { return show_command_; }
    const std::string& name() const { return name_; }

    // The frame whose end ends the program.
    FrameWindow* main_frame() const { return main_frame_.get(); }
    void set_main_frame(std::unique_ptr<FrameWindow> frame);

    // The help file that ID_HELP_INDEX and ID_HELP_FINDER open.
    void set_help_file(std::string path) { help_file_ = std::move(path); }
    const std::string& help_file() const { return help_file_; }

    // Dialogs and their controls drawn by the 3-D controls library from now on: it is loaded,
    // the program registers with it and new dialogs are subclassed automatically. False when
    // the library is missing; the application lets go of it when it ends.
    bool enable_3d_controls();

    // Modeless dialogs whose keys the loop passes to IsDialogMessage.
    void add_modeless(HWND dialog);
    void remove_modeless(HWND dialog);
    const std::vector<HWND>& modeless_dialogs() const { return modeless_; }

    bool own_command(UINT id, Route route, CmdUI* ui) override;

    // Set by win_main.
    void start(HINSTANCE instance, std::string command_line, int show_command);

  protected:
    // The standard commands' handling; a program overrides what it does differently.
    virtual void on_app_exit();
    virtual void on_app_about() {}
    virtual bool has_about() const { return false; }
    virtual void on_help_index();

    int exit_code_ = 0;

  private:
    bool is_idle_message(const MSG& msg);

    std::string name_;
    HINSTANCE instance_ = nullptr;
    std::string command_line_;
    int show_command_ = 1;
    std::unique_ptr<FrameWindow> main_frame_;
    std::string help_file_;
    std::vector<HWND> modeless_;
    POINT last_mouse_{-1, -1};
    HMODULE ctl3d_ = nullptr;
};

// The program's WinMain hands over to this: init_instance, then run or exit_instance.
int win_main(HINSTANCE instance, LPSTR command_line, int show_command);

} // namespace afx
