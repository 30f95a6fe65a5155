// The engine's dispatcher and its cursor-motion, line-feed, erase, insert and delete, scroll,
// region, line-size, tab and character-set actions.
#include "screen_engine.h"

#include <algorithm>
#include <array>

namespace trmvue32 {

namespace {

// Compared with the cursor after it has advanced, so printing in column 71 moves it to 72 and
// beeps. horizontal_tab works out its own bell column from the line width; on an undoubled
// 80-column line that is 80 - 8, also 72.
constexpr int kMarginBellColumn = 72;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kTab = 0x09;

} // namespace

// charsets_ is built from the member sinks_, not from the parameter. Members initialise in
// declaration order, so the class must declare sinks_ before charsets_.
ScreenEngine::ScreenEngine(ScreenModel& screen, const EngineSinks& sinks)
    : screen_(screen), sinks_(sinks), charsets_(sinks_) {}

// Whether a case breaks or returns matters: break ends in ClearParams, return keeps the numbers
// collected so far. HT, LF, CR and the shifts return because they can arrive in the middle of a
// control sequence: a CR between the 5 and the 10 of a cursor position must not lose the 5. RIS,
// DECALN and DECSTR return too, so any clearing they need is left to their own methods.
void ScreenEngine::Dispatch(Action action, unsigned char byte) {
    switch (action) {
    case Action::Print:
        print(byte);
        return;
    case Action::IND:
        index();
        break;
    case Action::NEL:
        // The column goes first so that the caret update inside index() already sees column 0.
        screen_.set_column(0);
        index();
        break;
    case Action::HTS:
        if (!mode2_bit(mode2::kUserFeaturesLocked)) screen_.set_tab_stop();
        break;
    case Action::RI:
        reverse_index();
        break;
    case Action::DA:
        device_attributes();
        break;
    case Action::RIS:
        ris();
        return;
    case Action::DECSC:
        save_cursor();
        break;
    case Action::DECRC:
        restore_cursor();
        break;
    case Action::DECKPAM:
    case Action::DECKPNM:
        set_mode(ModeWord::first, mode1::kKeypadApplication, action == Action::DECKPAM);
        break;
    case Action::Vt52GraphicsOn:
    case Action::Vt52GraphicsOff:
        // Designating G0 is not enough when another set is shifted into GL, so G0 is invoked as
        // well; otherwise the new set would not show.
        designate(0, action == Action::Vt52GraphicsOn ? '0' : 'B');
        charsets_.invoke_gl(0);
        break;
    case Action::DECALN:
        screen_alignment();
        return;
    case Action::CUU:
        cursor_up(Param(0, 1));
        break;
    case Action::CUD:
        cursor_down(Param(0, 1));
        break;
    case Action::CUF:
        cursor_forward(Param(0, 1));
        break;
    case Action::CUB:
        cursor_back(Param(0, 1));
        break;
    case Action::CUP:
        cursor_position();
        break;
    case Action::ED:
    case Action::DECSED:
        erase_in_display(action == Action::DECSED);
        break;
    case Action::EL:
    case Action::DECSEL:
        erase_in_line(action == Action::DECSEL);
        break;
    case Action::TBC:
        clear_tabs();
        break;
    case Action::DECSET:
    case Action::DECRST:
        dec_private_mode(action == Action::DECSET);
        break;
    case Action::SGR:
        select_rendition();
        break;
    case Action::DSR:
        device_status_report();
        break;
    case Action::DECSTBM:
        set_scroll_region();
        break;
    case Action::Answerback:
        answerback();
        return;
    case Action::BEL:
        bell();
        return;
    case Action::HT:
        horizontal_tab();
        return;
    case Action::LF:
        line_feed(byte);
        return;
    case Action::CR:
        carriage_return();
        return;
    case Action::LS1:
        charsets_.invoke_gl(1);
        return;
    case Action::LS0:
        charsets_.invoke_gl(0);
        return;
    case Action::Vt52EnterAnsi:
        vt52_enter_ansi();
        break;
    case Action::Vt52CursorAddress:
        vt52_cursor_address(byte);
        return;
    case Action::IL:
        insert_lines(Param(0, 1));
        break;
    case Action::DL:
        delete_lines(Param(0, 1));
        break;
    case Action::ICH:
        screen_.insert_blanks(Param(0, 1));
        sinks_.view->repaint_row(screen_.cursor_row());
        break;
    case Action::DCH:
        screen_.delete_characters(Param(0, 1));
        sinks_.view->repaint_row(screen_.cursor_row());
        break;
    case Action::ECH:
        screen_.erase_characters(Param(0, 1), 0);
        sinks_.view->repaint_row(screen_.cursor_row());
        break;
    case Action::SS2:
    case Action::SS3:
        // With vt220() false the shift is swallowed without effect, as are the locking shifts to
        // G2 and G3 and the GR shifts below.
        if (vt220()) charsets_.single_shift(action == Action::SS2 ? 2 : 3);
        return;
    case Action::LS2:
    case Action::LS3:
        if (vt220()) charsets_.invoke_gl(action == Action::LS2 ? 2 : 3);
        return;
    case Action::LS1R:
    case Action::LS2R:
    case Action::LS3R:
        if (vt220())
            charsets_.invoke_gr(action == Action::LS1R ? 1 : action == Action::LS2R ? 2 : 3);
        return;
    case Action::MC:
    case Action::DecMC:
    case Action::Vt52PrintScreen:
    case Action::Vt52PrintLine:
    case Action::Vt52AutoPrintOn:
    case Action::Vt52AutoPrintOff:
    case Action::Vt52PrinterControllerOn:
    case Action::Vt52PrinterControllerOff:
        sinks_.printer_keys->media_copy(action, Params());
        break;
    case Action::DECSCL:
        conformance_level();
        break;
    case Action::DECSCA:
        select_protection();
        break;
    case Action::S7C1T:
    case Action::S8C1T:
        control_width(action == Action::S7C1T);
        break;
    case Action::ScsG0:
    case Action::ScsG1:
    case Action::ScsG2:
    case Action::ScsG3:
        // The subtraction yields the set number 0 to 3 (ScsG2 gives 2), so the four ScsG
        // enumerators must stay consecutive and in this order. The byte is the sequence's final
        // one, which names the character set.
        designate(static_cast<int>(action) - static_cast<int>(Action::ScsG0), byte);
        break;
    case Action::ST:
        (void)CollectString(0x9C);
        break;
    case Action::SM:
    case Action::RM:
        ansi_mode(action == Action::SM);
        break;
    case Action::DA2:
        secondary_device_attributes();
        break;
    case Action::DECSTR:
        decstr();
        return;
    case Action::BS:
        // Without clearing the parameters: BS may arrive inside a sequence.
        cursor_back(1);
        return;
    case Action::DECDHLTop:
        line_size(kLineDoubleTop);
        break;
    case Action::DECDHLBottom:
        line_size(kLineDoubleBottom);
        break;
    case Action::DECSWL:
        line_size(kLineSingle);
        break;
    case Action::DECDWL:
        line_size(kLineDoubleWidth);
        break;
    case Action::ScrollUp:
        // Param is read once, as the loop starts. Each step is a complete scroll with its own view
        // calls, so a count of 3 tells the view three times; the cursor stays where it is.
        for (int i = Param(0, 1); i > 0; --i) scroll_up_once();
        break;
    case Action::ScrollDown:
        for (int i = Param(0, 1); i > 0; --i) scroll_down_once();
        break;
    case Action::CBT:
        back_tab();
        break;
    case Action::CHA:
        column_absolute();
        break;
    case Action::VPA:
        row_absolute();
        break;
    case Action::CNL:
        screen_.set_column(0);
        cursor_down(Param(0, 1));
        break;
    case Action::CPL:
        screen_.set_column(0);
        cursor_up(Param(0, 1));
        break;
    case Action::CharacterByCode:
        // Goes straight to the screen, past map_character, capture and advise. An omitted code
        // prints a space, and a code above 255 keeps its low eight bits: 321 becomes 65, 'A'.
        put_character(static_cast<unsigned char>(Param(0, 32) & 0xFF));
        cursor_positioned_ = false;
        ClearIntermediates();
        break;
    default:
        // XON, XOFF, restart, ignore, NUL and the ids beyond the dispatcher do nothing.
        return;
    }
    ClearParams();
}

// ---- character output ----------------------------------------------------------------------

void ScreenEngine::print(unsigned char byte) {
    // Untranslated capture and the advise take the byte as received, so both calls stand before
    // the mapping; translated capture takes the mapped character.
    sinks_.capture->capture_untranslated(byte);
    sinks_.capture->advise_display(byte);
    const unsigned char mapped = map_character(byte);
    sinks_.capture->capture_translated(mapped);
    put_character(mapped);
    // Undoes what cursor_position, column_absolute and row_absolute set: the flag holds only until
    // the next character is printed.
    cursor_positioned_ = false;
    ClearIntermediates();
}

// Takes a snapshot that the following PrintRun calls rely on, so it must run again after anything
// that may change these modes or the character sets. Whole runs are ruled out where single
// characters matter: the printer controller keeps them off the screen, and the margin bell is
// tested after each one.
void ScreenEngine::BeginRun() {
    runs_allowed_ = sinks_.capture->plain_print_allowed() &&
                    !mode2_bit(mode2::kPrinterController) && !mode2_bit(mode2::kInsert) &&
                    !mode1_bit(mode1::kMarginBell);
    runs_unchanged_ = runs_allowed_ && maps_runs_unchanged();
}

// Up to the last column the cells are written in one go; the last column has its own print, one
// character at a time.
inline std::size_t ScreenEngine::print_piece_length(std::size_t left) const {
    // With 80 columns and the cursor at 0, 200 waiting bytes give a piece of 79; the cursor is
    // then on column 79 and the next piece is 1. Callers pass a left of at least 1, since the last
    // column answers 1 without looking at it.
    const int column = screen_.cursor_column();
    const int last = screen_.columns() - 1;
    return column < last ? std::min(left, static_cast<std::size_t>(last - column)) : 1;
}

// Inline: once a printed word, like the length above.
inline void ScreenEngine::print_piece(const unsigned char* shown, std::size_t length) {
    // The length must come from print_piece_length with the cursor unmoved since; that keeps
    // column + length from passing the last column.
    const int column = screen_.cursor_column();
    const int last = screen_.columns() - 1;
    if (column < last) {
        screen_.write_cells({shown, length});
        // Same rule as in put_character: the flag goes up when the cursor arrives on the last
        // column. From column 70 of 80, a piece of 9 fills 70 to 78 and leaves the cursor on 79
        // with the flag set.
        if (column + static_cast<int>(length) == last) screen_.set_last_column_flag(true);
        screen_.set_column(column + static_cast<int>(length));
    } else {
        print_at_last_column(shown[0]);
    }
    cursor_positioned_ = false;
}

// Returns how many leading bytes were shown. Those beyond the count have reached neither the
// screen nor the advise, so the caller still has to deal with them; 0 means the run was not taken
// at all.
std::size_t ScreenEngine::PrintRun(std::span<const unsigned char> bytes) {
    if (!runs_allowed_) return 0;
    // A single shift pending from before the run maps its first character through G2 or G3.
    if (!runs_unchanged_ || charsets_.pending_single_shift() != 0) return print_mapped_run(bytes);
    // Each character shows as it came: the cells take the received bytes themselves.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::span<const unsigned char> piece =
            bytes.subspan(done, print_piece_length(bytes.size() - done));
        sinks_.capture->advise_display_run(piece);
        print_piece(piece.data(), piece.size());
        done += piece.size();
    }
    // Done once for the whole run, where print does it for each character; a run that showed
    // nothing leaves the intermediates alone.
    if (done > 0) ClearIntermediates();
    return done;
}

std::size_t ScreenEngine::print_mapped_run(std::span<const unsigned char> bytes) {
    // Holds one piece at a time. A piece is at most columns() - 1 characters, so the buffer
    // suffices as long as the screen is no wider than kLineWidth.
    std::array<unsigned char, kLineWidth> mapped;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::span<const unsigned char> piece =
            bytes.subspan(done, print_piece_length(bytes.size() - done));
        // Mapping precedes the advise, so a refused piece has been neither reported nor shown, and
        // the count returned covers just the pieces before it.
        const RunMapping mapping = map_run(piece, mapped.data());
        if (mapping == RunMapping::Refused) break;
        sinks_.capture->advise_display_run(piece);
        print_piece(mapping == RunMapping::Unchanged ? piece.data() : mapped.data(), piece.size());
        done += piece.size();
    }
    if (done > 0) ClearIntermediates();
    return done;
}

// Writes one character for each byte, so out needs room for bytes.size() of them. The order
// matters, since a pending single shift applies to the first character. The answer is Mapped even
// if no character changed.
RunMapping ScreenEngine::map_run(std::span<const unsigned char> bytes, unsigned char* out) {
    for (const unsigned char byte : bytes) *out++ = map_character(byte);
    return RunMapping::Mapped;
}

void ScreenEngine::put_character(unsigned char ch) {
    // Under the printer controller the cursor does not move either; print has already served
    // capture and the advise by this point.
    if (mode2_bit(mode2::kPrinterController)) return;
    const int column = screen_.cursor_column();
    if (column < screen_.columns() - 1) {
        write_cell(ch);
        // On 80 columns a character stored in column 78 moves the cursor to 79 and sets the flag
        // before column 79 has been printed; the next character goes through print_at_last_column.
        if (column == screen_.columns() - 2) screen_.set_last_column_flag(true);
        screen_.set_column(column + 1);
    } else {
        print_at_last_column(ch);
    }
    if (mode1_bit(mode1::kMarginBell) && screen_.cursor_column() == kMarginBellColumn)
        sinks_.view->beep();
}

// ---- cursor motion -------------------------------------------------------------------------

void ScreenEngine::cursor_up(int n) {
    screen_.cursor_up(n);
    sinks_.view->update_caret();
    mark_cursor_row();
}

void ScreenEngine::cursor_down(int n) {
    screen_.cursor_down(n);
    sinks_.view->update_caret();
    mark_cursor_row();
}

void ScreenEngine::cursor_forward(int n) {
    screen_.cursor_right(n);
    sinks_.view->update_caret();
}

void ScreenEngine::cursor_back(int n) {
    screen_.cursor_left(n);
    sinks_.view->update_caret();
}

void ScreenEngine::cursor_position() {
    // Parameters count from 1 and default to 1, so without any the cursor goes home, which
    // screen_alignment relies on. On a 24 by 80 screen, 30;100 gives row 23, column 79.
    int row = std::min(Param(0, 1) - 1, screen_.rows() - 1);
    const int column = std::min(Param(1, 1) - 1, screen_.columns() - 1);
    if (mode1_bit(mode1::kOrigin)) {
        // In origin mode rows count from the top margin and stop at the bottom one. With margins 5
        // and 14, parameter 3 gives row 2 + 5 = 7, and parameter 50 is first cut to 23, then 28 is
        // cut to 14. The second limit keeps the row on the screen should the bottom margin lie
        // beyond it.
        row = std::min(row + screen_.top_margin(), screen_.bottom_margin());
        row = std::min(row, screen_.rows() - 1);
    }
    screen_.set_cursor(column, row);
    cursor_positioned_ = true;
    sinks_.view->update_caret();
    mark_cursor_row();
}

void ScreenEngine::column_absolute() {
    screen_.set_column(Param(0, 1) - 1);
    cursor_positioned_ = true;
    sinks_.view->update_caret();
    mark_cursor_row();
}

void ScreenEngine::row_absolute() {
    // Placed as an absolute row first; origin mode then reads the row back from the model and
    // shifts it by the top margin, stopping at the bottom margin.
    screen_.set_row(Param(0, 1) - 1);
    if (mode1_bit(mode1::kOrigin))
        screen_.set_row(
            std::min(screen_.cursor_row() + screen_.top_margin(), screen_.bottom_margin()));
    cursor_positioned_ = true;
    sinks_.view->update_caret();
    mark_cursor_row();
}

// Called once for each address byte. The first is only stored; the second completes the pair, row
// before column. Subtracting 31 turns a space into parameter 1, so bytes 37 and 42 become 6 and
// 11, which cursor_position takes to row 5, column 10.
void ScreenEngine::vt52_cursor_address(unsigned char byte) {
    AppendIntermediate(byte);
    SetExpectedCount(2);
    const std::span<const unsigned char> bytes = Intermediates();
    if (bytes.size() >= 2) {
        ClearParams();
        SetParam(0, bytes[0] - 31);
        SetParam(1, bytes[1] - 31);
        cursor_position();
        ClearParams();
        ClearIntermediates();
    }
    // A negative marked_row means that no row is marked.
    const int marked = screen_.marked_row();
    if (marked >= 0 && marked != screen_.cursor_row()) sinks_.view->repaint_row(marked);
}

void ScreenEngine::index() {
    // Three outcomes: move down, stay, or scroll. With margins 5 and 14 on 24 rows, row 14 scrolls
    // the region, row 20 moves to 21, and row 23 stays.
    const int row = screen_.cursor_row();
    if (!screen_.on_bottom_margin() && !screen_.on_last_row()) {
        screen_.set_row(row + 1);
        mark_cursor_row();
        sinks_.view->update_caret();
        return;
    }
    // Below a smaller region the last row is simply the end of the screen: nothing scrolls.
    if (!screen_.on_bottom_margin()) return;
    // Holds back just the scroll; the downward move above still happens under the printer
    // controller.
    if (mode2_bit(mode2::kPrinterController)) return;
    // For the full screen the window itself scrolls, so just the new bottom row needs painting. A
    // smaller region leaves the rows outside it in place, and the view is told which rows moved.
    if (screen_.full_screen_region()) {
        screen_.scroll_screen_up();
        sinks_.view->screen_scrolled_up();
        sinks_.view->repaint_row(screen_.rows() - 1);
    } else {
        screen_.scroll_region_up();
        sinks_.view->region_scrolled_up(screen_.top_margin(), screen_.bottom_margin());
    }
    sinks_.view->update_caret();
}

void ScreenEngine::reverse_index() {
    // On the first row with the top margin further down, neither branch applies and the cursor
    // stays.
    if (!screen_.on_top_margin() && !screen_.on_first_row()) {
        screen_.set_row(screen_.cursor_row() - 1);
        mark_cursor_row();
    } else if (screen_.on_top_margin()) {
        scroll_down_once();
    }
    sinks_.view->update_caret();
}

void ScreenEngine::scroll_up_once() {
    if (mode2_bit(mode2::kPrinterController)) return;
    // The marked row's repaint is requested before the scroll, while its number still refers to
    // the same line.
    const int marked = screen_.marked_row();
    if (marked >= 0) sinks_.view->repaint_row(marked);
    if (screen_.full_screen_region()) {
        screen_.scroll_screen_up();
        sinks_.view->screen_scrolled_up();
        sinks_.view->repaint_row(screen_.rows() - 1);
    } else {
        screen_.scroll_region_up();
        sinks_.view->region_scrolled_up(screen_.top_margin(), screen_.bottom_margin());
    }
}

// The region's lines move down by copying, also for the full screen, so that the history keeps
// its newest line.
void ScreenEngine::scroll_down_once() {
    if (mode2_bit(mode2::kPrinterController)) return;
    const int marked = screen_.marked_row();
    if (marked >= 0) sinks_.view->repaint_row(marked);
    screen_.scroll_region_down();
    sinks_.view->region_scrolled_down(screen_.top_margin(), screen_.bottom_margin());
}

void ScreenEngine::line_feed(unsigned char byte) {
    if (mode2_bit(mode2::kLineFeedOnly)) {
        sinks_.capture->capture_control(kLineFeed);
    } else {
        print(byte);
        carriage_return();
    }
    // Set before index() so that its caret update covers the column as well as the row.
    if (mode1_bit(mode1::kNewLine)) screen_.set_column(0);
    index();
    // No parameters to clear: a line feed inside a control sequence leaves the sequence's own.
}

void ScreenEngine::carriage_return() {
    sinks_.capture->capture_control(kCarriageReturn);
    screen_.set_column(0);
    sinks_.view->update_caret();
    if ((screen_.echo_flags() & 0x200) != 0 && sinks_.view->local_echo_active()) {
        // Must be cleared before the call: line_feed can come back into carriage_return, and with
        // the echo still active the two would keep calling each other.
        sinks_.view->clear_local_echo_active();
        line_feed(0);
    }
}

// ---- erase and edit ------------------------------------------------------------------------

void ScreenEngine::erase_rows(int first, int count, bool selective) {
    // Zero is an ordinary count here: erasing to the end from the last row, or from the start on
    // row 0, leaves no whole rows to erase.
    if (count <= 0) return;
    screen_.erase_rows(first, count, selective);
    for (int r = first; r < first + count; ++r) sinks_.view->repaint_row(r);
}

void ScreenEngine::erase_in_display(bool selective) {
    // Adds the default 0 when no parameter came, so it has to precede Params(). The parameters are
    // then carried out from last to first, and unknown values are skipped.
    ParamsAtLeastOne(0);
    const std::span<const int> params = Params();
    const int row = screen_.cursor_row();
    for (auto it = params.rbegin(); it != params.rend(); ++it) {
        switch (*it) {
        case 0:
            screen_.erase_in_line(LineExtent::cursor_to_end, screen_.current_attribute(),
                                  selective);
            sinks_.view->repaint_row(row);
            // The cursor's line is erased in part above, the rows below it whole: from row 10 of
            // 24 that is 13 rows, 11 to 23.
            erase_rows(row + 1, screen_.rows() - row - 1, selective);
            break;
        case 1:
            erase_rows(0, row, selective);
            screen_.erase_in_line(LineExtent::start_to_cursor, screen_.current_attribute(),
                                  selective);
            sinks_.view->repaint_row(row);
            break;
        case 2:
            erase_rows(0, screen_.rows(), selective);
            break;
        default:
            break;
        }
    }
}

void ScreenEngine::erase_in_line(bool selective) {
    sinks_.view->update_caret();
    ParamsAtLeastOne(0);
    const std::span<const int> params = Params();
    const int row = screen_.cursor_row();
    for (auto it = params.rbegin(); it != params.rend(); ++it) {
        switch (*it) {
        case 0:
        case 1:
            screen_.erase_in_line(*it == 0 ? LineExtent::cursor_to_end
                                           : LineExtent::start_to_cursor,
                                  screen_.current_attribute(), selective);
            sinks_.view->repaint_row(row);
            break;
        case 2:
            // erase_rows repaints the row itself, so no repaint follows here.
            erase_rows(row, 1, selective);
            break;
        default:
            break;
        }
    }
}

void ScreenEngine::edit_lines(bool insert, int n) {
    const int row = screen_.cursor_row();
    if (insert)
        screen_.insert_lines(n);
    else
        screen_.delete_lines(n);
    // Lines from the cursor to the bottom margin shift, so all of them are repainted; with the
    // cursor below the margin the loop paints none.
    for (int r = row; r <= screen_.bottom_margin(); ++r) sinks_.view->repaint_row(r);
    sinks_.view->update_caret();
}

// A bottom margin beyond the screen is refused; an omitted one is the last row.
void ScreenEngine::set_scroll_region() {
    const int top = Param(0, 1) - 1;
    const int bottom = Param(1, screen_.rows()) - 1;
    // A region needs at least two rows. A refused request changes neither the margins nor the
    // cursor, while an accepted one also moves the cursor home: 6;15 sets margins 5 and 14.
    if (top >= bottom || bottom > screen_.rows() - 1) return;
    screen_.set_margins(top, bottom);
    if (mode1_bit(mode1::kOrigin))
        screen_.origin_home();
    else
        screen_.home();
    sinks_.view->update_caret();
    mark_cursor_row();
}

void ScreenEngine::screen_alignment() {
    screen_.fill_screen_characters('E');
    sinks_.view->repaint_all();
    // With the parameters gone, cursor_position falls back to 1;1, which is the top margin's row
    // in origin mode. The second clearing stands in for the one Dispatch skips for this action.
    ClearParams();
    cursor_position();
    ClearParams();
}

void ScreenEngine::line_size(std::uint8_t size) {
    // Two numberings are in play: the attribute belongs to a line of the ring, while the view is
    // told the screen row.
    const int line = screen_.cursor_ring_line();
    const std::uint8_t old_size = screen_.line_attribute(line);
    screen_.set_line_attribute(line, size);
    const int row = screen_.cursor_row();
    sinks_.view->line_size_changed(row, old_size, size);
    // For a bottom half the row above, which holds the top half, is repainted; on row 0 there is
    // none, so the row itself is.
    sinks_.view->repaint_row(size == kLineDoubleBottom && row > 0 ? row - 1 : row);
}

// ---- tabs ----------------------------------------------------------------------------------

void ScreenEngine::horizontal_tab() {
    sinks_.capture->capture_control(kTab);
    // A double-width line holds half as many characters, so with a factor of 2 an 80-column line
    // tabs within 40 and its bell column is 32.
    const int width = screen_.columns() / screen_.cursor_width_factor();
    const int start = screen_.cursor_column();
    int target = -1;
    for (int c = start + 1; c < width; ++c) {
        if (screen_.is_tab_stop(c)) {
            target = c;
            break;
        }
    }
    // Without a stop to the right the cursor goes to the last usable column, flagged as if
    // printing had brought it there.
    if (target < 0) {
        target = std::max(width - 1, 0);
        screen_.set_last_column_flag(true);
    }
    screen_.set_column(target);
    const int bell_column = width - 8;
    // Rings when the tab reaches or crosses the bell column: with a width of 80, from 64 to 72
    // rings, from 56 to 64 does not.
    if (mode1_bit(mode1::kMarginBell) && start <= bell_column && target >= bell_column) bell();
    sinks_.view->update_caret();
}

void ScreenEngine::back_tab() {
    const int n = Param(0, 1);
    const int start = screen_.cursor_column();
    int target = 0;
    int found = 0;
    // Counts stops leftwards until the n-th. With stops every 8 columns and the cursor at 20, n =
    // 2 lands on 8, and n = 3 runs out of stops and lands on column 0, which needs no stop of its
    // own.
    for (int c = start - 1; c >= 1; --c) {
        if (screen_.is_tab_stop(c) && ++found == n) {
            target = c;
            break;
        }
    }
    screen_.set_column(target);
    if (mode1_bit(mode1::kMarginBell) && start >= 8 && target < 8) bell();
    sinks_.view->update_caret();
}

void ScreenEngine::clear_tabs() {
    if (mode2_bit(mode2::kUserFeaturesLocked)) return;
    // Just the first parameter counts: none or 0 clears the stop at the cursor, 3 clears them all,
    // other values do nothing.
    switch (ParamCount() == 0 ? 0 : Params()[0]) {
    case 0:
        screen_.clear_tab_stop();
        break;
    case 3:
        screen_.clear_all_tab_stops();
        break;
    default:
        break;
    }
}

// ---- character sets ------------------------------------------------------------------------

void ScreenEngine::designate(int set, unsigned char final_byte) {
    charsets_.designate(set, final_byte, vt220(), national_set_);
}

// Sets both fields, so a later set_national_mode(true) returns to this set. No tables are loaded
// here; LoadCharSets must follow for the change to take effect.
void ScreenEngine::SetNationalSet(int set) {
    national_set_ = set;
    remembered_national_set_ = set;
}

// Loads both directions from the same national_set_, so that what is shown and what is typed stay
// in step.
void ScreenEngine::LoadCharSets() {
    charsets_.load_for_national_set(national_set_);
    sinks_.charset->load_pc_to_host_table(national_set_);
}

// Switching off remembers the national set and puts 15 in its place; switching on brings the
// remembered one back. The early return when a multinational set is already in force keeps a
// repeated switch-off from overwriting the remembered set. Switching on does nothing if the
// remembered set is itself multinational.
void ScreenEngine::set_national_mode(bool national) {
    if (national) {
        if (is_multinational(remembered_national_set_)) return;
        national_set_ = remembered_national_set_;
    } else {
        if (is_multinational(national_set_)) return;
        remembered_national_set_ = national_set_;
        national_set_ = 15;
    }
    LoadCharSets();
}

} // namespace trmvue32
