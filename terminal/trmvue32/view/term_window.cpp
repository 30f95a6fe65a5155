// TermWindow: what the view keeps of its window: the arguments it was made from, the shared
// device context, the mouse pointers, the caret and the outer size of the main window.
#include "term_view.h"

#include "win/kernel.h"

namespace trmvue32 {

// Counts the users of one device context for the main window, so nested callers share the handle
// and the last release gives it back. The constructor sets system colours and profile fonts; the
// destructor undoes the caret, the brush and the fonts. Window and caret sizes derive from the
// cell size, so fonts must be selected first.
int RoundDownToMultiple(int value, int step) {
    if (step == 0) return 0;
    return value / step * step;
}

TermWindow::TermWindow(const ViewArgs& args) : args_(args) {
    menu_ = args_.main_window != nullptr ? GetMenu(args_.main_window) : nullptr;
    LoadPointers();
    text_colour_ = GetSysColor(COLOR_WINDOWTEXT);
    background_colour_ = GetSysColor(COLOR_WINDOW);
    run_text_ = text_colour_;
    run_background_ = background_colour_;
    background_brush_ = CreateSolidBrush(background_colour_);
    const SessionProfile& p = profile();
    SelectFonts(field_text(p.font_face), p.font_cell_size, p.font_charset);
    if (args_.main_window != nullptr && IsIconic(args_.main_window)) {
        iconic_ = true;
        ShowWindow(args_.main_window, SW_SHOWMINIMIZED);
    }
}

TermWindow::~TermWindow() {
    DestroyCursorCaret();
    if (background_brush_ != nullptr) DeleteObject(background_brush_);
    if (fonts_exist_) ReleaseFonts();
}

void TermWindow::LoadPointers() {
    ibeam_pointer_ = LoadCursorA(nullptr, IDC_IBEAM);
    wait_pointer_ = LoadCursorA(nullptr, IDC_WAIT);
    arrow_pointer_ = LoadCursorA(nullptr, IDC_ARROW);
}

// The count rises only on success: a caller that got false must not call ReleaseViewDC.
bool TermWindow::AcquireDC() {
    if (dc_uses_ == 0) {
        dc_ = GetDC(args_.main_window);
        if (dc_ == nullptr) return false;
    }
    ++dc_uses_;
    return true;
}

void TermWindow::ReleaseViewDC() {
    if (dc_uses_ == 0) return;
    if (--dc_uses_ > 0) return;
    // GDI does not delete a pen still selected into a context, so the replaced pen goes back
    // first.
    if (line_pen_ != nullptr) {
        if (pen_replaced_ != nullptr) SelectObject(dc_, pen_replaced_);
        DeleteObject(line_pen_);
        line_pen_ = nullptr;
        pen_replaced_ = nullptr;
    }
    ReleaseDC(args_.main_window, dc_);
    dc_ = nullptr;
}

namespace {

int border_width() {
    return static_cast<int>(GetProfileIntA("windows", "BorderWidth", 5));
}

} // namespace

// With 16-pixel cells, 24 rows and one menu line: 384, plus the menu height and 2, two borders and
// the caption.
int TermWindow::OuterHeight(int rows, int menu_lines) const {
    return cell_height_ * rows + (GetSystemMetrics(SM_CYMENU) + 2) * menu_lines +
           2 * border_width() + GetSystemMetrics(SM_CYCAPTION);
}

int TermWindow::OuterWidth(int columns) const {
    return cell_width_ * columns + 2 * border_width() + 2;
}

void TermWindow::CreateCursorCaret(bool block) {
    DestroyCursorCaret();
    // A 20-pixel cell gives an underline caret 4 pixels high, which SetCaretPosition lowers by 16
    // to the cell's bottom.
    const int height = block ? cell_height_ : cell_height_ / 5;
    if (CreateCaret(args_.main_window, nullptr, cell_width_, height)) caret_exists_ = true;
    caret_block_ = block;
}

void TermWindow::DestroyCursorCaret() {
    if (!caret_exists_) return;
    DestroyCaret();
    caret_exists_ = false;
}

} // namespace trmvue32
