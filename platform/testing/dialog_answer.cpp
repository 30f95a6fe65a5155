// The answering layer: it takes the dialog manager's report of each dialog, runs the handler
// registered for it and arms the time limit that ends a modal dialog left open.
#include "dialog_answer.h"

#include "user/dialogs/control_codes.h"
#include "user/dialogs/dialog_hooks.h"

#include <map>
#include <mutex>
#include <strings.h>

namespace kvt::testing {
namespace {

constexpr UINT_PTR limit_timer_id = 0x4B56;

// `mutex` guards the other fields. `open` names its records by position and not by pointer,
// because `shown` may move its elements as it grows.
struct Answers {
    std::recursive_mutex mutex;
    std::map<std::string, DialogHandler> handlers;
    std::vector<ShownDialog> shown;
    std::vector<std::pair<HWND, size_t>> open; // modal dialogs under the limit, by record index
    std::chrono::milliseconds limit{10000};
};

// Made on first use and never deleted, so a hook or timer that fires while the process is exiting
// still finds it whole.
Answers& answers() {
    static auto* a = new Answers;
    return *a;
}

// Windows timers repeat, so the timer is killed before anything else. EndDialog is called after
// the lock is released, so ending the dialog does not happen with the records held.
void CALLBACK limit_reached(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    {
        auto& a = answers();
        std::lock_guard lock(a.mutex);
        // The bound check keeps an index taken before clear_dialog_answers emptied `shown` from
        // reading past its end.
        for (auto& [dialog, index] : a.open)
            if (dialog == hwnd && index < a.shown.size()) a.shown[index].timed_out = true;
        std::erase_if(a.open, [&](const auto& entry) { return entry.first == hwnd; });
    }
    EndDialog(hwnd, IDCANCEL);
}

// Tries exact matches in the order template name, caption, message, and the first hit wins: for a
// box captioned "Error" with the text "Disk full", a handler under "Error" runs even if "Disk
// full" has one too. Empty fields are skipped, so a handler under an empty key is not found. The
// result is a copy, which stays valid if the key is registered again meanwhile.
DialogHandler find_handler(const kvt::user::DialogShown& shown) {
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    for (const std::string* key : {&shown.template_name, &shown.caption, &shown.message}) {
        if (key->empty()) continue;
        auto it = a.handlers.find(*key);
        if (it != a.handlers.end()) return it->second;
    }
    return nullptr;
}

void on_dialog_shown(const kvt::user::DialogShown& report) {
    ShownDialog shown;
    shown.template_name = report.template_name;
    shown.caption = report.caption;
    shown.modal = report.modal;
    shown.message_box = report.message_box;
    shown.message = report.message;
    shown.message_box_type = report.message_box_type;
    DialogHandler handler = find_handler(report);
    shown.answered = handler != nullptr;
    auto& a = answers();
    {
        std::lock_guard lock(a.mutex);
        // Recorded before the handler runs, so a handler that calls shown_dialogs() finds its own
        // dialog there.
        a.shown.push_back(shown);
        if (report.modal) {
            a.open.emplace_back(report.hwnd, a.shown.size() - 1);
            // Armed before the handler runs, so a handler that presses nothing still leaves a
            // dialog that ends.
            SetTimer(report.hwnd, limit_timer_id, UINT(a.limit.count()), limit_reached);
        }
    }
    // Runs outside the lock, so a slow handler does not block other threads that read the records.
    if (handler) {
        DialogAnswer answer(report.hwnd, shown);
        handler(answer);
    }
}

// Repeating this sets the same hook again. shown_dialogs() does not call it, so recording starts
// with the first call that registers, clears or sets the limit.
void install() {
    kvt::user::set_dialog_shown_hook(&on_dialog_shown);
}

} // namespace

// Text beyond 4095 characters is cut off. The zeroed buffer gives an empty string when nothing is
// written to it.
std::string DialogAnswer::text(int id) const {
    char buffer[4096] = {};
    GetDlgItemTextA(hwnd_, id, buffer, sizeof buffer);
    return buffer;
}

void DialogAnswer::set_text(int id, std::string_view text) const {
    // A string_view need not end in a null character, which the call below relies on.
    std::string copy(text);
    SetDlgItemTextA(hwnd_, id, copy.c_str());
}

UINT DialogAnswer::checked(int id) const {
    return IsDlgButtonChecked(hwnd_, id);
}

void DialogAnswer::check(int id, UINT state) const {
    CheckDlgButton(hwnd_, id, state);
}

void DialogAnswer::press(int id) const {
    HWND item = GetDlgItem(hwnd_, id);
    // A class name too long for the buffer arrives shortened to 15 characters, which still cannot
    // equal "Button".
    char name[16] = {};
    if (item && GetClassNameA(item, name, sizeof name) && strcasecmp(name, "Button") == 0)
        PostMessageA(item, BM_CLICK, 0, 0);
    else
        PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
}

void answer_dialog(const std::string& key, DialogHandler handler) {
    install();
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    a.handlers[key] = std::move(handler);
}

void answer_with_button(const std::string& key, int button) {
    answer_dialog(key, [button](DialogAnswer& answer) { answer.press(button); });
}

void clear_dialog_answers() {
    install();
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    a.handlers.clear();
    a.shown.clear();
}

// Read when a dialog is shown, so a dialog already open keeps the limit it started with.
void set_unanswered_limit(std::chrono::milliseconds limit) {
    install();
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    a.limit = limit;
}

std::vector<ShownDialog> shown_dialogs() {
    auto& a = answers();
    std::lock_guard lock(a.mutex);
    return a.shown;
}

std::vector<HelpRequest> help_requests() {
    std::vector<HelpRequest> out;
    for (const auto& call : kvt::user::recorded_help_calls())
        out.push_back({call.hwnd, call.file, call.command, call.data, call.key});
    return out;
}

HWND help_window() {
    return kvt::user::help_stand_in_window();
}

std::vector<UINT> beeps() {
    return kvt::user::recorded_beeps();
}

void clear_stand_in_records() {
    kvt::user::clear_stand_in_records();
}

} // namespace kvt::testing
