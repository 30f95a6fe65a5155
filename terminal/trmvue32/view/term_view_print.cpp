// Printing the buffer, the screen or the selection: the view's fonts are made at the printer's
// size and its painting draws on the printer's device context, page by page, in graphics mode
// (the screen's fonts, attributes and colours) or text mode (plain characters).
#include "term_view.h"

#include "cmkvt32.h"
#include "page_layout.h"
#include "print_hooks.h"
#include "print_range.h"
#include "screen_engine.h"

#include "win/resource.h"
#include "win/spool.h"

#include <algorithm>
#include <vector>

namespace trmvue32 {

namespace {

constexpr UINT kPrintJobTitle = 1471;

PrintHooks& default_print_hooks() {
    static PrintHooks hooks;
    return hooks;
}

// The window DC state a print job displaces, put back afterwards.
struct DisplacedDc {
    HDC dc = nullptr;
    int uses = 0;
    HPEN pen = nullptr;
    HGDIOBJ pen_replaced = nullptr;
    COLORREF pen_colour = 0;
};

thread_local DisplacedDc displaced;

} // namespace

HDC TermView::CreatePrinterIC() {
    PrintHooks& hooks = print_hooks_ != nullptr ? *print_hooks_ : default_print_hooks();
    return hooks.create_printer_dc(true);
}

bool TermView::AcquirePrinterDC() {
    PrintHooks& hooks = print_hooks_ != nullptr ? *print_hooks_ : default_print_hooks();
    HDC printer = hooks.create_printer_dc(false);
    if (printer == nullptr) return false;
    displaced = {dc_, dc_uses_, line_pen_, pen_replaced_, line_pen_colour_};
    dc_ = printer;
    dc_uses_ = 1;
    line_pen_ = nullptr;
    pen_replaced_ = nullptr;
    print_dc_ = printer;
    return true;
}

void TermView::ReleasePrinterDC() {
    if (print_dc_ == nullptr) return;
    if (line_pen_ != nullptr) {
        if (pen_replaced_ != nullptr) SelectObject(print_dc_, pen_replaced_);
        DeleteObject(line_pen_);
    }
    DeleteDC(print_dc_);
    print_dc_ = nullptr;
    dc_ = displaced.dc;
    dc_uses_ = displaced.uses;
    line_pen_ = displaced.pen;
    pen_replaced_ = displaced.pen_replaced;
    line_pen_colour_ = displaced.pen_colour;
    displaced = {};
}

// The spooler's calls run the abort procedure, which dispatches messages: a paint or a
// received buffer handled there must find the window's own DC and the screen's own rows, so
// the printer DC and the ring-line addressing are in force only while a page is drawn.
void TermView::StepAsidePrinterDC(bool aside) {
    std::swap(dc_, displaced.dc);
    std::swap(dc_uses_, displaced.uses);
    std::swap(line_pen_, displaced.pen);
    std::swap(pen_replaced_, displaced.pen_replaced);
    std::swap(line_pen_colour_, displaced.pen_colour);
    screen_->set_direct_addressing(!aside);
}

void TermView::PrintViewArea(int area) {
    PrintRange range;
    switch (area) {
    case kPrintBuffer:
        range = BufferRange(*screen_);
        break;
    case kPrintScreen:
        range = ScreenRange(*screen_);
        break;
    case kPrintSelection: {
        // Corners of a selection that no longer exists mean nothing.
        if (!selection_.exists) return;
        const PrintSelection s{selection_.mode == kSelectBlockMode,
                               selection_.anchor_column,
                               selection_.anchor_row,
                               selection_.end_column,
                               selection_.end_row,
                               window_.vertical_offset,
                               window_.horizontal_offset};
        range = SelectionRange(*screen_, s);
        break;
    }
    case kPrintContinuous:
        (print_hooks_ != nullptr ? *print_hooks_ : default_print_hooks()).continuous_print_start();
        return;
    default:
        return;
    }
    PrintLines(area, range.first_line, range.last_line, range.start_column, range.end_column);
}

void TermView::PrintLines(int area, int first_line, int last_line, int start_column,
                          int end_column) {
    // A print asked for by a message that the abort procedure dispatched waits its turn.
    if (printing_) return;
    PrintHooks& hooks = print_hooks_ != nullptr ? *print_hooks_ : default_print_hooks();
    HWND main = args_.main_window;
    const SessionProfile& p = profile();

    HDC info = CreatePrinterIC();
    if (info == nullptr) {
        hooks.report_cannot_print(main, args_.title);
        return;
    }
    TEXTMETRICA metrics{};
    GetTextMetricsA(info, &metrics);
    DeleteDC(info);
    const int height = std::clamp(int(metrics.tmHeight + metrics.tmExternalLeading), 1, 255);
    const int width = std::clamp(int(metrics.tmMaxCharWidth), 1, 255);
    SelectFonts(field_text(p.font_face), std::uint16_t(height << 8 | width), p.font_charset);

    auto restore_screen_fonts = [&] {
        SelectFonts(field_text(p.font_face), p.font_cell_size, p.font_charset);
    };
    if (!AcquirePrinterDC()) {
        hooks.report_cannot_print(main, args_.title);
        restore_screen_fonts();
        return;
    }
    printing_ = true;
    ScreenModel& s = *screen_;
    s.set_direct_addressing(true);
    DestroyCursorCaret();

    const PageSize page = PageSizeFor(GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES),
                                      cell_width_, cell_height_);
    PrintRange range;
    range.area = area;
    range.block = area == kPrintSelection && selection_.mode == kSelectBlockMode;
    range.first_line = first_line;
    range.last_line = last_line;
    range.start_column = start_column;
    range.end_column = end_column;
    const int mode = hooks.print_mode() == kPrintModeText ? kPrintText : kPrintGraphics;
    const std::vector<PrintPiece> pieces = LayOutPrint(s, range, page, mode);

    char title[128] = "Telnet Termora Print";
    if (args_.resources != nullptr)
        LoadStringA(args_.resources, kPrintJobTitle, title, sizeof title);
    HDC printer = dc_;
    hooks.begin_abortable(main, printer);
    StepAsidePrinterDC(true);
    StartPrintKVT(printer, title);
    StepAsidePrinterDC(false);

    // Graphics pieces are painted by the screen's own line painting, through a window that
    // starts at the piece's first column and shows exactly its cells.
    const ViewWindow screen_window = window_;
    int page_number = 0;
    for (const PrintPiece& piece : pieces) {
        if (hooks.aborted()) break;
        if (piece.page != page_number) {
            StepAsidePrinterDC(true);
            EndPage(printer);
            StartPage(printer);
            StepAsidePrinterDC(false);
            page_number = piece.page;
        }
        if (piece.count <= 0) continue;
        const int y = piece.page_line * cell_height_;
        if (mode == kPrintText) {
            std::uint8_t text[kLineWidth];
            for (int i = 0; i < piece.count; ++i)
                text[i] = s.character(piece.ring_line, piece.first_column + i);
            PrintRun(text, 0, y, piece.count);
        } else {
            window_.vertical_offset = 0;
            window_.horizontal_offset = piece.first_column;
            window_.visible_columns = piece.count - 1;
            PaintLine(piece.count - 1, piece.first_column, piece.ring_line, y, 0, 0, false, true);
            window_ = screen_window;
        }
    }
    // The end of the job ends its last page: a page started after it would come out blank.
    StepAsidePrinterDC(true);
    if (!hooks.aborted())
        EndPrintJobKVT(printer, 0);
    else
        EndPage(printer);
    StepAsidePrinterDC(false);
    s.set_direct_addressing(false);
    if (main != nullptr) EnableWindow(main, TRUE);
    hooks.end_abortable(main);

    ReleasePrinterDC();
    restore_screen_fonts();
    printing_ = false;
    // Whatever was painted meanwhile used the printer's font sizes.
    if (main != nullptr) InvalidateRect(main, nullptr, FALSE);
    if (caret_wanted_) ShowCursorCaret(s.mode_bit(ModeWord::first, mode1::kBlockCursor));
    if (feed_held_by_print_) {
        feed_held_by_print_ = false;
        FeedReceived(0, 0, nullptr, true);
    }
}

} // namespace trmvue32
