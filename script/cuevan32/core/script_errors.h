// The error codes that end (or, for -10, only interrupt) a script run, and their texts.
#pragma once

#include <array>
#include <string_view>

namespace cuevan {

// Pairs the numeric error codes of a script run with their texts, and gives the codes names for
// use in the code. A lookup walks the table row by row and falls back to a general text, so it has
// an answer for any number: -14 finds its row, while -5, which has none, gives "Unknown Error".
// Messages without a code stand apart as plain constants.
struct ScriptErrorText {
    int code;
    std::string_view text;
};

// The size is written out by hand: a new row needs it raised, and a size larger than the rows
// would add entries with code 0 and an empty text.
inline constexpr std::array<ScriptErrorText, 19> script_error_texts = {{
    {-1, "EOL before end of string constant"},
    {-2, "String not in known reserved word list"},
    {-3, "Invalid integer, out of range"},
    {-4, "No more global memory to use"},
    {-6, "Invalid char constant, missing closing '"},
    {-7, "Invalid identifier, too long"},
    {-8, "Invalid reserverd word, too long"},
    {-9, "EOL before end of label"},
    {-10, "Invalid character in script"},
    {-11, "Undefined byte variable"},
    {-12, "Undefined integer variable"},
    {-13, "Undefined string variable"},
    {-14, "Out of range index or value"},
    {-15, "Byte variable already declared"},
    {-16, "Integer variable already declared"},
    {-17, "String variable already declared"},
    {-21, "Global memory not allocated"},
    {-71, "Cannot divided by zero !"},
    {-72, "Operation yielded out-of-range value."},
}};

constexpr std::string_view script_error_text(int code) {
    for (const auto& row : script_error_texts)
        if (row.code == code) return row.text;
    return "Unknown Error";
}

namespace err {
// These values repeat the table's codes and nothing ties the two together, so change both at once.
inline constexpr int unterminated_string = -1, unknown_word = -2, integer_range = -3,
                     no_memory = -4, bad_char_constant = -6, name_too_long = -7, word_too_long = -8,
                     unterminated_label = -9, invalid_character = -10, undefined_bytes = -11,
                     undefined_integer = -12, undefined_string = -13, out_of_range = -14,
                     bytes_declared = -15, integer_declared = -16, string_declared = -17,
                     not_allocated = -21, divide_by_zero = -71, overflow = -72;
}

inline constexpr std::string_view syntax_error_text = "syntax error";
inline constexpr std::string_view stack_overflow_text = "pcyacc internal stack overflow";
inline constexpr std::string_view duplicate_label_text = "Duplicate LABEL Names Found In Script!";
inline constexpr std::string_view undefined_label_text = "Undefined Label - ";

} // namespace cuevan
