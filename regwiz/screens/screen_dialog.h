// The screen dialog: a modal dialog in plain mode, or a tab's modeless screen, built from
// the screen's template. It runs the screen's rules with itself, loads and links the fields,
// paints the background bitmap and owner-drawn buttons, waits for a session or sends the
// answer file by FTP where the screen asks, and on a navigation button validates, saves,
// records the button as [Defaults] Exitcode and ends with its id.
#pragma once

#include "files/screen_fields.h"
#include "screens/screen_loop.h"

#include "win/user.h"

#include <memory>
#include <span>
#include <string>

namespace regwiz {

// Runs the current screen modally; its end code, or -1 when the screen could not be shown
// (the fault is shown first).
int run_screen_dialog(HWND owner, const std::string& screen_path, SequenceState& state,
                      AutomaticIds& ids, std::span<const std::string> screen_stack);

struct DialogContext;

// The screen of a tab in tabbed mode: a modeless child of the main window. Leaving it
// (destroying it) saves its fields and runs its ONEXIT rules; a navigation button closes
// the main window. None when the screen cannot be read or created (the fault is shown).
class TabScreen {
  public:
    static std::unique_ptr<TabScreen> create(HWND main, const std::string& screen_path,
                                             SequenceState& state, AutomaticIds& ids);
    ~TabScreen();
    TabScreen(const TabScreen&) = delete;
    TabScreen& operator=(const TabScreen&) = delete;
    HWND dialog() const { return dialog_; }

  private:
    TabScreen() = default;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    HWND dialog_ = nullptr;
};

// The window side of the screen loop: screen dialogs and message boxes.
class DialogScreenHost : public ScreenLoopHost {
  public:
    DialogScreenHost(HWND owner, SequenceState& state) : owner_(owner), state_(state) {}
    int run_screen_dialog(const std::string& screen_path,
                          std::span<const std::string> screen_stack) override;
    void show_message(const std::string& text, const std::string& caption) override;
    // Screens shown as dialogs so far.
    int dialogs_shown() const { return dialogs_shown_; }

  private:
    HWND owner_;
    SequenceState& state_;
    AutomaticIds ids_;
    int dialogs_shown_ = 0;
};

} // namespace regwiz
