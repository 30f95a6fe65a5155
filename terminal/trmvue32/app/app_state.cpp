// The process-wide state and the shared string loader.
#include "app_state.h"

#include "emu_facade.h"
#include "term_view.h"

#include "win/kernel.h"
#include "win/resource.h"

#include <array>
#include <cstring>

namespace trmvue32 {

// Holds the single state object, built on first use, and the helpers that read it: string loading,
// message boxes and closing the main window. The strings come from the resource module first and
// the program's own instance second.
AppState& app() {
    static AppState state;
    return state;
}

const char* LoadResString(UINT id) {
    static std::array<char, 256> buffer{};
    // Cleared first, so an id found nowhere yields an empty string and not the text of the
    // previous call.
    buffer[0] = '\0';
    HINSTANCE module = app().resources != nullptr ? app().resources : app().instance;
    if (LoadStringA(module, id, buffer.data(), int(buffer.size())) <= 0 && module != app().instance)
        LoadStringA(app().instance, id, buffer.data(), int(buffer.size()));
    return buffer.data();
}

std::string ResString(UINT id) {
    return LoadResString(id);
}

std::string FormatRes(UINT id, std::initializer_list<std::string> arguments) {
    const std::string format = ResString(id);
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // "%s: %d%%" with "Line" and "5" gives "Line: 5%". A conversion without an argument left
        // vanishes, while other pairs such as "%x" and a final lone "%" are copied as they stand.
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                if (next != arguments.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void DestroyMainWindow() {
    AppState& a = app();
    if (a.main_window == nullptr) return;
    trmvue32::TermView* view = EmuCurrentView();
    if (view != nullptr && view->painting_deferred()) {
        // The window still exists when this path returns, so callers cannot count on it being
        // gone.
        a.destroy_pending = true;
        return;
    }
    a.destroy_pending = false;
    DestroyWindow(a.main_window);
}

int AppMessage(const std::string& text, UINT style, const char* caption, HWND owner) {
    return MessageBoxA(owner != nullptr ? owner : app().main_window, text.c_str(),
                       caption != nullptr ? caption : app().app_title.c_str(), style);
}

} // namespace trmvue32
