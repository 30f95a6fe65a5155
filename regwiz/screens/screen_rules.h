// The [ONINIT] and [ONEXIT] rule lists of a screen file: each rule tests one answer-file
// value and, when the test holds, steers the flow, disables a control or moves values
// between the answer file, INI files of the wizard and ten string variables.
#pragma once

#include "files/answer_file.h"
#include "files/profile_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace regwiz {

enum class RuleList { on_init, on_exit };

// Flow state the screen loop reads when the screen ends.
struct FlowState {
    std::string next_screen;   // at most 23 characters
    std::string next_sequence; // at most 259 characters
    int skipto_target = 0;     // 0 = none
};

// What the rules reach outside the files; both may be empty (no dialog).
struct RuleServices {
    std::function<void(std::uint16_t)> disable_control;
    std::function<void()> register_without_system_info;
};

struct RuleContext {
    const ProfileText& screen;
    const IniFile& answers;
    const WizardDirectories& directories;
    FlowState& flow;
    std::span<const std::string> screen_stack; // entries from 0; an empty name ends it
    RuleServices services;
};

inline constexpr int max_rule_items = 1000;

// Runs one list. A rule that breaks a limit or cannot be split stops the list; its fault
// names the screen file and the rule's line. Refused INI writes are faults as well.
std::optional<WizardError> run_rules(RuleList list, RuleContext& context);

} // namespace regwiz
