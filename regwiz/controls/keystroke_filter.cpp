// The keystroke filter: the edit's own procedure behind a check of every typed character.
#include "controls/keystroke_filter.h"

#include "fields/input_rules.h"

#include <unordered_map>

namespace regwiz {

namespace {

// Checks typed characters by replacing an edit control's window procedure. A map keyed by window
// holds the procedure replaced and the field type; filter_keystrokes adds the entry, and
// KeystrokeFilterProc looks it up for each message and removes it when the window is destroyed.
// Messages other than WM_CHAR go on to the original procedure unchanged.
struct Filter {
    WNDPROC original = nullptr;
    std::string type;
};

std::unordered_map<HWND, Filter>& filters() {
    static std::unordered_map<HWND, Filter> by_window;
    return by_window;
}

LRESULT CALLBACK KeystrokeFilterProc(HWND edit, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto found = filters().find(edit);
    if (found == filters().end()) return DefWindowProcA(edit, msg, wparam, lparam);
    const WNDPROC original = found->second.original;
    if (msg == WM_NCDESTROY) {
        // The original procedure was copied out above, because erasing the entry destroys the
        // stored one and this last message must still reach it.
        SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(original));
        filters().erase(found);
        return CallWindowProcA(original, edit, msg, wparam, lparam);
    }
    if (msg == WM_CHAR) {
        auto passed = filter_keystroke(found->second.type, static_cast<char>(wparam));
        if (!passed) {
            MessageBeep(MB_OK);
            // Returning without calling the original procedure keeps the character out of the
            // edit.
            return 0;
        }
        // Going through unsigned char stops sign extension: 0xE9 stays 0xE9 instead of becoming a
        // huge value.
        wparam = static_cast<unsigned char>(*passed);
    }
    return CallWindowProcA(original, edit, msg, wparam, lparam);
}

} // namespace

void filter_keystrokes(HWND edit, std::string type) {
    // A second call keeps the first type. Subclassing again would store the filter as its own
    // original and make it call itself without end.
    if (!edit || filters().contains(edit)) return;
    Filter filter;
    filter.type = std::move(type);
    filter.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
    // The entry must be in place before the procedure is switched, since a message without one
    // goes to DefWindowProcA instead of the edit's own code.
    filters()[edit] = std::move(filter);
    SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(&KeystrokeFilterProc));
}

} // namespace regwiz
