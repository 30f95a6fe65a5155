// The character rule of each field type, the edit and date masks, the keystroke filter's
// decision, and the validation of a screen's fields when the user leaves it.
#pragma once

#include "files/screen_fields.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace regwiz {

enum class CharRule {
    letters_space,
    name,
    caps_letters_space,
    digits_space,
    letters_digits_space,
    date,
    phone,
    money,
    ssno,
    areacode,
    caps_alphanumeric,
    edit_mask,
    date_mask,
    anything,
};

// The rule of a type written exactly in capitals; none for anything else (no rule).
std::optional<CharRule> rule_for_type(std::string_view type);

struct CheckedText {
    bool accepted = false;
    std::string text; // upper-cased where the rule says so
};

// Applies the type's rule (or, for mask types, the mask) to the whole text.
CheckedText check_text(std::string_view type, std::string_view text, std::string_view mask = {});

bool edit_mask_accepts(std::string_view mask, std::string_view text);
bool date_mask_accepts(std::string_view mask, std::string_view text);

// The form a masked field takes, in words, for a refusal to name: "The Serial field takes the
// form ###-@@, # standing for a digit, @ standing for a letter."
std::string mask_hint(CharRule rule, std::string_view name, std::string_view mask);

// What the keystroke filter does with one typed character: none drops it (with a beep),
// else the character to pass on. Control characters always pass.
std::optional<char> filter_keystroke(std::string_view type, char typed);

struct ValidationFailure {
    std::uint16_t id = 0;
    std::string message; // shown captioned "Validation Failed"
};

// Validates the screen's answer fields in list order and stops at the first that fails.
// `text_of` gives a control's text; `notes` receives the missing-mask errors.
std::optional<ValidationFailure>
validate_screen(const ScreenFile& screen, const std::function<std::string(std::uint16_t)>& text_of,
                std::vector<std::string>* notes = nullptr);

} // namespace regwiz
