// The emulator's services wired to their components.
#include "emu_services.h"

#include "emu_facade.h"
#include "print_range.h"
#include "term_view.h"

#include "win/gdi.h"

namespace trmvue32 {

// The capture sink is declared before print_capture_, so it is already built when passed here;
// keep that member order. The hooks capture only `this`.
EmuServices::EmuServices() : print_capture_(sink_, print_capture_hooks()) {}

EmuServices::~EmuServices() = default;

// Each hook reads media_, view_ and the printer when it runs, not when it is made. One set of
// hooks therefore serves every view attached later, and the null checks cover the time when none
// is.
PrintCapture::Hooks EmuServices::print_capture_hooks() {
    PrintCapture::Hooks hooks;
    hooks.end_print_modes = [this] {
        if (media_) media_->EndPrintModes();
    };
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // hooks.
    hooks.printer = [this]() -> PrintHooks& { return printer(); };
    // The controller is cleared before the feed resumes, so the bytes held back do not meet it
    // still switched on.
    hooks.raw_print_done = [this] {
        if (media_) media_->clear_printer_controller();
        // The receive feed held back while the raw print ran goes on.
        if (view_ != nullptr) view_->FeedReceived(0, 0, nullptr, true);
    };
    return hooks;
}

// The old media copy goes first, as it works on the former view's screen. Attaching null ends
// there; otherwise a new one is built and the view gets the printer now in force, override
// included.
void EmuServices::Attach(TermView* view) {
    view_ = view;
    media_.reset();
    if (view == nullptr) return;
    media_ = std::make_unique<MediaCopy>(view->screen(), *this, sink_);
    view->set_print_hooks(&printer());
}

void EmuServices::set_print_hooks(PrintHooks* hooks) {
    print_override_ = hooks;
    // The view is given printer(), not `hooks`, so that a null override hands it the default
    // printer instead of a null pointer.
    if (view_ != nullptr) view_->set_print_hooks(&printer());
}

void EmuServices::send_to_host(std::string_view bytes) {
    if (host_output_) host_output_(bytes);
}

std::string_view EmuServices::key_string(int key) {
    if (view_ == nullptr) return {};
    return view_->key_screen().KeyString(key).value_or(std::string_view{});
}

std::uint8_t EmuServices::key_char(int key) {
    // The range is checked before narrowing to a byte; key 256 would otherwise be looked up as 0.
    if (view_ == nullptr || key < 0 || key > 0xFF) return 0;
    return view_->key_screen().KeyCharacter(static_cast<std::uint8_t>(key));
}

void EmuServices::clear_user_keys() {
    if (view_ != nullptr) view_->key_screen().ClearUserKeys();
}

void EmuServices::clear_user_key(int key) {
    if (view_ != nullptr) view_->key_screen().ClearUserKey(key);
}

void EmuServices::set_user_key(int key, std::string_view text) {
    if (view_ != nullptr) view_->key_screen().SetUserKey(key, text);
}

std::span<const std::uint8_t> EmuServices::host_to_pc_table(int table) {
    return tables_.host_to_pc_table(table);
}

void EmuServices::load_pc_to_host_table(int national_set) {
    tables_.LoadPcToHostTable(national_set);
}

CodeSetOutput EmuServices::convert_host_byte(unsigned char byte) {
    return code_sets_.convert_host_byte(byte);
}

// Only whether the device context can be made counts, so it is deleted at once.
bool EmuServices::default_printer_configured() const {
    HDC information = printer().create_printer_dc(true);
    if (information == nullptr) return false;
    DeleteDC(information);
    return true;
}

void EmuServices::media_copy(Action action, std::span<const int> params) {
    if (media_) media_->perform(action, params);
}

// True when no service here needs the received bytes one at a time. A capture of the host or PC
// kind does not make it false, nor does a display advise.
bool EmuServices::feed_hooks_idle() const {
    const bool controller = media_ && media_->printer_controller();
    const bool capture_all = sink_.active() && sink_.kind() == CaptureKind::all;
    return !controller && !capture_all && !code_sets_.loaded() && !advise_.host_data;
}

// Differs from feed_hooks_idle only in the advise: here host_data must be set, there it must not,
// so the two are never true together. host_run is required too, because advise_host_run calls it
// without a check.
bool EmuServices::host_advise_only() const {
    const bool controller = media_ && media_->printer_controller();
    const bool capture_all = sink_.active() && sink_.kind() == CaptureKind::all;
    return !controller && !capture_all && !code_sets_.loaded() && advise_.host_data &&
           advise_.host_run;
}

bool EmuServices::plain_print_allowed() const {
    // The host and PC kinds of capture take printed characters one by one; the display advise
    // takes the runs too.
    return !sink_.active() || sink_.kind() == CaptureKind::all;
}

bool EmuServices::printer_controller_takes(unsigned char byte) {
    return media_ && media_->pass_through(byte);
}

void EmuServices::print_ring_lines(int first, int last) {
    if (view_ != nullptr) view_->PrintLines(kPrintScreen, first, last, 0, 0);
}

void EmuServices::reset_parser() {
    if (view_ != nullptr) view_->parser().Reset();
}

} // namespace trmvue32
