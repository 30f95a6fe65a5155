// Frames: the main window with its menu, accelerators, toolbar, status bar and a view; the MDI
// frame whose client holds child frames; and the MDI child. A frame routes each command to its
// active view or child first, then to itself, then to the application; it brings menu items
// and toolbar buttons in line with the update handlers when a menu opens and at idle; and its
// status bar shows the prompt of the menu item or button under the mouse.
#pragma once

#include "afx/control_bars.h"
#include "afx/window.h"
#include "win/user/mdi.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace afx {

// The window class of every frame the framework makes: other processes tell a program's main
// window by it from its dialogs and message boxes, which may carry the same title.
inline constexpr char frame_window_class[] = "KvtAfxFrame";

class FrameWindow : public Window {
  public:
    // Makes the frame from resources of the program: the title from string `resource_id` (up
    // to a line feed), the menu and accelerators of that id (either may be missing).
    bool load_frame(UINT resource_id, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr);
    // The same from parts in hand.
    bool create_frame(std::string_view title, HMENU menu, HACCEL accelerators,
                      DWORD style = WS_OVERLAPPEDWINDOW, const RECT* rect = nullptr,
                      HWND parent = nullptr);

    bool route_command(UINT id, Route route, CmdUI* ui) override;
    bool own_command(UINT id, Route route, CmdUI* ui) override;

    // Bars and view take their places in the client area.
    void recalc_layout();
    // The idle work: the toolbar's buttons and the status bar's panes follow their handlers.
    void idle_update();
    // Whether a command can run: its update handler's word, else whether it has a handler.
    bool command_enabled(UINT id);

    // Status-bar text: a command's prompt (its string up to the line feed), or the idle text.
    void set_message_text(const std::string& text);
    void show_prompt(UINT id);
    void show_idle_message();
    static std::string command_prompt(UINT id);
    static std::string command_tip(UINT id);
    // The idle text: set_idle_message's, else string AFX_IDS_IDLEMESSAGE, else "Ready".
    std::string idle_message() const;
    void set_idle_message(std::string text) { idle_text_ = std::move(text); }

    virtual bool pre_translate_message(MSG& msg);

    ToolBar* toolbar() const { return toolbar_; }
    StatusBar* status_bar() const { return status_bar_; }
    void attach_bar(ToolBar& bar) { toolbar_ = &bar; }
    void attach_bar(StatusBar& bar);
    // The view that fills the client area and hears commands first; owned by the frame.
    void set_view(std::unique_ptr<Window> view);
    Window* view() const { return view_.get(); }

  protected:
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void post_nc_destroy() override;
    // Where the client area left by the bars goes: to the view, or the MDI client.
    virtual void place_client(const RECT& area);
    // The target that hears commands before the frame.
    virtual CmdTarget* active_target() { return view_.get(); }

    HACCEL accelerators_ = nullptr;

  private:
    void update_menu(HMENU menu);
    LRESULT on_notify(LPARAM lparam);

    ToolBar* toolbar_ = nullptr;
    StatusBar* status_bar_ = nullptr;
    std::unique_ptr<Window> view_;
    bool in_menu_ = false;
    std::string idle_text_;
};

class MdiChild;

class MdiFrame : public FrameWindow {
  public:
    HWND client() const { return client_; }
    // The child's window is made in the client; the frame owns the object until the window
    // goes. `rect` null: the client's default place. Null when it could not be made.
    MdiChild* create_child(std::unique_ptr<MdiChild> child, std::string_view title,
                           const RECT* rect = nullptr, DWORD style = 0);
    MdiChild* active_child() const;
    std::vector<MdiChild*> children() const;

    bool own_command(UINT id, Route route, CmdUI* ui) override;
    bool pre_translate_message(MSG& msg) override;

  protected:
    bool create_parts(const CREATESTRUCTA& cs) override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    LRESULT default_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void place_client(const RECT& area) override;
    CmdTarget* active_target() override;

  private:
    friend class MdiChild;
    void release_child(MdiChild* child);

    HWND client_ = nullptr;
    std::vector<std::unique_ptr<MdiChild>> children_;
};

class MdiChild : public Window {
  public:
    MdiFrame* frame() const { return frame_; }
    // The view that fills the child and hears its commands first.
    void set_view(std::unique_ptr<Window> view);
    Window* view() const { return view_.get(); }
    bool route_command(UINT id, Route route, CmdUI* ui) override;
    void activate();

  protected:
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    LRESULT default_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void post_nc_destroy() override;

  private:
    friend class MdiFrame;
    HWND create_in_client(HWND client, MDICREATESTRUCTA& mcs);
    MdiFrame* frame_ = nullptr;
    std::unique_ptr<Window> view_;
};

} // namespace afx
