// Drives the reference library through its public C interface only.
#include "vterm_side.h"

#include <vterm.h>

namespace trmvue32::bench {

// Keeps the library's types behind State, so that users of the header need not include vterm.h.
// The constructor sets up the terminal and its screen layer, feed pushes bytes in, and cell reads
// the resulting screen back.
struct ReferenceTerminal::State {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
};

namespace {

void drop_output(const char*, std::size_t, void*) {}

} // namespace

ReferenceTerminal::ReferenceTerminal() : state_(std::make_unique<State>()) {
    state_->vt = vterm_new(24, 80);
    vterm_output_set_callback(state_->vt, drop_output, nullptr);
    state_->screen = vterm_obtain_screen(state_->vt);
    vterm_screen_reset(state_->screen, 1);
}

ReferenceTerminal::~ReferenceTerminal() {
    // The screen belongs to the terminal and is freed with it.
    vterm_free(state_->vt);
}

void ReferenceTerminal::feed(const char* bytes, std::size_t count) {
    vterm_input_write(state_->vt, bytes, count);
}

int ReferenceTerminal::cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(state_->screen, VTermPos{row, column}, &cell);
    return static_cast<int>(cell.chars[0]);
}

} // namespace trmvue32::bench
