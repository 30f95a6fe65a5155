// The string and byte-array statements: compare, search, cut, join and convert.
#include "script_interpreter.h"

#include "integer_text.h"
#include "script_errors.h"

#include <algorithm>
#include <cstring>

namespace cuevan {
namespace {

// The texts compare as the zero-terminated strings they are stored as.
std::int32_t compare_texts(const std::string& a, const std::string& b) {
    // An embedded zero byte ends the comparison on either side: "ab", zero, "c" compares equal to
    // "ab".
    int result = std::strcmp(a.c_str(), b.c_str());
    // strcmp promises only the sign of its result, so it is reduced to exactly -1, 0 or 1 for the
    // script.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// STR2INT and INT2STR answer -2 for another radix, before they touch their target variable.
bool valid_radix(std::int32_t radix) {
    return radix == 8 || radix == 10 || radix == 16;
}

} // namespace

void ScriptInterpreter::store_text(ScriptVariable& target, std::string_view text) {
    target.text.assign(text);
}

// The start counts from zero. A negative start returns the error with the target untouched. The
// target is cleared before the source is read, so the source must not be a view of the target's
// own text.
std::int32_t ScriptInterpreter::copy_substring(ScriptVariable& target, std::string_view source,
                                               std::int32_t count, std::int32_t start) {
    if (start < 0) return err::out_of_range;
    target.text.clear();
    // Nothing to copy is no error: a start at or past the end, or a count of zero or less, leaves
    // an empty text.
    if (count <= 0 || std::size_t(start) >= source.size()) return 0;
    // substr cuts the count to what is left: "abcdef" with start 4 and count 10 gives "ef".
    target.text.assign(source.substr(std::size_t(start), std::size_t(count)));
    return 0;
}

std::optional<std::int32_t> ScriptInterpreter::string_command(int keyword) {
    if (keyword == kw("STRCMP")) {
        StringOperand a = parse_string();
        StringOperand b = parse_string();
        expect(TokEol);
        return compare_texts(a.text, b.text);
    }
    if (keyword == kw("STRCHR")) {
        StringOperand text = parse_string();
        std::int32_t c = parse_char();
        expect(TokEol);
        if (text.no_block) return err::not_allocated;
        // Only the low byte of the character is searched for, so 321 (0x141) finds "A" (0x41). The
        // position counts from zero.
        std::size_t at = text.text.find(static_cast<char>(c & 0xFF));
        return at == std::string::npos ? -1 : std::int32_t(at);
    }
    if (keyword == kw("SUBSTR")) {
        ScriptVariable& target = take_variable(TokStrVar);
        StringOperand source = parse_string();
        std::int32_t start = parse_expression();
        std::int32_t count = parse_expression();
        expect(TokEol);
        // The value of SUBSTR is a length, so a bad start is reported through fail instead of as a
        // value.
        if (start < 0) fail(err::out_of_range);
        copy_substring(target, source.text, count, start);
        return std::int32_t(target.text.size());
    }
    if (keyword == kw("STRCPY") || keyword == kw("STRCAT")) {
        ScriptVariable& target = take_variable(TokStrVar);
        StringOperand source = parse_string();
        expect(TokEol);
        if (keyword == kw("STRCPY"))
            target.text = source.text;
        else
            target.text += source.text;
        return std::nullopt;
    }
    if (keyword == kw("BYTECMP")) {
        Bytes a = parse_bytes();
        Bytes b = parse_bytes();
        std::int32_t count = parse_expression();
        expect(TokEol);
        auto size_a = std::int64_t(a.variable->bytes.size());
        auto size_b = std::int64_t(b.variable->bytes.size());
        // A start equal to the size is already outside, so an empty array is refused even with a
        // count of 0.
        if (a.start < 0 || a.start >= size_a || b.start < 0 || b.start >= size_b)
            return err::out_of_range;
        // The count is cut to the shorter remainder: sizes 10 and 8 with starts 4 and 5 leave 6
        // and 3 bytes, so a count of 20 compares 3.
        std::int64_t n = std::min({std::int64_t(count), size_a - a.start, size_b - b.start});
        if (n <= 0) return 0;
        auto first_a = a.variable->bytes.begin() + a.start;
        auto mismatch = std::mismatch(first_a, first_a + n, b.variable->bytes.begin() + b.start);
        // The value is the offset of the first difference from the two starts. When the bytes
        // agree it is n, which may be less than the count asked for.
        return std::int32_t(mismatch.first - first_a);
    }
    if (keyword == kw("FINDBYTE")) {
        Bytes where = parse_bytes();
        std::int32_t count = parse_expression();
        std::int32_t byte = parse_expression() & 0xFF;
        expect(TokEol);
        auto size = std::int64_t(where.variable->bytes.size());
        if (where.start < 0 || where.start >= size) return err::out_of_range;
        std::int64_t n = std::min(std::int64_t(count), size - where.start);
        if (n <= 0) return 0;
        auto first = where.variable->bytes.begin() + where.start;
        // The offset is relative to the start, not to the array. A byte that is not found gives n,
        // the number of bytes searched.
        return std::int32_t(std::find(first, first + n, std::uint8_t(byte)) - first);
    }
    if (keyword == kw("STR2INT")) {
        ScriptVariable& target = take_variable(TokIntVar);
        StringOperand text = parse_string();
        std::int32_t radix = at_line_end() ? 10 : parse_expression();
        expect(TokEol);
        if (!valid_radix(radix)) return -2;
        ParsedInteger parsed = parse_integer(text.text, radix);
        // Text that does not parse stores 0 and gives -1, so the script must test the value to
        // tell it from a real 0.
        target.number = parsed.error ? 0 : parsed.value;
        return parsed.error ? -1 : 0;
    }
    if (keyword == kw("INT2STR")) {
        ScriptVariable& target = take_variable(TokStrVar);
        std::int32_t value = parse_expression();
        std::int32_t radix = at_line_end() ? 10 : parse_expression();
        expect(TokEol);
        if (!valid_radix(radix)) return -2;
        target.text = format_integer(value, radix);
        return 0;
    }
    syntax_error();
}

} // namespace cuevan
