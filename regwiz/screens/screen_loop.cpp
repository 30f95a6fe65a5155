// Running a sequence's screens and their actions.
#include "screens/screen_loop.h"

#include "bindings/archive_unpack.h"
#include "bindings/library_names.h"
#include "files/screen_fields.h"
#include "files/small_settings.h"

#include "win/kernel.h"

namespace regwiz {

namespace {

// Walks a sequence of screen files held as a stack of names. ScreenLoop::run puts the first name
// at the bottom and calls pass until it returns false; each pass loads the screen at position_,
// shows it through the host or performs its token, then either pushes the next name or lets unwind
// drop back. Rules, dialogs and sessions steer the walk through the shared state_.flow, which pass
// refills from the screen file before they run. Token results travel through the answer file
// MARLDLG.DAT, so ONEXIT rules have to run after the token.
bool file_exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string data_directory(const SequenceState& state) {
    return state.directories.data;
}

} // namespace

// Returns -1 only before the first pass. Once screens are running, a fault has been shown by pass
// and the run still ends with 0, so 0 does not mean that the last screen succeeded.
int ScreenLoop::run() {
    auto sequence = ProfileText::load(state_.sequence_path);
    if (!sequence) {
        fail(sequence.error());
        return -1;
    }
    std::string first = sequence->text("Defaults", "FirstScreen", "", 24);
    if (first.empty()) {
        const ProfileSection* defaults = sequence->section("Defaults");
        fail(sequence->error(defaults ? defaults->line : 0, "Error: 'FirstScreen' not defined"));
        return -1;
    }
    // Empty entries mark the end of the stack, both for pass and for the SKIPTO search, so names
    // left from an earlier run must not remain.
    stack_.fill({});
    stack_[0] = first;
    position_ = 0;
    result_ = 0;
    passes_without_dialog_ = 0;
    while (pass())
        ;
    stack_.fill({});
    return 0;
}

// pass adds one to position_ afterwards, so steps is one more than the number of screens to go
// back. From position 3 with steps 2, entry 3 is cleared, position_ becomes 1 and the next pass
// shows entry 2. The lower bound of the loop keeps the target's name and leaves no stale name
// above it.
void ScreenLoop::unwind(int steps) {
    for (int j = position_; j >= position_ - steps + 2 && j >= 0; --j)
        stack_[static_cast<size_t>(j)].clear();
    position_ -= steps;
    // Going back past the first screen ends the sequence: from position 0 with steps 2, entry 0 is
    // cleared and position_ is held at -1. pass raises it to 0, finds the empty entry and stops,
    // with the previous sequence, if there is one, set as the next.
    if (position_ < -1) {
        if (!state_.previous_sequence.empty()) state_.flow.next_sequence = state_.previous_sequence;
        position_ = -1;
    }
}

bool ScreenLoop::pass() {
    if (position_ < 0 || static_cast<size_t>(position_) >= screen_stack_entries) return false;
    const std::string& name = stack_[static_cast<size_t>(position_)];
    // The normal end: the last screen pushed no name, so no message is shown.
    if (name.empty()) return false;
    screen_path_ = join_data_path(data_directory(state_), name, ".FRM");
    if (!file_exists(screen_path_)) {
        host_.show_message("Cannot find screen file: " + name, "Error");
        return false;
    }
    auto screen = ProfileText::load(screen_path_);
    if (!screen) {
        fail(screen.error());
        return false;
    }
    FlowState& flow = state_.flow;
    flow.next_screen = screen->text("Misc", "NextScreen", "", 24);
    // The current value is the default, so a sequence chosen by an earlier screen survives screens
    // that name none, while next_screen starts empty on each pass.
    flow.next_sequence = screen->text("Misc", "NextSequence", flow.next_sequence, 260);
    flow.skipto_target = 0;
    std::string token = screen->text("Misc", "token", "", 25);
    if (token.empty()) {
        result_ = host_.run_screen_dialog(screen_path_, stack_);
        passes_without_dialog_ = 0;
    } else {
        // For these two tokens run_session has to delete [Defaults] and save the backup first, so
        // it runs ONINIT itself, or leaves it to the dialog when LocalSlideShow is set.
        if (!names_equal(token, "SENDREG") && !names_equal(token, "SENDFDBK"))
            run_rules_without_dialog(RuleList::on_init, screen.value());
        perform_token(token, screen.value());
        run_rules_without_dialog(RuleList::on_exit, screen.value());
        // The count restarts at each dialog, so only an unbroken row of silent screens ends the
        // sequence: the 201st pass fails.
        if (!names_equal(token, "FTPREG") && ++passes_without_dialog_ > max_passes_without_dialog) {
            fail(screen->error(0, "the sequence cycles through screens that show nothing"));
            return false;
        }
    }
    // result_ keeps its value across tokens that do not set it, so a Back that lands on such a
    // screen carries on to the one before it.
    if (result_ == back_button || flow.skipto_target != 0) {
        // A SKIPTO from position 5 to entry 2 gives 4 steps: entries 5, 4 and 3 are cleared,
        // position_ becomes 1 and the next pass shows entry 2. Without SKIPTO, Previous counts the
        // screens to go back, 1 by default, and 0 shows the same screen again.
        int steps = flow.skipto_target != 0 ? position_ - flow.skipto_target + 1
                                            : screen->number("Misc", "Previous", 1) + 1;
        unwind(steps);
    } else if (!flow.next_screen.empty()) {
        // Tested before the push, since at position 99 the next name would be written past the end
        // of the array.
        if (static_cast<size_t>(position_) + 1 >= screen_stack_entries) {
            fail(screen->error(0, "the sequence goes deeper than 100 screens"));
            return false;
        }
        stack_[static_cast<size_t>(position_) + 1] = flow.next_screen;
    }
    ++position_;
    return true;
}

// DISABLE has no effect here because no disable_control service is set. The rules write to
// state_.flow directly, so a SCREEN or SKIPTO takes effect when pass picks the next step. A faulty
// rule is shown, but the pass goes on.
void ScreenLoop::run_rules_without_dialog(RuleList list, const ProfileText& screen) {
    IniFile answers(state_.directories.base + "MARLDLG.DAT");
    RuleServices services;
    if (services_.comms)
        services.register_without_system_info = [this] {
            services_.comms->register_application(state_.wizard_ini, false);
        };
    RuleContext context{screen, answers, state_.directories, state_.flow, stack_, services};
    if (auto error = run_rules(list, context)) fail(*error);
}

void ScreenLoop::perform_token(const std::string& token, const ProfileText& screen) {
    IniFile answers(state_.directories.base + "MARLDLG.DAT");
    auto is = [&](const char* name) { return names_equal(token, name); };
    if (is("SENDREG") || is("SENDFDBK") || is("MODMDIAG")) {
        run_session(token, screen);
    } else if (is("FTPREG")) {
        answers.delete_section("Defaults");
        if (services_.ftp_libraries_present && services_.ftp_libraries_present()) {
            state_.ftp_mode = true;
            result_ = host_.run_screen_dialog(screen_path_, stack_);
            passes_without_dialog_ = 0;
        }
    } else if (is("FTPCHECK")) {
        bool present = services_.ftp_libraries_present && services_.ftp_libraries_present();
        answers.write("Defaults", "FTPCHECK", present ? "SUCCESS" : "FAIL");
    } else if (is("SPLASH")) {
        std::string graphic = screen.text("Misc", "Graphic", "", 65);
        if (!graphic.empty() && file_exists(graphic) && services_.comms)
            services_.comms->show_graphic(nullptr, graphic);
    } else if (is("REGPRINT")) {
        // Leaves without writing a REGPRINT result, so ONEXIT rules then see whatever value was
        // there before.
        if (screen.find("Misc", "WhichForm") == nullptr || services_.comms == nullptr) return;
        bool mail = names_equal(screen.text("Misc", "WhichForm", "", 65), "mail");
        IniFile wizard_ini(state_.wizard_ini);
        std::string form = wizard_ini.read(state_.ini_section, mail ? "MAILFORM" : "FAXFORM", 20);
        if (form.empty()) form = mail ? "MAILFORM.CTL" : "REGPRINT.CTL";
        int r = services_.comms->print_form(nullptr, answers.path(),
                                            state_.directories.data + "\\" + form, mail ? 2 : 1);
        const char* word = r != -1                                                ? "SUCCESS"
                           : services_.comms->print_was_cancelled(answers.path()) ? "CANCEL"
                                                                                  : "FAIL";
        answers.write("Defaults", "REGPRINT", word);
    } else if (!is("CONNECT")) {
        // CONNECT is accepted and does nothing itself; only the screen's rules act. An unknown
        // token is reported, yet the sequence still moves on.
        host_.show_message("Invalid Token " + token + " in " + screen_path_, "Error");
    }
}

void ScreenLoop::run_session(const std::string& token, const ProfileText& screen) {
    IniFile answers(state_.directories.base + "MARLDLG.DAT");
    AnswerFiles files(state_.directories.base);
    CommsLibrary* comms = services_.comms;
    bool registration = names_equal(token, "SENDREG");
    bool feedback = names_equal(token, "SENDFDBK");
    state_.modem_diagnostics = !registration && !feedback;
    if (registration || feedback) answers.delete_section("Defaults");
    // Saved before the ONINIT rules and the session can change the answers.
    std::string save_section = screen.text("Misc", "SaveDatSection", "", 65);
    bool backed_up = !save_section.empty() && files.save_to_backup(save_section);
    int local = screen.number("Misc", "LocalSlideShow", 0);
    // With LocalSlideShow set, the host's dialog waits for the session and runs the rule lists
    // itself, so ONINIT is not run here.
    if (local == 0) {
        run_rules_without_dialog(RuleList::on_init, screen);
        int option = screen.number("Misc", "ScreenOption", 0);
        if (option != 0 && comms) comms->set_screen_option(option);
    }
    int result = 1; // no library to talk to: the session failed
    std::uintptr_t handle = 0;
    if (comms) {
        handle = comms->begin_session(nullptr, answers.path());
        std::unique_ptr<SessionWait> library_wait;
        std::string library = screen.text("Misc", "SlideShow", "", 65);
        if (local == 0 && !library.empty() && screen_library_name_allowed(library) &&
            services_.load_wait_library)
            library_wait = services_.load_wait_library(library);
        if (registration || feedback) {
            // Removed before sending, so that an archive found afterwards came from this session.
            DeleteFileA(join_data_path(state_.directories.data, "ACTION.PCA").c_str());
            if (registration)
                comms->send_registration(nullptr);
            else {
                std::string bucket = IniFile(state_.wizard_ini).read("Defaults", "Bucket", 25);
                comms->send_feedback(nullptr, bucket.empty() ? "Default" : bucket);
            }
        } else {
            comms->run_modem_diagnostics(nullptr);
        }
        if (local != 0) {
            // Narrowed to a signed 16-bit value, so an end code of 65535 counts as -1 and aborts
            // the session below.
            result = static_cast<std::int16_t>(host_.run_screen_dialog(screen_path_, stack_));
            passes_without_dialog_ = 0;
        } else if (library_wait) {
            result = static_cast<std::int16_t>(library_wait->wait(nullptr));
        } else {
            result = comms->session_result();
        }
        // For a registration or feedback the wait library's own result only decides whether to
        // abort; the outcome recorded is the session's.
        if (result == -1)
            comms->abort_session();
        else if (library_wait && (registration || feedback))
            result = comms->session_result();
    }
    std::string archive = join_data_path(state_.directories.data, "ACTION.PCA");
    if ((registration || feedback) && (result == 0 || result == 264) && file_exists(archive) &&
        services_.archives) {
        if (auto unpacked = UnpackArchive(*services_.archives, archive, state_.directories.data)) {
            for (const auto& refused : unpacked->refused)
                host_.show_message("Archive member " + refused +
                                       " refused: it would leave the data directory",
                                   "Error");
            IniFile wizard_ini(state_.wizard_ini);
            // comms cannot be null here: without it result stays 1 and the archive is not looked
            // at.
            if (registration)
                if (auto pin =
                        ReadArchiveMemberLine(*unpacked, "pinid", state_.directories.data, 64))
                    comms->store_pin_id(*pin);
            if (auto pca = ReadArchiveMemberLine(*unpacked, "pcaid", state_.directories.data, 64)) {
                wizard_ini.write("Defaults", "LastPCA", *pca);
                wizard_ini.write("Defaults", "LastCall", TodayAsYYMMDD());
            }
            if (file_exists(join_data_path(state_.directories.data, "ACTION.SEQ")))
                state_.flow.next_sequence = "ACTION.SEQ";
        }
        // Deleted even when unpacking failed, so the archive is not taken up again.
        DeleteFileA(archive.c_str());
    }
    if (result == 272) {
        result_ = back_button;
        state_.flow.next_screen.clear();
        unwind(screen.number("Misc", "Previous", 1) + 1);
    } else {
        // 265 counts as success like 0 and 264, but does not lead to unpacking. 258 falls under
        // FAIL and gets its reason written below.
        const char* word = (result == 0 || result == 264 || result == 265) ? "SUCCESS"
                           : result == 257                                 ? "CANCEL"
                           : result == 274                                 ? "NOPHONE"
                                                                           : "FAIL";
        answers.write("Defaults", token, word);
        if (result == 258) answers.write("Defaults", "FAILREASON", "Already Registered");
        if (registration && std::string_view(word) == "SUCCESS")
            IniFile(state_.wizard_ini).write("Register", "Identity", "1");
    }
    if (backed_up && file_exists(files.backup.path())) DeleteFileA(files.backup.path().c_str());
    // Comes last because the result and the PIN are still exchanged with the library above.
    if (handle != 0) comms->end_session();
}

} // namespace regwiz
