// Media copy: the MC and DEC MC parameters, the VT52 print actions and the printer controller's
// exit watch.
#include "media_copy.h"

namespace trmvue32 {

namespace {

constexpr std::uint16_t kPrintRegion = 0x0040;       // mode word 2: print extent is the region
constexpr std::uint16_t kAutoPrint = 0x0200;         // mode word 2
constexpr std::uint16_t kPrinterController = 0x0400; // mode word 2

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;

// Tells whether the watched bytes are a given sequence in either its ESC [ or its one-byte CSI
// form.
bool is(std::string_view watch, std::string_view seven, std::string_view eight) {
    return watch == seven || watch == eight;
}

} // namespace

void MediaCopy::perform(Action action, std::span<const int> params) {
    // A sequence without parameters counts as one parameter 0: a bare MC prints the screen, while
    // a bare DEC MC does nothing. Several parameters are carried out in the order given.
    const auto each = [&](auto&& handle) {
        if (params.empty()) handle(0);
        for (const int p : params) handle(p);
    };
    switch (action) {
    case Action::MC:
        each([this](int p) { media_copy(p); });
        break;
    case Action::DecMC:
        each([this](int p) { dec_media_copy(p); });
        break;
    // The VT52 actions carry no parameters of their own, so each is mapped to the ANSI parameter
    // with the same effect.
    case Action::Vt52PrintScreen:
        media_copy(0);
        break;
    case Action::Vt52PrintLine:
        dec_media_copy(1);
        break;
    case Action::Vt52AutoPrintOn:
        dec_media_copy(5);
        break;
    case Action::Vt52AutoPrintOff:
        dec_media_copy(4);
        break;
    case Action::Vt52PrinterControllerOn:
        media_copy(5);
        break;
    case Action::Vt52PrinterControllerOff:
        media_copy(4);
        break;
    default:
        break;
    }
}

void MediaCopy::media_copy(int parameter) {
    switch (parameter) {
    case 0:
        print_screen();
        break;
    case 4:
        printer_controller_off();
        site_.reset_parser();
        break;
    case 5:
        printer_controller_on();
        break;
    default:
        break;
    }
}

void MediaCopy::dec_media_copy(int parameter) {
    switch (parameter) {
    case 1:
        print_cursor_line();
        break;
    case 4:
        site_.ContinuousPrintStop();
        break;
    case 5:
        auto_print_on();
        break;
    default:
        break;
    }
}

// Prints the scrolling region or all rows, as ring lines with both ends included; hence rows() - 1
// for the last row.
void MediaCopy::print_screen() {
    if (screen_.mode_bit(ModeWord::second, kPrintRegion))
        site_.print_ring_lines(screen_.top_margin_ring_line(), screen_.bottom_margin_ring_line());
    else
        site_.print_ring_lines(screen_.ring_line_of_row(0),
                               screen_.ring_line_of_row(screen_.rows() - 1));
}

void MediaCopy::print_cursor_line() {
    const int line = screen_.cursor_ring_line();
    site_.print_ring_lines(line, line);
}

// The auto-print bit is set even when another capture kept the print capture from starting.
void MediaCopy::auto_print_on() {
    // While the printer controller is on, the request is ignored: neither the capture nor the
    // auto-print bit changes.
    if (screen_.mode_bit(ModeWord::second, kPrinterController)) return;
    site_.ContinuousPrintStart();
    screen_.change_mode_bits(ModeWord::second, kAutoPrint, true);
}

void MediaCopy::printer_controller_on() {
    site_.PrinterControllerStart();
    screen_.change_mode_bits(ModeWord::second, kPrinterController, true);
    printer_controller_ = true;
    // A new controller session starts with an empty watch, so that bytes left from an earlier one
    // cannot complete an exit sequence.
    watch_count_ = 0;
    pending_i_ = false;
}

// Ends the capture and the pass-through flag only; the mode bit is cleared in EndPrintModes.
void MediaCopy::printer_controller_off() {
    site_.PrinterControllerStop();
    printer_controller_ = false;
}

// The controller takes precedence: when both bits are set, one call clears only the controller's
// and auto print stays on.
void MediaCopy::EndPrintModes() {
    if (screen_.mode_bit(ModeWord::second, kPrinterController))
        screen_.change_mode_bits(ModeWord::second, kPrinterController, false);
    else
        screen_.change_mode_bits(ModeWord::second, kAutoPrint, false);
}

// Gives held bytes to the capture in the order they came, once they have proved not to be an exit
// sequence.
void MediaCopy::flush_watch() {
    for (std::size_t i = 0; i < watch_count_; ++i) sink_.put(watch_[i]);
    watch_count_ = 0;
}

// Returns true when the byte has been used up here and false when it is left to the caller. Bytes
// that could begin an exit sequence are held back in watch_ and reach the capture only if the
// match fails.
bool MediaCopy::pass_through(unsigned char byte) {
    if (!printer_controller_ || !site_.print_capture_running()) return false;

    // The watch holds ESC [ ? 4 or ESC [ ? 5 (or the CSI form), and this byte decides. Unless it
    // completes auto print off, the held bytes are flushed and the byte itself goes through the
    // steps below.
    if (pending_i_) {
        pending_i_ = false;
        if (byte == 'i' && is(watched(), "\x1b[?4", "\x9b?4")) {
            // Auto print off ends the printer controller's capture too; the controller then
            // takes no further bytes, so a later auto print is not mistaken for it.
            watch_count_ = 0;
            site_.ContinuousPrintStop();
            screen_.change_mode_bits(ModeWord::second, kAutoPrint, false);
            printer_controller_ = false;
            site_.reset_parser();
            return true;
        }
        if (byte == 'i' && is(watched(), "\x1b[?5", "\x9b?5")) site_.reset_parser();
        flush_watch();
    }

    // Either introducer starts a new match, even in the middle of another: of ESC ESC [ 4 i the
    // first ESC is printed and the rest still ends the controller.
    if (byte == kEsc || byte == kCsi) {
        flush_watch();
        watch_[watch_count_++] = byte;
        return true;
    }
    if (watch_count_ == 0) {
        sink_.put(byte);
        return true;
    }
    watch_[watch_count_++] = byte;
    // The ESC forms are decided at four bytes and the CSI forms at three, as the introducer is one
    // byte shorter.
    const std::size_t full = watch_[0] == kEsc ? 4 : 3;
    if (watch_count_ < full) return true;
    if (is(watched(), "\x1b[4i", "\x9b\x34i")) {
        // The exit sequence is dropped, so it does not appear in the printed output.
        watch_count_ = 0;
        printer_controller_off();
    } else if (is(watched(), "\x1b[?4", "\x9b?4") || is(watched(), "\x1b[?5", "\x9b?5")) {
        // These prefixes need one more byte than the watch waits for, so they stay held until the
        // next call.
        pending_i_ = true;
    } else {
        // Any other sequence is printer data: ESC [ 1 m, for example, is held until the m and then
        // passed on whole.
        flush_watch();
    }
    return true;
}

} // namespace trmvue32
