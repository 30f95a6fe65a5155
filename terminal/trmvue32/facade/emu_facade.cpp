// The facade's object life and data path: creating the VT or PC ANSI view for the profile's
// emulation, re-creating it when the emulation class changes, applying a changed profile, and
// the functions that reach the screen model, the engine and the key strings.
#include "emu_facade.h"

#include "emu_services.h"
#include "profile_modes.h"
#include "screen_engine.h"
#include "term_view.h"

#include "win/kernel.h"

#include <memory>
#include <string>

namespace trmvue32 {
namespace {

struct FacadeState {
    // The services outlive every view: the VT keys refer to their PC-to-host table.
    std::unique_ptr<EmuServices> services;
    std::unique_ptr<TermView> view;
    int mode = -1;
    HGLOBAL ime_block = nullptr;
    SessionLink* link = nullptr;
    std::string key_string; // the last key string handed out, NUL-terminated
};

FacadeState& state() {
    static FacadeState s;
    return s;
}

TermView* view() {
    return state().view.get();
}

int national_set_of(const SessionProfile& profile) {
    return profile.national_charset;
}

constexpr std::uint32_t kEchoNeeded = 0x0200; // the screen's echo flags

// Back to ground for a new object, a new emulation or a new session. A VT52 emulation reads the
// host's bytes as a VT52 from the start: on the creation ground its cursor addressing and erases
// would be dropped while its replies already answer as a VT52.
void restore_profile_ground(TermView& v) {
    v.parser().RestoreGround();
    if (state().mode != kEmulationPcAnsi && v.screen().mode_bit(ModeWord::first, mode1::kVt52)) {
        v.engine().SetGroundTable(StateId::Vt52Ground);
        v.parser().Reset();
    }
}

} // namespace

TermView* EmuCurrentView() {
    return view();
}

EmuServices& EmuWiredServices() {
    FacadeState& s = state();
    if (!s.services) s.services = std::make_unique<EmuServices>();
    return *s.services;
}

void EmuSetSessionLink(SessionLink* link) {
    state().link = link;
    if (view() != nullptr) view()->set_session_link(link);
}

HGLOBAL EmuImeBlock() {
    return state().ime_block;
}

} // namespace trmvue32

using namespace trmvue32;

int EmuCreate(HWND main_window, HINSTANCE instance, HINSTANCE resources, int show_command,
              const char* title, SessionProfile* profile) {
    FacadeState& s = state();
    if (profile == nullptr) return 0;
    EmuDestroy();
    s.mode = profile->emulation;
    AdjustModeWords(*profile);
    EmuServices& services = EmuWiredServices();
    ViewArgs args{main_window, instance, resources, show_command, title != nullptr ? title : "",
                  profile};
    args.pc_to_host = &services.tables().pc_to_host_table();
    if (s.mode >= 0 && s.mode <= 3)
        s.view = std::make_unique<VtView>(args);
    else if (s.mode == kEmulationPcAnsi)
        s.view = std::make_unique<AnsiView>(args);
    if (!s.view) return 0;
    services.Attach(s.view.get());
    s.view->set_hooks(&services);
    s.view->set_session_link(s.link);
    // The profile's screen size, modes, colours and answerback hold from the start.
    s.view->ViewApplyProfile(*profile, national_set_of(*profile));
    s.view->ViewShowInitial(national_set_of(*profile));
    restore_profile_ground(*s.view);
    s.ime_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 32);
    return 1;
}

void EmuDestroy() {
    FacadeState& s = state();
    if (s.ime_block != nullptr) GlobalFree(s.ime_block);
    s.ime_block = nullptr;
    if (s.services) s.services->Attach(nullptr);
    s.view.reset();
}

void EmuApplyProfile(SessionProfile* profile) {
    FacadeState& s = state();
    if (profile == nullptr || !s.view) return;
    const bool was_ansi = s.mode == kEmulationPcAnsi;
    const bool is_ansi = profile->emulation == kEmulationPcAnsi;
    if (was_ansi != is_ansi) {
        const ViewArgs args = s.view->args();
        EmuDestroy();
        EmuCreate(args.main_window, args.instance, args.resources, args.show_command,
                  args.title.c_str(), args.profile);
    }
    if (s.view) {
        const bool emulation_changed = s.mode != profile->emulation;
        s.mode = profile->emulation;
        s.view->ViewApplyProfile(*profile, national_set_of(*profile));
        if (emulation_changed) restore_profile_ground(*s.view);
    }
}

void EmuSoftReset() {
    if (TermView* v = view()) {
        v->engine().SoftReset();
        v->ShowCursorCaret(v->screen().mode_bit(ModeWord::first, mode1::kBlockCursor));
    }
}

void EmuSessionStart() {
    if (TermView* v = view()) {
        restore_profile_ground(*v);
        v->ShowCursorCaret(v->screen().mode_bit(ModeWord::first, mode1::kBlockCursor));
    }
}

void EmuReceive(unsigned read_flags, int count, const unsigned char* buffer, int resume) {
    if (TermView* v = view()) v->FeedReceived(read_flags, count, buffer, resume != 0);
    // The advise links get the block's characters together.
    EmuWiredServices().flush_advise();
}

void EmuSend(int count, const char* bytes) {
    if (TermView* v = view()) v->Send(count, bytes);
}

DWORD EmuGetCursor() {
    TermView* v = view();
    if (v == nullptr) return 0;
    return static_cast<DWORD>(v->screen().cursor_row()) << 16 |
           static_cast<DWORD>(v->screen().cursor_column() & 0xFFFF);
}

// The callers check the ranges; the screen still folds a position outside it to 0, so that a
// bad caller cannot move the cursor off the planes.
void EmuSetCursor(int column, int row) {
    if (TermView* v = view()) v->screen().set_cursor(column, row);
}

int EmuModeWord() {
    TermView* v = view();
    return v != nullptr ? v->screen().mode_words().word1 : 0;
}

int EmuNationalSet() {
    TermView* v = view();
    return v != nullptr ? v->engine().NationalSet() : 0;
}

void EmuLoadCodeSet() {
    if (TermView* v = view()) v->hooks().load_pc_to_host_table(v->engine().NationalSet());
}

void EmuLoadCharSets() {
    if (TermView* v = view()) v->engine().LoadCharSets();
}

const char* EmuKeyString(int key) {
    TermView* v = view();
    if (v == nullptr) return nullptr;
    const std::string_view text = v->hooks().key_string(key);
    if (text.empty()) return nullptr;
    state().key_string.assign(text);
    return state().key_string.c_str();
}

int EmuKeyAction(int key) {
    TermView* v = view();
    if (v == nullptr) return kEmuKeySends;
    switch (v->key_screen().SpecialKeyAction(key)) {
    case trmvue32::KeyAction::toggle_hold:
        return kEmuKeyHoldScreen;
    case trmvue32::KeyAction::transport_enter:
        return kEmuKeyTransportEnter;
    case trmvue32::KeyAction::none:
        break;
    }
    return kEmuKeySends;
}

int EmuKeyChar(int key) {
    TermView* v = view();
    return v != nullptr ? v->hooks().key_char(key) : 0;
}

void EmuSetRemoteEcho(int remote_echo) {
    TermView* v = view();
    if (v == nullptr) return;
    ScreenModel& screen = v->screen();
    const std::uint32_t flags = screen.echo_flags();
    screen.set_echo_flags(remote_echo == 0 ? flags | kEchoNeeded : flags & ~kEchoNeeded);
}

void EmuBell() {
    TermView* v = view();
    if (v != nullptr && v->screen().mode_bit(ModeWord::third, mode3::kBell)) MessageBeep(0);
}

void EmuClearBuffer() {
    if (TermView* v = view()) v->ClearBuffer();
}

int EmuSaveToFile(const char* path, bool whole_buffer) {
    TermView* v = view();
    return v != nullptr && path != nullptr && v->SaveScreenToFile(path, whole_buffer) ? 1 : 0;
}

void EmuPrint(int area) {
    if (TermView* v = view()) v->PrintViewArea(area);
}

void EmuFlushScroll() {
    if (TermView* v = view()) {
        v->ForgetReceivedBuffers();
        v->FlushScroll();
    }
}
