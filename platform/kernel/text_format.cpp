// wsprintf and wvsprintf with Win32's rules: %c %C %d %i %u %x %X %p %s %S %%, the flags
// '-', '0' and '#', width and precision, the 'h', 'l' and "I64" size prefixes (LONG is
// 32 bits, so %ld reads 32 bits), no floating point and no '*'. A null string prints as
// "(null)"; output stops at 1023 characters and a terminator.
#include "code_page.h"

#include "win/kernel/text.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// In bytes, without the terminator: a target of 1024 bytes holds the longest possible result.
constexpr size_t output_limit = 1024 - 1;

// The arguments, in a record so that helpers can take them on by reference.
struct Arguments {
    // va_list may be an array type, which would decay to a pointer as a parameter. Inside a record
    // it is passed by reference on every platform, and each helper continues where the last one
    // stopped.
    va_list list;
};

// For integers, long_size reads the same 32 bits as normal; it matters for characters and strings,
// where it selects wide text.
enum class Size { normal, short_size, long_size, wide64 };

struct FieldFormat {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    size_t width = 0;
    // Empty means no precision was given, which differs from 0: "%.0s" prints nothing, "%s" the
    // whole string.
    std::optional<size_t> precision;
    Size size = Size::normal;
};

// Collects the result and silently drops what goes beyond the limit. The text never gets longer
// than output_limit, which is what keeps the subtraction for the remaining room from wrapping.
class Output {
  public:
    bool full() const { return text_.size() >= output_limit; }
    void put(char c) {
        if (!full()) text_ += c;
    }
    void put(std::string_view s) {
        size_t room = output_limit - text_.size();
        text_.append(s.substr(0, room));
    }
    void pad(size_t count, char fill) {
        // The check for full also bounds the loop, so a huge width in the format costs no more
        // than the limit.
        for (size_t i = 0; i < count && !full(); ++i) text_ += fill;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Precision counts bytes. In UTF-8 the cut moves back to the start of a character: "aé" with
// precision 2 would split the "é", so only "a" is left. Reading s[length] is in range because the
// precision is below the size here.
std::string_view clip(std::string_view s, std::optional<size_t> precision) {
    if (!precision || *precision >= s.size()) return s;
    size_t length = *precision;
    if (kvt::ansi_code_page() == kvt::code_page_utf8)
        while (length > 0 && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80) --length;
    return s.substr(0, length);
}

// Where the padding goes depends on the flags. For -42 in width 6, '-' gives "-42" and three
// spaces, '0' gives "-00042" with the sign ahead of the zeros, and no flag gives three spaces and
// "-42". '-' wins over '0'. Text with '0' is filled with zeros too: "%05s" turns "ab" into
// "000ab".
void emit_field(Output& out, const FieldFormat& field, std::string_view prefix,
                std::string_view body, bool numeric) {
    size_t length = prefix.size() + body.size();
    size_t padding = field.width > length ? field.width - length : 0;
    if (field.left) {
        out.put(prefix);
        out.put(body);
        out.pad(padding, ' ');
    } else if (field.zero && numeric) {
        out.put(prefix);
        out.pad(padding, '0');
        out.put(body);
    } else {
        out.pad(padding, field.zero ? '0' : ' ');
        out.put(prefix);
        out.put(body);
    }
}

std::string digits(uint64_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    // Runs at least once, so that 0 yields "0" and not an empty string.
    do {
        s.insert(s.begin(), set[value % base]);
        value /= base;
    } while (value != 0);
    return s;
}

// Splits the argument into sign and magnitude, so that one digit routine serves all types. The
// size read from the list must match what the caller passed, or all later arguments would be
// misread.
void emit_number(Output& out, const FieldFormat& field, char type, Arguments& args) {
    bool is_signed = type == 'd' || type == 'i';
    uint64_t magnitude;
    bool negative = false;
    if (field.size == Size::wide64) {
        int64_t v = va_arg(args.list, int64_t);
        negative = is_signed && v < 0;
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude 2^63
        // has no signed counterpart.
        magnitude = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    } else {
        int v = va_arg(args.list, int);
        // A short arrives promoted to int, so an int is read and cut to 16 bits: 65535 prints as
        // -1 with %hd and as 65535 with %hu.
        if (field.size == Size::short_size) v = is_signed ? int(short(v)) : int(uint16_t(v));
        negative = is_signed && v < 0;
        // Unsigned types pass through uint32_t first; without that, -1 with %x would be
        // sign-extended to sixteen f's instead of eight.
        magnitude =
            is_signed ? (negative ? uint64_t(-int64_t(v)) : uint64_t(v)) : uint64_t(uint32_t(v));
    }
    bool hex = type == 'x' || type == 'X';
    std::string body = digits(magnitude, hex ? 16 : 10, type == 'X');
    // Precision zeros join the digits before the sign is added and the width applied: -5 with
    // "%.3d" becomes "-005".
    if (field.precision && *field.precision > body.size())
        body.insert(0, *field.precision - body.size(), '0');
    std::string_view prefix = negative ? "-" : "";
    // Hexadecimal values are never negative here, so this cannot overwrite a minus sign. Zero gets
    // no prefix.
    if (hex && field.alternate && magnitude != 0) prefix = type == 'X' ? "0X" : "0x";
    emit_field(out, field, prefix, body, true);
}

void emit_char(Output& out, const FieldFormat& field, bool wide, Arguments& args) {
    int v = va_arg(args.list, int);
    std::string body;
    if (wide) {
        char16_t ch = char16_t(v);
        body = kvt::from_utf16(std::u16string_view(&ch, 1), kvt::ansi_code_page());
    } else {
        body = char(v);
    }
    // A zero character would end the result early for the caller, so it prints as nothing, though
    // the width still applies: "%3c" gives three spaces.
    if (body == std::string_view("\0", 1)) body.clear();
    emit_field(out, field, "", body, false);
}

void emit_string(Output& out, const FieldFormat& field, bool wide, Arguments& args) {
    // Declared out here because body is only a view into it and is still used after the branch.
    std::string converted;
    std::string_view body;
    if (wide) {
        const WCHAR* s = va_arg(args.list, const WCHAR*);
        if (s) {
            converted = kvt::from_utf16(s, kvt::ansi_code_page());
            body = converted;
        } else {
            body = "(null)";
        }
    } else {
        const char* s = va_arg(args.list, const char*);
        body = s ? std::string_view(s) : std::string_view("(null)");
    }
    // The precision applies to the replacement text as well: a null string with "%.3s" prints
    // "(nu".
    emit_field(out, field, "", clip(body, field.precision), false);
}

// Returns the number of bytes written, without the terminator. A null target gives 0, and a null
// format gives 0 and an empty string.
int format(LPSTR target, LPCSTR format_text, Arguments& args) {
    if (!target) return 0;
    if (!format_text) {
        *target = '\0';
        return 0;
    }
    Output out;
    // Once the output is full, the rest of the format is not looked at and its arguments are not
    // read.
    for (const char* p = format_text; *p && !out.full(); ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        FieldFormat field;
        // Flags may come in any order and repeat. Since '0' is taken here, a width starts with a
        // digit from 1 to 9.
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else if (*p == '#')
                field.alternate = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9') field.width = field.width * 10 + size_t(*p++ - '0');
        // A '.' without digits means precision 0.
        if (*p == '.') {
            size_t precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + size_t(*p - '0');
            field.precision = precision;
        }
        if (*p == 'h') {
            field.size = Size::short_size, ++p;
        } else if (*p == 'l' || *p == 'w') {
            field.size = Size::long_size, ++p;
        } else if (std::strncmp(p, "I64", 3) == 0) {
            field.size = Size::wide64, p += 3;
        }
        switch (char type = *p) {
        case '%':
            out.put('%');
            break;
        case 'c':
        case 'C':
            // 'C' and 'S' are wide unless 'h' is given; 'c' and 's' are narrow unless 'l' or 'w'
            // is given.
            emit_char(out, field,
                      type == 'C' ? field.size != Size::short_size : field.size == Size::long_size,
                      args);
            break;
        case 's':
        case 'S':
            emit_string(
                out, field,
                type == 'S' ? field.size != Size::short_size : field.size == Size::long_size, args);
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            emit_number(out, field, type, args);
            break;
        case 'p': {
            auto value = reinterpret_cast<uintptr_t>(va_arg(args.list, void*));
            std::string body = digits(value, 16, true);
            // Always the full pointer width, 16 digits for 64-bit pointers. A uintptr_t never has
            // more digits than that, so the subtraction cannot wrap.
            body.insert(0, sizeof(void*) * 2 - body.size(), '0');
            emit_field(out, field, "", body, false);
            break;
        }
        case '\0':
            // The loop's own ++p then lands on the terminator again and ends it; without the step
            // back it would read past the format.
            --p; // a lone '%' at the end is dropped
            break;
        default:
            // Not a conversion: Win32 prints the character after the '%' itself.
            out.put(type);
            break;
        }
    }
    const std::string& text = out.text();
    size_t length = text.size();
    // Only output that reached the limit can end in a partial character. The search goes back to
    // the last lead byte and compares the bytes present with those it announces: if a three-byte
    // character has two bytes at 1021 and 1022, the length drops from 1023 to 1021.
    if (length == output_limit && kvt::ansi_code_page() == kvt::code_page_utf8) {
        size_t lead = length;
        while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            auto first = static_cast<unsigned char>(text[lead - 1]);
            size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (length - (lead - 1) < needed) length = lead - 1;
        }
    }
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
    return int(length);
}

} // namespace

extern "C" {

KVT_API int WINAPI wvsprintfA(LPSTR target, LPCSTR format_text, va_list args) {
    Arguments copy;
    // Formatting uses up the copy, so the caller's own list is not advanced.
    va_copy(copy.list, args);
    int n = format(target, format_text, copy);
    va_end(copy.list);
    return n;
}

// Unlike its neighbour it has no WINAPI: with variable arguments only the caller knows how much to
// remove from the stack.
KVT_API int wsprintfA(LPSTR target, LPCSTR format_text, ...) {
    Arguments args;
    va_start(args.list, format_text);
    int n = format(target, format_text, args);
    va_end(args.list);
    return n;
}
}
