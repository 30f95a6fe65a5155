// Answering dialogs and message boxes from a test: a handler registered under a dialog's
// template name ("#101", "NAME"), its caption or a message box's text runs once the dialog is
// set up, reads what it shows, fills in fields and presses buttons. Every dialog shown is
// recorded; a modal one that is still open after a time limit is ended with IDCANCEL and
// recorded as timed out, so a test without an answer fails instead of hanging.
#pragma once

#include "win/user.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::testing {

struct ShownDialog {
    std::string template_name;
    std::string caption;
    bool modal = false;
    bool message_box = false;
    std::string message;       // a message box's text
    UINT message_box_type = 0; // its MB_* flags
    bool answered = false;     // a handler was found for it
    bool timed_out = false;    // ended by the time limit
};

// The dialog a handler is answering.
class DialogAnswer {
  public:
    DialogAnswer(HWND hwnd, ShownDialog shown) : hwnd_(hwnd), shown_(std::move(shown)) {}

    HWND hwnd() const { return hwnd_; }
    const ShownDialog& shown() const { return shown_; }

    std::string text(int id) const;
    void set_text(int id, std::string_view text) const;
    UINT checked(int id) const;
    void check(int id, UINT state) const;
    // Presses a button: posted, so that it happens inside the dialog's own loop (a button
    // gets BM_CLICK; an id without a button becomes the dialog's WM_COMMAND).
    void press(int id) const;

  private:
    HWND hwnd_;
    ShownDialog shown_;
};

using DialogHandler = std::function<void(DialogAnswer&)>;

// Registers a handler for a key; a later one for the same key replaces it.
void answer_dialog(const std::string& key, DialogHandler handler);
// A message box (or dialog) under the key is answered with a button.
void answer_with_button(const std::string& key, int button);
void clear_dialog_answers();

// Modal dialogs still open after this long are ended with IDCANCEL (default 10 s).
void set_unanswered_limit(std::chrono::milliseconds limit);

// Every dialog and message box shown since the last clear, in order.
std::vector<ShownDialog> shown_dialogs();

// What the stand-ins were asked: WinHelp's calls and MessageBeep's sounds.
struct HelpRequest {
    HWND hwnd = nullptr;
    std::string file;
    UINT command = 0;
    ULONG_PTR data = 0;
    std::string key;
};
std::vector<HelpRequest> help_requests();
HWND help_window();
std::vector<UINT> beeps();
void clear_stand_in_records();

} // namespace kvt::testing
