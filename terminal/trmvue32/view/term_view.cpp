// TermView and its two emulation classes: building the screen model, the engine and the parser
// of the emulation, the engine's view sink and the parser's site.
#include "term_view.h"

#include "ansi_engine.h"
#include "screen_engine.h"
#include "vt_engine.h"

namespace trmvue32 {

// Builds the emulator behind a terminal window and carries calls from the engine and the parser to
// that window. The VtView and AnsiView constructors make a screen, an engine that refers to it and
// a parser that owns the engine, then hand them to AttachEmulator; until then screen_, parser_ and
// engine_ are null. Repaint requests are either painted at once or, while painting is deferred,
// recorded in marks_ for a later paint. Work outside the window, such as capture and host byte
// conversion, goes to hooks_.
TermView::TermView(const ViewArgs& args, bool ansi)
    : TermWindow(args), is_ansi_(ansi), mode_store_(*args.profile) {
    palette_ = profile().colour_palette;
    bold_by_colour_ = profile().bold_in_colour != 0;
    blink_by_colour_ = profile().blink_in_colour != 0;
    scroll_rate_ = profile().scroll_rate;
}

TermView::~TermView() {
    // The parser owns the engine, which refers to the screen: the parser goes first.
    parser_.reset();
    screen_.reset();
}

// The engine pointer kept here does not own the engine; it is valid as long as parser_ lives.
void TermView::AttachEmulator(std::unique_ptr<KeyScreen> screen, std::unique_ptr<SeqParser> parser,
                              ScreenEngine* engine) {
    screen_ = std::move(screen);
    parser_ = std::move(parser);
    engine_ = engine;
    screen_->set_listener(this);
}

ScreenEngine& TermView::engine() {
    return *engine_;
}

EngineSinks TermView::engine_sinks() {
    return {
        .view = this, .host = hooks_, .capture = hooks_, .charset = hooks_, .printer_keys = hooks_};
}

// Null selects null_hooks_, so hooks_ can be called without a test. The engine was given its own
// set of sinks and would go on calling the former hooks if it did not get the new ones.
void TermView::set_hooks(ViewHooks* hooks) {
    hooks_ = hooks != nullptr ? hooks : &null_hooks_;
    if (engine_ != nullptr) engine_->set_sinks(engine_sinks());
}

namespace {

const std::array<std::uint8_t, 256>& identity_table() {
    // Static, so the returned reference stays valid after the call; entry 65 holds 65.
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
        return t;
    }();
    return table;
}

} // namespace

VtView::VtView(const ViewArgs& args) : TermView(args, false) {
    auto screen = std::make_unique<VtScreen>(args.pc_to_host != nullptr ? *args.pc_to_host
                                                                        : identity_table());
    auto engine = std::make_unique<VtEngine>(*screen, engine_sinks());
    // Taken before the move into the parser, which leaves engine empty. Moving the screen pointer
    // later does not move the VtScreen itself, so the engine's reference to it holds.
    ScreenEngine* raw = engine.get();
    auto parser = std::make_unique<VtParser>(*this, std::move(engine));
    AttachEmulator(std::move(screen), std::move(parser), raw);
}

VtView::~VtView() = default;

AnsiView::AnsiView(const ViewArgs& args) : TermView(args, true) {
    auto screen = std::make_unique<AnsiScreen>();
    auto engine = std::make_unique<AnsiEngine>(*screen, engine_sinks());
    ScreenEngine* raw = engine.get();
    auto parser = std::make_unique<AnsiParser>(*this, std::move(engine));
    AttachEmulator(std::move(screen), std::move(parser), raw);
}

AnsiView::~AnsiView() = default;

// ---- the engine's view sink -----------------------------------------------------------------

void TermView::beep() {
    MessageBeep(0);
}

void TermView::repaint_all() {
    if (painting_deferred()) {
        marks_.mark_all();
        return;
    }
    RepaintClient();
}

void TermView::update_caret() {
    // While receive buffers are in hand the caret is not moved from here.
    if (pending_buffers_ == 0) PlaceCaret();
}

void TermView::create_caret(bool block) {
    ShowCursorCaret(block);
}

void TermView::destroy_caret() {
    DestroyCursorCaret();
}

void TermView::screen_scrolled_up() {
    IndexAtBottom();
}

// A region the window shows whole, at the live screen, moves as pixels; the line that came in
// is filled, and the row the cursor left (which may not have been painted yet) painted. Else
// every row of the region is painted.
bool TermView::RegionScrollsAsPixels(int top, int bottom) const {
    // With a vertical offset of 2 and 24 visible rows, a region must lie within rows 2 to 25. A
    // region of one row fails top < bottom, as it has no other row to move.
    return !painting_deferred() && screen_->at_live_position() && !selection_.exists &&
           view_width_ > 0 && top >= window_.vertical_offset &&
           bottom < window_.vertical_offset + window_.visible_rows && top < bottom;
}

void TermView::region_scrolled_up(int top, int bottom) {
    if (!RegionScrollsAsPixels(top, bottom)) {
        for (int r = top; r <= bottom; ++r) repaint_row(r);
        return;
    }
    FlushScroll();
    ScrollRegionUp(top, bottom);
    // After rows 5 to 10 scroll up, the former row 10 stands at row 9. Passing false paints it
    // even if it counts as clean.
    PaintScreenRow(bottom - 1, false);
}

void TermView::region_scrolled_down(int top, int bottom) {
    if (!RegionScrollsAsPixels(top, bottom)) {
        for (int r = top; r <= bottom; ++r) repaint_row(r);
        return;
    }
    FlushScroll();
    ScrollRegionDown(top, bottom);
    // After rows 5 to 10 scroll down, the former row 5 stands at row 6.
    PaintScreenRow(top + 1, false);
}

void TermView::reverse_screen_changed(bool) {
    // The colours change at once even while painting is deferred, so the later paint already uses
    // the new ones.
    ReverseColours();
    if (painting_deferred()) {
        marks_.mark_all();
        return;
    }
    if (args_.main_window != nullptr) InvalidateRect(args_.main_window, nullptr, FALSE);
    RepaintClient();
}

void TermView::columns_changed(int) {
    ComputeVisibleArea();
}

// On a screen of 24 rows, a change on row 23 repaints nothing, since there is no row below it.
void TermView::line_size_changed(int screen_row, std::uint8_t old_size, std::uint8_t new_size) {
    // A row that leaves double-height top leaves its lower half on the row below.
    if (old_size == kLineDoubleTop && new_size != kLineDoubleTop &&
        screen_row + 1 < screen_->rows())
        repaint_row(screen_row + 1);
}

void TermView::store_profile_emulation(int emulation) {
    profile().emulation = static_cast<std::int16_t>(emulation);
}

void TermView::store_profile_columns(int columns) {
    profile().columns = static_cast<std::int16_t>(columns);
}

bool TermView::double_byte_display() const {
    return double_byte_font_ && hooks_->double_byte_system();
}

// ---- the parser's site ----------------------------------------------------------------------

void TermView::set_repaint_now(bool now) {
    last_byte_of_buffer_ = now;
    screen_->set_repaint_now(now);
}

bool TermView::printer_controller_takes(unsigned char byte) {
    return hooks_->printer_controller_takes(byte);
}

void TermView::capture_all(unsigned char byte) {
    hooks_->capture_all(byte);
}
void TermView::advise_host_data(unsigned char byte) {
    hooks_->advise_host_data(byte);
}

void TermView::paint_marked_row() {
    const int row = screen_->marked_row();
    if (row < 0) return;
    if (painting_deferred()) {
        // The mark now stands for the change, so the row is set clean; otherwise the next call
        // would mark it again for the same change.
        if (!screen_->row_clean()) MarkRow(row);
        screen_->set_row_clean(true);
        return;
    }
    PaintScreenRow(row, true);
}

CodeSetOutput TermView::convert_host_byte(unsigned char byte) {
    return hooks_->convert_host_byte(byte);
}

bool TermView::vt220_operation() const {
    // The answer comes from the screen's current mode word, not from the profile's emulation
    // field.
    return screen_->mode_bit(ModeWord::second, mode2::kVt220);
}

bool TermView::print_all_mode() const {
    return screen_->mode_bit(ModeWord::third, mode3::kPrintAll);
}

} // namespace trmvue32
