// The screen loop of a plain sequence: from the sequence's first screen, each screen is
// shown as a dialog or performs its action, and the loop moves on to the screen the file
// names, back by Back, Previous or SKIPTO, until no screen is left. A sequence that goes
// deeper than the screen stack, or that cycles through screens that show nothing, ends
// with a message naming the screen file instead of running on.
#pragma once

#include "bindings/outside_libraries.h"
#include "files/answer_file.h"
#include "screens/screen_rules.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace regwiz {

inline constexpr size_t screen_stack_entries = 100;
// Screens in a row that may pass without a dialog before the loop is taken as endless.
inline constexpr int max_passes_without_dialog = 200;
inline constexpr std::uint16_t back_button = 10;

// What the loop needs of the window side.
class ScreenLoopHost {
  public:
    virtual ~ScreenLoopHost() = default;
    // Runs the screen file as a modal dialog (which runs its own rule lists, SKIPTO
    // searching the screen stack); its end code.
    virtual int run_screen_dialog(const std::string& screen_path,
                                  std::span<const std::string> screen_stack) = 0;
    virtual void show_message(const std::string& text, const std::string& caption) = 0;
};

struct SequenceState {
    WizardDirectories directories;
    std::string sequence_path;
    std::string previous_sequence;
    std::string wizard_ini;
    std::string ini_section = "Register";
    FlowState flow;
    bool ftp_mode = false; // an FTPREG screen's dialog uploads the answer file
    bool modem_diagnostics = false;
    std::string login1;            // the FTP upload's password
    std::string comms_ini;         // the communications library's INI file; empty: none
    bool debug = false;            // every FTP status line is shown, not only "#" lines
    CommsLibrary* comms = nullptr; // for screens that wait for a session themselves
};

struct ScreenLoopServices {
    CommsLibrary* comms = nullptr;      // none: session tokens fail
    ArchiveLibrary* archives = nullptr; // none: no archive is unpacked
    std::function<bool()> ftp_libraries_present;
    // Loads the wait routine of a plain library name; none when it cannot be loaded.
    std::function<std::unique_ptr<SessionWait>(const std::string&)> load_wait_library;
};

class ScreenLoop {
  public:
    ScreenLoop(SequenceState& state, ScreenLoopHost& host, ScreenLoopServices services)
        : state_(state), host_(host), services_(std::move(services)) {}

    // 0 when the sequence ends, -1 when it has no first screen.
    int run();

  private:
    bool pass();
    void unwind(int steps);
    void perform_token(const std::string& token, const ProfileText& screen);
    void run_session(const std::string& token, const ProfileText& screen);
    void run_rules_without_dialog(RuleList list, const ProfileText& screen);
    void fail(const WizardError& error) { host_.show_message(error.describe(), "Error"); }

    SequenceState& state_;
    ScreenLoopHost& host_;
    ScreenLoopServices services_;
    std::array<std::string, screen_stack_entries> stack_;
    int position_ = 0;
    int result_ = 0;
    int passes_without_dialog_ = 0;
    std::string screen_path_;
};

} // namespace regwiz
