// Field character rules, masks and screen validation.
#include "fields/input_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace regwiz {

namespace {

// Decides whether what is typed into a field fits its type. A type name leads to a character rule,
// and check_text applies that rule to a whole text, or hands the text to a mask check for the two
// masked types. filter_keystroke uses the same check for one character while typing, and
// validate_screen uses it for every field that holds an answer. The tables are constant and
// nothing is remembered between calls. Validation stops at the first failure, so the user gets one
// message at a time.
struct TypeRule {
    std::string_view type;
    CharRule rule;
};

// Names are matched exactly. A type that is missing here has no rule, and check_text then accepts
// its text as it stands. The array size must follow the number of entries.
constexpr std::array<TypeRule, 16> type_rules{{
    {"CHAR", CharRule::letters_space},
    {"NAME", CharRule::name},
    {"CHARCAPS", CharRule::caps_letters_space},
    {"NUMERIC", CharRule::digits_space},
    {"ALPHANUM", CharRule::letters_digits_space},
    {"DATE", CharRule::date},
    {"PHONE", CharRule::phone},
    {"MONEY", CharRule::money},
    {"SSNO", CharRule::ssno},
    {"AREACODE", CharRule::areacode},
    {"NUMCAPS", CharRule::caps_alphanumeric},
    {"EDITMASK", CharRule::edit_mask},
    {"DATEMASK", CharRule::date_mask},
    {"EDIT", CharRule::anything},
    {"FTPSTAT", CharRule::anything},
    {"SYSINFO", CharRule::anything},
}};

// What the mask characters stand for, as a refusal explains the form a field takes.
struct MaskSymbol {
    char symbol;
    const char* meaning;
};
constexpr std::array<MaskSymbol, 3> edit_mask_symbols{{
    {'#', "a digit"},
    {'@', "a letter"},
    {'$', "any character"},
}};
// This order is also the order of the explanation in mask_hint, whatever order the mask has.
constexpr std::array<MaskSymbol, 3> date_mask_letters{{
    {'D', "day"},
    {'M', "month"},
    {'Y', "year"},
}};

// Plain ASCII, independent of the locale, so accented letters do not count as letters.
bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}
bool one_of(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// For these rules check_text converts each character before testing it, so a lower case letter is
// turned into a capital and not refused.
bool upper_cases(CharRule rule) {
    return rule == CharRule::caps_letters_space || rule == CharRule::caps_alphanumeric;
}

bool allowed(CharRule rule, char c) {
    switch (rule) {
    case CharRule::letters_space:
        return letter(c) || c == ' ';
    case CharRule::name:
        return letter(c) || one_of(c, " ,&'.-");
    case CharRule::caps_letters_space:
        return (c >= 'A' && c <= 'Z') || c == ' ';
    case CharRule::digits_space:
        return digit(c) || c == ' ';
    case CharRule::letters_digits_space:
        return letter(c) || digit(c) || c == ' ';
    case CharRule::date:
        return digit(c) || one_of(c, "/ ");
    case CharRule::phone:
        return digit(c) || one_of(c, "x-() ");
    case CharRule::money:
        return digit(c) || one_of(c, ". ");
    case CharRule::ssno:
        return digit(c) || c == '-';
    case CharRule::areacode:
        return digit(c) || c == '+';
    case CharRule::caps_alphanumeric:
        return letter(c) || digit(c) || one_of(c, " .-/");
    // Masks are judged by position over the whole text, so no single character is refused here.
    case CharRule::edit_mask:
    case CharRule::date_mask:
    case CharRule::anything:
        return true;
    }
    return true;
}

// February has its common length; date_mask_accepts lengthens it for leap years.
constexpr std::array<int, 12> days_in_month{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

std::optional<CharRule> rule_for_type(std::string_view type) {
    for (const auto& r : type_rules)
        if (r.type == type) return r.rule;
    return std::nullopt;
}

// Compares only as far as both strings reach, so an unfinished text passes and the minimum length
// is left to validate_screen. With the mask ###-@, 123-a and 12 pass, while 12a fails at its third
// character.
bool edit_mask_accepts(std::string_view mask, std::string_view text) {
    for (size_t p = 0; p < text.size() && p < mask.size(); ++p) {
        char m = mask[p], c = text[p];
        bool ok = m == '#' ? digit(c) : m == '$' ? true : m == '@' ? letter(c) : c == m;
        if (!ok) return false;
    }
    return true;
}

// Each D, M or Y in the mask takes one whole number from the text, however many digits it has.
// With M/D/Y, 2/30/2024 reads as month 2, day 30, year 2024 and is refused, because that February
// has 29 days.
bool date_mask_accepts(std::string_view mask, std::string_view text) {
    if (text.empty()) return true;
    long day = 0, month = 0, year = 0;
    bool have_month = false;
    size_t at = 0;
    for (char m : mask) {
        // Other mask characters are only passed over; the text's separators are not compared with
        // them.
        if (m != 'D' && m != 'M' && m != 'Y') continue;
        // The text must have a number for every letter of the mask: 12/5 is refused for M/D/Y.
        if (at >= text.size() || !digit(text[at])) return false;
        long number = 0;
        while (at < text.size() && digit(text[at])) {
            // Growth stops once the number has six digits, so a long run of digits cannot
            // overflow; the remaining digits are still read past.
            if (number < 100000) number = number * 10 + (text[at] - '0');
            ++at;
        }
        ++at; // the separator, whatever it is
        if (m == 'D') {
            if (number < 1 || number > 31) return false;
            // Kept until the loop ends, as the month and year may come after the day.
            day = number;
        } else if (m == 'M') {
            if (number < 1 || number > 12) return false;
            month = number;
            have_month = true;
        } else {
            year = number;
        }
    }
    // Without a month in the mask there is no month length to hold the day to.
    if (!have_month) return true;
    int longest = days_in_month[static_cast<size_t>(month - 1)];
    // A mask without a year leaves it at 0, which passes this test, so 2/29 is accepted when the
    // year is unknown.
    if (month == 2 && year % 4 == 0) longest = 29;
    return day <= longest;
}

// The returned text is a copy, with capitals where the rule asks for them. After a refusal it is
// converted only up to the refused character, so use it only when accepted is true.
CheckedText check_text(std::string_view type, std::string_view text, std::string_view mask) {
    CheckedText out{true, std::string(text)};
    auto rule = rule_for_type(type);
    if (!rule) return out;
    if (*rule == CharRule::edit_mask) {
        out.accepted = edit_mask_accepts(mask, text);
        return out;
    }
    if (*rule == CharRule::date_mask) {
        out.accepted = date_mask_accepts(mask, text);
        return out;
    }
    for (char& c : out.text) {
        if (upper_cases(*rule)) c = upper(c);
        if (!allowed(*rule, c)) {
            out.accepted = false;
            break;
        }
    }
    return out;
}

// Explains only the symbols that occur in the mask. For a field named Code with the mask ##-@ the
// result is: The Code field takes the form ##-@, # standing for a digit, @ standing for a letter.
std::string mask_hint(CharRule rule, std::string_view name, std::string_view mask) {
    std::string hint = "The " + std::string(name) + " field takes ";
    if (rule == CharRule::date_mask) {
        hint += "a date in the form " + std::string(mask) + " (";
        std::string parts;
        for (const auto& [letter, meaning] : date_mask_letters)
            if (mask.find(letter) != std::string_view::npos)
                parts += (parts.empty() ? "" : ", ") + std::string(1, letter) + " the " + meaning;
        return hint + parts + ").";
    }
    hint += "the form " + std::string(mask);
    std::string parts;
    for (const auto& [symbol, meaning] : edit_mask_symbols)
        if (mask.find(symbol) != std::string_view::npos)
            parts +=
                (parts.empty() ? "" : ", ") + std::string(1, symbol) + " standing for " + meaning;
    return hint + (parts.empty() ? "" : ", " + parts) + ".";
}

std::optional<char> filter_keystroke(std::string_view type, char typed) {
    // Made unsigned first, as a character above 0x7F could otherwise be negative and pass as a
    // control character.
    unsigned char byte = static_cast<unsigned char>(typed);
    // Control characters such as Backspace and Enter are commands to the edit control and must get
    // through whatever the rule.
    if (byte < 0x20 || byte == 0x7F) return typed;
    auto checked = check_text(type, std::string_view(&typed, 1));
    if (!checked.accepted) return std::nullopt;
    // May differ from the key typed: an a in a CHARCAPS field comes back as A.
    return checked.text[0];
}

std::optional<ValidationFailure>
validate_screen(const ScreenFile& screen, const std::function<std::string(std::uint16_t)>& text_of,
                std::vector<std::string>* notes) {
    char buffer[512];
    for (const auto& field : screen.fields) {
        if (!field.holds_answer(screen.ignore_over)) continue;
        std::string text = text_of(field.id);
        // The same limit save_fields applies, so the text checked is the text that would be
        // stored.
        if (text.size() > 127) text.resize(127);
        bool length_checked = is_field_type(field.type) || names_equal(field.type, "COMBOBOX") ||
                              names_equal(field.type, "DROPDOWNLISTBOX");
        // A minimum of 0 makes the field optional; an empty text then also passes the character
        // and mask checks further down.
        if (field.min_length > 0 && length_checked &&
            text.size() < static_cast<size_t>(field.min_length)) {
            std::string message;
            if (text.empty()) {
                std::string format = screen.required_message(field.id).value_or(
                    "Please enter information for the %s field.");
                // The screen author's text may hold a %s for the name and nothing else.
                size_t at = format.find("%s");
                // Put in by replacement and not by a format call, so other percent signs in the
                // author's text stay as written.
                message = at == std::string::npos ? format : format.replace(at, 2, field.name);
            } else {
                std::snprintf(buffer, sizeof buffer,
                              "Field: %s\n\nReason: Minimum length of %d not reached.",
                              field.name.c_str(), field.min_length);
                message = buffer;
            }
            return ValidationFailure{field.id, message};
        }
        auto rule = rule_for_type(field.type);
        std::string mask;
        if (rule == CharRule::edit_mask || rule == CharRule::date_mask) {
            mask = screen.mask(field.id);
            // The note is for a field with no entry under Masks; an entry that is present but
            // empty gives none. Either way the empty mask refuses nothing.
            if (mask.empty() && screen.text.find("Masks", std::to_string(field.id)) == nullptr &&
                notes) {
                std::snprintf(buffer, sizeof buffer, "No %s mask found in %s for field %d",
                              rule == CharRule::edit_mask ? "edit" : "date",
                              screen.text.file().c_str(), field.id);
                notes->push_back(buffer);
            }
        }
        if (!check_text(field.type, text, mask).accepted) {
            // A date of digits and separators is refused for its values (13/45/2024), not for
            // a character.
            const bool date_values = rule == CharRule::date_mask &&
                                     std::none_of(text.begin(), text.end(), [](char ch) {
                                         return std::isalpha(static_cast<unsigned char>(ch));
                                     });
            if (date_values)
                std::snprintf(buffer, sizeof buffer, "%s in the %s field is not a valid date.",
                              text.c_str(), field.name.c_str());
            else
                std::snprintf(buffer, sizeof buffer,
                              "You have entered an invalid character in the %s field.",
                              field.name.c_str());
            std::string message = buffer;
            // The mask is filled in only for the two masked rules, so other types get the plain
            // message.
            if (rule && !mask.empty()) message += "\n\n" + mask_hint(*rule, field.name, mask);
            return ValidationFailure{field.id, message};
        }
    }
    return std::nullopt;
}

} // namespace regwiz
