// Converting line ends between clipboard text and X selection text.
#include "display/x11/x_text_lines.h"

namespace kvt::display::x11 {

std::string text_for_x(std::string_view clipboard_text) {
    std::string text;
    text.reserve(clipboard_text.size());
    for (size_t i = 0; i < clipboard_text.size(); ++i) {
        // Only the CR directly before an LF is dropped, so CR CR LF becomes CR LF. The bounds test
        // keeps a CR at the very end.
        bool cr_before_lf = clipboard_text[i] == '\r' && i + 1 < clipboard_text.size() &&
                            clipboard_text[i + 1] == '\n';
        if (!cr_before_lf) text.push_back(clipboard_text[i]);
    }
    return text;
}

std::string text_from_x(std::string_view x_text) {
    std::string text;
    text.reserve(x_text.size() + x_text.size() / 16);
    for (size_t i = 0; i < x_text.size(); ++i) {
        // Looks back in the source and not in the output, so LF LF becomes CR LF CR LF and an
        // existing CR LF is unchanged.
        if (x_text[i] == '\n' && (i == 0 || x_text[i - 1] != '\r')) text.push_back('\r');
        text.push_back(x_text[i]);
    }
    return text;
}

} // namespace kvt::display::x11
