// The facade's window side: painting, sizing, scrolling, focus and the mouse pointer,
// selection and the clipboard, and the input-method block.
#include "emu_facade.h"

#include "term_view.h"

#include "win/kernel.h"

namespace {

using trmvue32::TermView;

// The object is looked up afresh on every call, because a change of emulation family can replace
// it; a pointer kept between calls could outlive its view. Callers test for null and then do
// nothing or return 0.
TermView* view() {
    return trmvue32::EmuCurrentView();
}

// The input-method block: eight 32-bit fields, the first the function, then its wParam, ...
constexpr DWORD kImeSetConversionWindow = 8;
constexpr DWORD kImeAfterPlacement = 18;
constexpr DWORD kImeDefaultPosition = 0;
constexpr DWORD kImeWindowPosition = 2;

// The struct is laid over the raw global block, so field order and widths are fixed; fields may be
// neither reordered nor resized.
struct ImeBlock {
    DWORD fnc;
    DWORD wparam;
    DWORD wcount;
    DWORD dch_source;
    DWORD dch_dest;
    DWORD lparam1;
    DWORD lparam2;
    DWORD lparam3;
};
static_assert(sizeof(ImeBlock) == 32);

// Both conditions must hold: a double-byte system, and an IMEonthespot entry in WIN.INI that is
// not 0. A missing entry counts as 1, so the feature is on by default.
bool ime_on_the_spot() {
    return GetSystemMetrics(SM_DBCSENABLED) != 0 &&
           GetProfileIntA("HostTermora", "IMEonthespot", 1) != 0;
}

// Runs `fill` on the locked block, or not at all when there is no block or the lock fails. The
// reference is good only inside `fill`, since the block is unlocked right after. Fields that
// `fill` leaves alone keep their earlier values.
template <class Fill> void write_ime_block(Fill fill) {
    HGLOBAL block = trmvue32::EmuImeBlock();
    if (block == nullptr) return;
    if (auto* ime = static_cast<ImeBlock*>(GlobalLock(block))) {
        fill(*ime);
        GlobalUnlock(block);
    }
}

} // namespace

void EmuPaint(const PAINTSTRUCT* paint) {
    if (TermView* v = view(); v != nullptr && paint != nullptr) v->PaintRect(paint->rcPaint);
}

// The sizes from the window message are ignored; OnSize gets no arguments.
void EmuSize(int, int) {
    if (TermView* v = view()) v->OnSize();
}

void EmuFitWindow() {
    if (TermView* v = view()) v->FitWindow();
}

void EmuVScroll(int, int code, int position) {
    if (TermView* v = view()) v->OnVScroll(code, position);
}

void EmuHScroll(int, int code, int position) {
    if (TermView* v = view()) v->OnHScroll(code, position);
}

void EmuSetFocus() {
    if (TermView* v = view()) {
        v->SetFocusCaret();
        v->ShowModePointer();
    }
}

void EmuKillFocus() {
    if (TermView* v = view()) v->KillFocusCaret();
}

void EmuHideCaret() {
    if (TermView* v = view()) v->DestroyCursorCaret();
}

int EmuSetMousePointer() {
    TermView* v = view();
    return v != nullptr && v->SetMousePointer() ? 1 : 0;
}

// The colours are refreshed before the window is invalidated, so the repaint that follows already
// uses them. The null rectangle covers the whole client area, and FALSE leaves the background
// unerased.
void EmuSysColorChange() {
    if (TermView* v = view()) {
        v->RefreshSystemColours();
        InvalidateRect(v->args().main_window, nullptr, FALSE);
    }
}

void EmuCopy() {
    if (TermView* v = view()) v->CopySelection();
}

void EmuPaste() {
    if (TermView* v = view()) v->PasteClipboard();
}

void EmuSelectAll() {
    if (TermView* v = view()) v->SelectAll();
}

void EmuSelectMode(int id) {
    if (TermView* v = view()) v->ToggleSelectMode(id);
}

void EmuSetSelection(int mode, int start_column, int start_row, int end_column, int end_row) {
    if (TermView* v = view()) v->SetSelection(mode, start_column, start_row, end_column, end_row);
}

void EmuEndSelection(int reset_menu) {
    if (TermView* v = view()) v->EndSelection(reset_menu != 0);
}

int EmuHasSelection() {
    TermView* v = view();
    return v != nullptr && v->HasSelection() ? 1 : 0;
}

int EmuInSelectMode() {
    TermView* v = view();
    return v != nullptr && v->InSelectMode() ? 1 : 0;
}

void EmuSelectKey(int virtual_key) {
    if (TermView* v = view()) v->SelectKey(virtual_key);
}

void EmuMouseDown(int line_mode, int x, int y) {
    if (TermView* v = view()) v->MouseDown(line_mode != 0, x, y);
}

void EmuMouseMove(int x, int y) {
    if (TermView* v = view()) v->MouseMove(x, y);
}

void EmuMouseUp() {
    if (TermView* v = view()) v->MouseUp();
}

void EmuImeDefault() {
    if (view() == nullptr || !ime_on_the_spot()) return;
    write_ime_block([](ImeBlock& ime) {
        ime.fnc = kImeSetConversionWindow;
        ime.wparam = kImeDefaultPosition;
    });
}

// The caret's last position goes to the block as a conversion-window request; nothing hands
// the block on, the system's own input method follows the caret.
void EmuImeAtCaret(HWND) {
    TermView* v = view();
    if (v == nullptr || !ime_on_the_spot()) return;
    const POINT at = v->ime_position();
    write_ime_block([&](ImeBlock& ime) {
        ime.fnc = kImeSetConversionWindow;
        ime.wparam = kImeWindowPosition;
        // Row in the high word, column in the low: x 80, y 32 gives 32 * 65536 + 80 = 2097232. The
        // masks keep a negative x from spilling into the row half.
        ime.lparam1 = static_cast<DWORD>((at.y & 0xFFFF) << 16 | (at.x & 0xFFFF));
        // What stays in the block is function 18, wParam 0 and the packed position in lparam1.
        ime.fnc = kImeAfterPlacement;
        ime.wparam = 0;
    });
}
