// The detail line's format taken apart into literal text and conversions once, and each line
// written from the pieces: what snprintf would write, without its parse of the format and
// its locale an entry.
#include "detail_format.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace locdrv32 {
namespace {

// Splits a printf-style format into pieces once, then builds each line from them. The constructor
// runs compile() and keeps its verdict in compiled_; line() walks pieces_ when that is true and
// otherwise hands the whole format to snprintf. Pieces refer to format_ by offset, so they stay
// right when the object is copied or moved. The field order is shared by field_kinds, text_field,
// number_field and the snprintf arguments, so a change to one must be made in all four.
enum class FieldKind { Text, Number };

// The fields in the order the format's conversions take them.
constexpr std::array field_kinds = {
    FieldKind::Text,   FieldKind::Text,   FieldKind::Number, FieldKind::Number, FieldKind::Number,
    FieldKind::Number, FieldKind::Number, FieldKind::Number, FieldKind::Text,   FieldKind::Text};

// The longest line snprintf writes into the 256 bytes a detail line had.
constexpr size_t longest_line = 255;

std::string_view text_field(const DetailFields& fields, size_t field) {
    switch (field) {
    case 0:
        return fields.short_name;
    case 1:
        return fields.size;
    case 8:
        return fields.letters;
    default:
        return fields.long_name;
    }
}

int number_field(const DetailFields& fields, size_t field) {
    const std::array numbers = {fields.month, fields.day,    fields.year,
                                fields.hour,  fields.minute, fields.second};
    // The numbers are fields 2 to 7: field 2 gives month at index 0, field 7 gives second at index
    // 5. Any other field would index outside the array, so line() looks at field_kinds first.
    return numbers[field - 2];
}

// Gives 0 when no digit stands at i. It stops once the value reaches 10000, which keeps the int
// from overflowing; compile() refuses such values.
int read_count(std::string_view format, size_t& i) {
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && value < 10000)
        value = value * 10 + (format[i++] - '0');
    return value;
}

void pad(std::string& out, size_t written, int width) {
    if (size_t(width) > written) out.append(size_t(width) - written, ' ');
}

} // namespace

DetailFormat::DetailFormat(std::string format) : format_(std::move(format)) {
    compiled_ = compile();
}

bool DetailFormat::compile() {
    const std::string_view format = format_;
    size_t literal_start = 0, field = 0;
    auto end_literal = [&](size_t end) {
        if (end > literal_start) pieces_.push_back({literal_start, end - literal_start});
    };
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        end_literal(i);
        if (i + 1 < format.size() && format[i + 1] == '%') {
            // In "50%% of" the first piece is "50" and the next starts at the second '%', giving
            // "% of".
            literal_start = i + 1; // the second '%' starts the next literal
            i += 2;
            continue;
        }
        Piece piece;
        ++i;
        for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i)
            (format[i] == '-' ? piece.left : piece.zero) = true;
        piece.width = read_count(format, i);
        if (i < format.size() && format[i] == '.') piece.precision = read_count(format, ++i);
        if (i >= format.size() || field >= field_kinds.size()) return false;
        const char conversion = format[i++];
        const FieldKind kind = field_kinds[field];
        // Zero-filled text and numbers with a precision are left to snprintf, because line() has
        // no code for them.
        const bool text = conversion == 's' && kind == FieldKind::Text && !piece.zero;
        const bool number = (conversion == 'd' || conversion == 'i') && kind == FieldKind::Number &&
                            piece.precision < 0;
        // Pieces gathered before a refusal stay in the vector, but line() does not read them while
        // compiled_ is false.
        if (!text && !number) return false;
        if (piece.width >= 10000 || piece.precision >= 10000) return false;
        piece.field = field++;
        pieces_.push_back(piece);
        literal_start = i;
    }
    end_literal(format.size());
    return true;
}

std::string DetailFormat::line(const DetailFields& fields) const {
    if (!compiled_) return formatted_by_snprintf(fields);
    std::string out;
    out.reserve(128);
    for (const Piece& piece : pieces_) {
        if (piece.field == none) {
            out.append(format_, piece.offset, piece.length);
        } else if (field_kinds[piece.field] == FieldKind::Text) {
            std::string_view text = text_field(fields, piece.field);
            // The cut comes before the padding: "%-8.3s" with "README" gives "REA" and five
            // blanks.
            if (piece.precision >= 0) text = text.substr(0, size_t(piece.precision));
            if (!piece.left) pad(out, text.size(), piece.width);
            out += text;
            if (piece.left) pad(out, text.size(), piece.width);
        } else {
            const int number = number_field(fields, piece.field);
            std::array<char, 16> digits;
            char* end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                      number < 0 ? -long(number) : long(number))
                            .ptr;
            const size_t length = size_t(end - digits.data()) + (number < 0 ? 1 : 0);
            // '-' wins over '0', as in printf.
            if (piece.left || !piece.zero) {
                if (!piece.left) pad(out, length, piece.width);
                if (number < 0) out += '-';
                out.append(digits.data(), end);
                if (piece.left) pad(out, length, piece.width);
            } else {
                // The sign goes before the zeros: -5 under "%04d" has length 2, so it becomes "-",
                // "00", "5".
                if (number < 0) out += '-';
                if (size_t(piece.width) > length) out.append(size_t(piece.width) - length, '0');
                out.append(digits.data(), end);
            }
        }
        // Later pieces only append, so they cannot change the first 255 characters.
        if (out.size() >= longest_line) break;
    }
    if (out.size() > longest_line) out.resize(longest_line);
    return out;
}

std::string DetailFormat::formatted_by_snprintf(const DetailFields& fields) const {
    // A string_view need not end in NUL, which %s relies on, hence the copies.
    const std::string short_name(fields.short_name), size(fields.size);
    const std::string letters(fields.letters), long_name(fields.long_name);
    char line[longest_line + 1];
    std::snprintf(line, sizeof line, format_.c_str(), short_name.c_str(), size.c_str(),
                  fields.month, fields.day, fields.year, fields.hour, fields.minute, fields.second,
                  letters.c_str(), long_name.c_str());
    return line;
}

} // namespace locdrv32
