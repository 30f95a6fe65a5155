// The rule interpreter of screen files.
#include "screens/screen_rules.h"

#include "files/quoted_items.h"

#include <array>
#include <cctype>

namespace regwiz {

namespace {

// Fixed sizes of a rule's fields, in characters without the NUL.
constexpr size_t condition_section_size = 23;
constexpr size_t condition_key_size = 35;
constexpr size_t condition_value_size = 23;
constexpr size_t command_size = 23;
constexpr size_t ini_name_size = 35;
constexpr size_t rule_file_size = 67;
constexpr size_t variable_field_size = 11;
constexpr size_t value_read_length = 1024;
constexpr size_t item_read_length = 1024;
constexpr size_t next_screen_size = 23;
constexpr size_t next_sequence_size = 259;
// Equals screen_stack_entries of the screen loop; a change to one needs the other.
constexpr size_t screen_stack_size = 100;

using Variables = std::array<std::optional<std::string>, 10>;

// Carries out one ItemN: splits it into fields, tests the condition in fields 0 to 2 and performs
// the command in field 3, whose arguments start at field 4. The variables belong to run_rules, so
// a value set by one item reaches the later ones, while the fields are new for each item.
class RuleRun {
  public:
    RuleRun(RuleContext& context, std::string_view section, const ProfileEntry& item,
            Variables& variables)
        : c_(context), section_name_(section), item_(item), variables_(variables) {}

    std::optional<WizardError> run();

  private:
    std::optional<WizardError> fault(std::string text) const {
        return c_.screen.error(item_.line, std::move(text));
    }
    std::optional<WizardError> check_size(const std::string& field, size_t size,
                                          const char* what) const {
        if (field.size() > size)
            return fault(std::string(what) + " longer than " + std::to_string(size) +
                         " characters");
        return std::nullopt;
    }
    // A missing argument reads as empty. Where missing and empty must differ, as in LOADVAR, has
    // is asked as well.
    const std::string& arg(size_t n) const { return n < fields_.size() ? fields_[n] : empty_; }
    bool has(size_t n) const { return n < fields_.size(); }
    std::string subst(const std::string& field) const;
    Variables::value_type* variable(const std::string& field);

    std::optional<WizardError> perform(const std::string& command);
    std::optional<WizardError> write_ini();
    std::optional<WizardError> read_ini();

    RuleContext& c_;
    std::string_view section_name_;
    const ProfileEntry& item_;
    Variables& variables_;
    std::vector<std::string> fields_;
    // The condition's section and key after substitution; READINI and WRITEINI fall back on them
    // when fields 7 and 8 are missing.
    std::string section_, key_;
    std::string empty_;
};

bool starts_with_var(const std::string& field) {
    return field.size() >= 4 && std::toupper(static_cast<unsigned char>(field[0])) == 'V' &&
           std::toupper(static_cast<unsigned char>(field[1])) == 'A' &&
           std::toupper(static_cast<unsigned char>(field[2])) == 'R' &&
           std::isdigit(static_cast<unsigned char>(field[3]));
}

// Replaces a whole field, not a part of it, and only once: a value that itself reads VAR4 is not
// looked up again. An unset variable leaves the field as written, whereas one set to an empty
// string yields an empty field.
std::string RuleRun::subst(const std::string& field) const {
    // Only VAR0 to VAR9 exist; VAR10 and up stay as written.
    if (!starts_with_var(field) || field.size() != 4) return field;
    const auto& value = variables_[static_cast<size_t>(field[3] - '0')];
    return value ? *value : field;
}

// Only the fourth character decides, so VAR7 and VAR75 both give entry 7. Null means there is no
// digit there, and perform then skips the command without a fault.
Variables::value_type* RuleRun::variable(const std::string& field) {
    if (field.size() < 4 || !std::isdigit(static_cast<unsigned char>(field[3]))) return nullptr;
    return &variables_[static_cast<size_t>(field[3] - '0')];
}

std::optional<WizardError> RuleRun::run() {
    // An item of 1023 characters passes and one of 1024 is a fault.
    if (item_.value.size() >= item_read_length)
        return fault(item_.key + " longer than 1023 characters");
    const char* parse_fault = nullptr;
    auto fields = split_quoted_items(c_.screen.text(section_name_, item_.key), ",", &parse_fault);
    if (!fields) return fault(parse_fault);
    fields_ = std::move(*fields);
    if (fields_.size() < 4) return std::nullopt; // no command: nothing can happen
    section_ = subst(fields_[0]);
    key_ = subst(fields_[1]);
    std::string expected = subst(fields_[2]);
    // Sizes are checked after substitution, since a variable can hold far more text than the field
    // allows.
    if (auto e = check_size(section_, condition_section_size, "condition section")) return e;
    if (auto e = check_size(key_, condition_key_size, "condition key")) return e;
    if (auto e = check_size(expected, condition_value_size, "condition value")) return e;
    std::string actual = c_.answers.read(section_, key_, value_read_length);
    // Three ways to hold: the answer equals the expected value, the expected value begins with @
    // and the answer is not empty, or it begins with *, which holds whatever the answer is. An
    // empty answer therefore passes only with *.
    bool holds = (!actual.empty() && names_equal(actual, expected)) ||
                 (!expected.empty() && expected[0] == '@' && !actual.empty()) ||
                 (!expected.empty() && expected[0] == '*');
    if (!holds) return std::nullopt;
    std::string command = subst(fields_[3]);
    if (auto e = check_size(command, command_size, "command")) return e;
    return perform(command);
}

// Performs the command once the condition holds. An unknown command does nothing and is no fault.
std::optional<WizardError> RuleRun::perform(const std::string& command) {
    auto is = [&](const char* name) { return names_equal(command, name); };
    if (is("DISABLE")) {
        long id = 0;
        if (c_.services.disable_control && read_profile_number(arg(4), id))
            c_.services.disable_control(static_cast<std::uint16_t>(id));
    } else if (is("SCREEN")) {
        std::string name = subst(arg(4));
        if (auto e = check_size(name, next_screen_size, "screen name")) return e;
        c_.flow.next_screen = name;
        // Drops the target of an earlier SKIPTO, which the screen loop would otherwise follow
        // instead of this screen.
        c_.flow.skipto_target = 0;
    } else if (is("SEQUENCE")) {
        std::string name = subst(arg(4));
        if (auto e = check_size(name, next_sequence_size, "sequence name")) return e;
        c_.flow.next_sequence = name;
    } else if (is("SKIPTO")) {
        // The name is taken as written, without substitution. The search does not stop at a match,
        // so the highest one wins: with INTRO at entries 1 and 4, the target is 4. Without a match
        // the flow stays as it was.
        const std::string& name = arg(4);
        for (size_t i = 0;
             i < c_.screen_stack.size() && i < screen_stack_size && !c_.screen_stack[i].empty();
             ++i) {
            if (names_equal(c_.screen_stack[i], name)) {
                if (auto e = check_size(name, next_screen_size, "screen name")) return e;
                c_.flow.next_screen = name;
                c_.flow.skipto_target = static_cast<int>(i);
            }
        }
    } else if (is("NOSYSINFO")) {
        // Both sections must be gone from the answers before the service registers.
        c_.answers.delete_section("System");
        c_.answers.delete_section("Modem Diagnostics");
        if (c_.services.register_without_system_info) c_.services.register_without_system_info();
    } else if (is("WRITEDAT")) {
        c_.answers.write(subst(arg(4)), subst(arg(5)), subst(arg(6)));
    } else if (is("APPENDDAT")) {
        std::string s = subst(arg(4)), k = subst(arg(5));
        // The old value is read first because the write replaces the whole entry.
        c_.answers.write(s, k, c_.answers.read(s, k, value_read_length) + subst(arg(6)));
    } else if (is("WRITEINI")) {
        return write_ini();
    } else if (is("READINI")) {
        return read_ini();
    } else if (is("READVAR") || is("LOADVAR") || is("APPENDVAR") || is("WRITEVAR")) {
        // READVAR and WRITEVAR name a section and key before the variable; LOADVAR and APPENDVAR
        // begin with the variable and take field 5 as literal text.
        size_t var_at = is("READVAR") || is("WRITEVAR") ? 6 : 4;
        if (auto e = check_size(arg(var_at), variable_field_size, "variable")) return e;
        auto* var = variable(arg(var_at));
        if (var == nullptr) return std::nullopt;
        if (is("READVAR")) {
            // An empty answer unsets the variable, so later fields naming it stay as written.
            std::string value = c_.answers.read(subst(arg(4)), subst(arg(5)), value_read_length);
            *var = value.empty() ? std::nullopt : std::optional<std::string>(value);
        } else if (is("LOADVAR")) {
            // Without field 5 this only unsets the variable; an empty field 5 sets it to an empty
            // string.
            var->reset();
            if (has(5)) *var = arg(5);
        } else if (is("APPENDVAR")) {
            if (has(5)) *var = var->value_or("") + arg(5);
        } else {
            std::string s = subst(arg(4)), k = subst(arg(5));
            // An unset or empty variable writes an empty answer. Otherwise start and length must
            // both be present for a write.
            if (!*var || (*var)->empty()) {
                c_.answers.write(s, k, "");
            } else if (has(7) && has(8)) {
                long start = 0, length = 0;
                read_profile_number(arg(7), start);
                read_profile_number(arg(8), length);
                const std::string& text = **var;
                std::string part;
                // Start counts from 0 and a length of 0 or less takes the rest. From ABCDEF, start
                // 2 with length 3 gives CDE, with length 0 it gives CDEF, and start 6 gives an
                // empty part.
                if (start >= 0 && static_cast<size_t>(start) < text.size())
                    part =
                        text.substr(static_cast<size_t>(start),
                                    length <= 0 ? std::string::npos : static_cast<size_t>(length));
                c_.answers.write(s, k, part);
                // Writing uses the variable up. The reset comes last because text refers to the
                // value it destroys.
                var->reset();
            }
        }
    }
    return std::nullopt;
}

// Copies an answer into an INI file. Fields 4 to 6 name the INI section, key and file; fields 7
// and 8 name the answer, by default the one the condition tested.
std::optional<WizardError> RuleRun::write_ini() {
    std::string ini_section = subst(arg(4)), ini_key = subst(arg(5));
    if (auto e = check_size(ini_section, ini_name_size, "INI section")) return e;
    if (auto e = check_size(ini_key, ini_name_size, "INI key")) return e;
    std::string file = c_.directories.rule_file(arg(6));
    if (auto e = check_size(file, rule_file_size, "INI file path")) return e;
    // Tested on the resolved path, the same one that is then written, and before anything is
    // changed.
    if (!c_.directories.may_write(file))
        return fault("WRITEINI may write only .INI files in the wizard's directories, not " + file);
    std::string s = has(7) ? subst(arg(7)) : section_, k = has(8) ? subst(arg(8)) : key_;
    IniFile(file).write(ini_section, ini_key, c_.answers.read(s, k, value_read_length));
    return std::nullopt;
}

// The reverse of write_ini, with the same fields; here 7 and 8 name the answer to fill.
std::optional<WizardError> RuleRun::read_ini() {
    std::string ini_section = subst(arg(4)), ini_key = subst(arg(5));
    if (auto e = check_size(ini_section, ini_name_size, "INI section")) return e;
    if (auto e = check_size(ini_key, ini_name_size, "INI key")) return e;
    std::string file = c_.directories.rule_file(arg(6));
    if (auto e = check_size(file, rule_file_size, "INI file path")) return e;
    std::string value = IniFile(file).read(ini_section, ini_key, value_read_length);
    // An empty or missing INI value leaves the existing answer as it is.
    if (!value.empty())
        c_.answers.write(has(7) ? subst(arg(7)) : section_, has(8) ? subst(arg(8)) : key_, value);
    return std::nullopt;
}

} // namespace

// Runs Item1, Item2 and so on until a number is missing, so after a gap at Item3 an Item4 is not
// reached. The first fault also stops the list and is returned, but what earlier items wrote to
// the answers and the flow stays.
std::optional<WizardError> run_rules(RuleList list, RuleContext& context) {
    const char* section = list == RuleList::on_init ? "ONINIT" : "ONEXIT";
    Variables variables; // live for this run only
    // A target left by an earlier list must not be taken for one found by this run.
    context.flow.skipto_target = 0;
    std::optional<WizardError> result;
    for (int n = 1; n <= max_rule_items; ++n) {
        const ProfileEntry* item = context.screen.find(section, "Item" + std::to_string(n));
        if (item == nullptr) break;
        result = RuleRun(context, section, *item, variables).run();
        if (result) break;
    }
    return result;
}

} // namespace regwiz
