// Scans preprocessed resource scripts: line markers, string literals with the compiler's
// escapes ("" and the C escapes), numbers with their suffixes, names and punctuation.
#include "lexer.h"

#include "unicode.h"

#include <cctype>

namespace kvt::rc {
namespace {

// The cast matters: where char is signed, a UTF-8 byte of 0x80 or above would reach std::isalpha
// as a negative number, which the C library leaves undefined.
bool is_name_start(char c) {
    return std::isalpha(uint8_t(c)) || c == '_';
}
bool is_name_char(char c) {
    return std::isalnum(uint8_t(c)) || c == '_';
}

// Text that comes from a C header holds declarations the compiler must not read.
bool is_header_name(std::string_view file) {
    // Only the text after the last dot counts, in either case: "a.rc.h" is a header, "a.rc" is
    // script. A name without a dot, such as the preprocessor's "<built-in>", is treated as script.
    auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext = ascii_upper(file.substr(dot + 1));
    return ext == "H" || ext == "HH" || ext == "HPP" || ext == "HXX" || ext == "C" ||
           ext == "CPP" || ext == "CXX";
}

// -1 marks a character that is no digit. read_number() uses this for decimal and octal too, by
// comparing the result with its base.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool Token::is_keyword(std::string_view word) const {
    return kind == TokenKind::Identifier && equals_ignoring_case(text, word);
}

Lexer::Lexer(std::string text, std::string file_name)
    : text_(std::move(text)), file_(std::move(file_name)) {}

void Lexer::fail(const std::string& message) const {
    throw CompileError({file_, line_}, message);
}

// Holds one token of lookahead. The reference points into peeked_, so it is good only until the
// next token is scanned; a caller that needs the token longer takes it by value from next().
const Token& Lexer::peek() {
    if (!has_peeked_) {
        peeked_ = scan();
        has_peeked_ = true;
    }
    return peeked_;
}

// Goes through peek(), so a token already scanned is handed out rather than scanned twice.
// Clearing has_peeked_ makes the next peek() fill the moved-from peeked_ again.
Token Lexer::next() {
    peek();
    has_peeked_ = false;
    return std::move(peeked_);
}

// File names do not follow the token rules: an unquoted res/app.ico would scan as several tokens.
// This reads the text directly instead, after giving back a peeked token by returning to its
// offset.
std::string Lexer::next_file_name() {
    if (has_peeked_) {
        // Scanning that token may have crossed line markers; its own line is what counts.
        pos_ = peeked_.offset;
        line_ = peeked_.where.line;
        file_ = peeked_.where.file;
        has_peeked_ = false;
    }
    skip_blanks_and_directives();
    at_line_start_ = false;
    std::string name;
    if (pos_ < text_.size() && text_[pos_] == '"') {
        int start_line = line_;
        for (++pos_;; ++pos_) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                throw CompileError({file_, start_line}, "unterminated string");
            char c = text_[pos_];
            if (c == '"') break;
            // A single backslash stays as it is, whatever follows: "res\new.ico" holds no newline
            // here, unlike in read_string().
            if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\\') ++pos_;
            name.push_back(c);
        }
        ++pos_;
        return name;
    }
    // The word also ends at a comma or a brace, which is left for the next token. If the text
    // stands at one of these, or at its end, the name stays empty.
    while (pos_ < text_.size() && !std::isspace(uint8_t(text_[pos_])) && text_[pos_] != ',' &&
           text_[pos_] != '{' && text_[pos_] != '}')
        name.push_back(text_[pos_++]);
    return name;
}

void Lexer::read_directive() {
    // "# 12 "file" 2" and "#line 12 "file"" move the location; #pragma and the rest of the
    // preprocessor's leftovers are skipped.
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    std::string_view line(text_.data() + pos_ + 1, end - pos_ - 1);
    // Stopping on the newline rather than past it lets skip_blanks_and_directives() count it and
    // set at_line_start_.
    pos_ = end;
    size_t i = 0;
    auto skip_spaces = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skip_spaces();
    if (line.substr(i, 4) == "line") {
        i += 4;
        skip_spaces();
    }
    if (i < line.size() && std::isdigit(uint8_t(line[i]))) {
        int number = 0;
        while (i < line.size() && std::isdigit(uint8_t(line[i])))
            number = number * 10 + (line[i++] - '0');
        skip_spaces();
        if (i < line.size() && line[i] == '"') {
            std::string name;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                name.push_back(line[i]);
            }
            file_ = name;
            in_header_ = is_header_name(file_);
        }
        line_ = number - 1; // the newline that ends the marker counts the marked line
        return;
    }
    std::string_view word = line.substr(i);
    if (word.substr(0, 6) == "pragma") return;
    // Inside a header, other directives are skipped like the rest of its text; in the script
    // itself they are an error.
    if (in_header_) return;
    fail("unexpected preprocessor directive '#" + std::string(word.substr(0, word.find(' '))) +
         "' (scripts are compiled after the C preprocessor)");
}

// Leaves pos_ at the first character of a token or at the end of the text. The order of the tests
// matters: a '#' at the start of a line is looked at before in_header_, since a line marker is the
// only way out of a header.
void Lexer::skip_blanks_and_directives() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
            // Blanks do not clear this, so an indented '#' still starts a directive.
            at_line_start_ = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '#' && at_line_start_) {
            read_directive();
        } else if (in_header_) {
            // A header's declarations: skip to the next line.
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
            int start_line = line_;
            size_t end = text_.find("*/", pos_ + 2);
            if (end == std::string::npos)
                throw CompileError({file_, start_line}, "unterminated comment");
            // The comment is passed over in one jump, so its newlines are counted here to keep
            // later tokens on their right lines.
            for (size_t k = pos_; k < end; ++k)
                if (text_[k] == '\n') ++line_;
            pos_ = end + 2;
        } else {
            return;
        }
    }
}

// Turns the text at pos_ into one token, chosen by its first character. The location and offset
// are taken after the blanks so that they name the token itself; next_file_name() needs that
// offset to go back.
Token Lexer::scan() {
    skip_blanks_and_directives();
    Token token;
    token.where = {file_, line_};
    token.offset = pos_;
    if (pos_ >= text_.size()) {
        // The end is reported where the last statement was, not past the final newline.
        if (last_line_) token.where = {last_file_, last_line_};
        // The kind is still End and pos_ stays at the end, so scanning again gives End again.
        return token;
    }
    last_file_ = file_;
    last_line_ = line_;
    at_line_start_ = false;
    char c = text_[pos_];
    // Tested before names, or the L of L"text" would scan as an identifier followed by a narrow
    // string.
    if ((c == 'L' || c == 'l') && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
        ++pos_;
        read_string(token, true);
    } else if (c == '"') {
        read_string(token, false);
    } else if (std::isdigit(uint8_t(c))) {
        read_number(token);
    } else if (is_name_start(c)) {
        size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        token.kind = TokenKind::Identifier;
        token.text = text_.substr(start, pos_ - start);
    } else {
        // A character that starts nothing else becomes a token of its own, and the parser decides
        // whether it fits.
        token.kind = TokenKind::Punct;
        token.text = std::string(1, c);
        ++pos_;
    }
    return token;
}

// Takes decimal, 0x, 0o and C octal: "0x1F" is 31, "0o17" and "017" are both 15. pos_ moves past
// the prefix while start keeps the whole spelling for the messages and token.text.
void Lexer::read_number(Token& token) {
    size_t start = pos_;
    uint64_t value = 0;
    int base = 10;
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
        (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
        base = 16;
        pos_ += 2;
    } else if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
               (text_[pos_ + 1] == 'o' || text_[pos_ + 1] == 'O')) {
        base = 8;
        pos_ += 2;
    } else if (text_[pos_] == '0') {
        base = 8; // a C header's 010 is eight, and the ids must agree with the C side
    }
    // The leading 0 of a plain octal number counts as a digit, so "0" is complete, while "0x" and
    // "0o" need a digit after the prefix.
    bool any_digit = base == 8 && text_[start + 1] != 'o' && text_[start + 1] != 'O';
    while (pos_ < text_.size()) {
        int digit = hex_value(text_[pos_]);
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
        // Checked after each digit, so value fits 32 bits before the next multiplication and the
        // 64-bit variable cannot overflow: 0xFFFFFFFF passes, 0x100000000 fails on its last digit.
        if (value > 0xFFFFFFFFull)
            fail("number too large: " + text_.substr(start, pos_ + 1 - start));
        any_digit = true;
        ++pos_;
    }
    while (pos_ < text_.size() &&
           (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u')) {
        // L is recorded because a long number takes four bytes in inline data instead of two; U is
        // accepted and changes nothing.
        if (text_[pos_] == 'L' || text_[pos_] == 'l') token.is_long = true;
        ++pos_;
    }
    // A number must not run into a name: "12ab" fails, and so does "08", whose 8 ended the octal
    // digits. The rest of the word is taken in for the message.
    if (!any_digit || (pos_ < text_.size() && is_name_char(text_[pos_]))) {
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        fail("bad number '" + text_.substr(start, pos_ - start) + "'");
    }
    token.kind = TokenKind::Number;
    token.number = uint32_t(value);
    token.text = text_.substr(start, pos_ - start);
}

void Lexer::read_string(Token& token, bool wide) {
    token.kind = TokenKind::String;
    token.wide = wide;
    int start_line = line_;
    ++pos_; // opening quote
    // Narrow strings collect bytes (decoded from UTF-8 later); wide ones collect code units,
    // with their plain text decoded from UTF-8 a run at a time.
    std::string run;
    auto flush_run = [&] {
        if (!wide || run.empty()) return;
        auto units = utf8_to_utf16(run);
        if (!units) throw CompileError({file_, start_line}, "string is not valid UTF-8 text");
        token.units += *units;
        run.clear();
    };
    // An escape is a finished code unit and must not pass through the UTF-8 decoding. The run
    // before it is flushed first to keep the order: L"a\x00E9" gives the units 0x61 and 0xE9.
    auto put_unit = [&](uint32_t unit) {
        if (wide) {
            flush_run();
            token.units.push_back(char16_t(unit));
        } else {
            token.bytes.push_back(char(unit));
        }
    };
    for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n')
            throw CompileError({file_, start_line}, "unterminated string");
        char c = text_[pos_++];
        if (c == '"') {
            // Two quotes in a row are one quote of the text, so "a""b" is a single string of three
            // characters.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                ++pos_;
                (wide ? run : token.bytes).push_back('"');
                continue;
            }
            break;
        }
        if (c != '\\') {
            (wide ? run : token.bytes).push_back(c);
            continue;
        }
        // A backslash at the end of a line does not continue the string onto the next one.
        if (pos_ >= text_.size() || text_[pos_] == '\n')
            throw CompileError({file_, start_line}, "unterminated string");
        char e = text_[pos_++];
        switch (e) {
        case 'n':
            put_unit('\n');
            break;
        case 't':
            put_unit('\t');
            break;
        case 'r':
            put_unit('\r');
            break;
        case 'a':
            put_unit('\a');
            break;
        case 'b':
            put_unit('\b');
            break;
        case 'f':
            put_unit('\f');
            break;
        case 'v':
            put_unit('\v');
            break;
        case '\\':
            put_unit('\\');
            break;
        case '"':
            put_unit('"');
            break;
        case '\'':
            put_unit('\'');
            break;
        case '?':
            put_unit('?');
            break;
        case 'x':
        case 'X': {
            uint32_t value = 0;
            int digits = 0;
            // The limit decides where the escape ends: "\x41B" is A followed by B, while L"\x41B"
            // is the single unit 0x41B.
            int max_digits = wide ? 4 : 2;
            while (digits < max_digits && pos_ < text_.size() && hex_value(text_[pos_]) >= 0) {
                value = value * 16 + hex_value(text_[pos_++]);
                ++digits;
            }
            if (digits == 0) throw CompileError({file_, line_}, "\\x without hexadecimal digits");
            put_unit(value);
            break;
        }
        default:
            // Takes up to three octal digits. A narrow string keeps the low byte: "\777" is 511
            // and gives 0xFF.
            if (e >= '0' && e <= '7') {
                uint32_t value = e - '0';
                for (int digits = 1;
                     digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                     ++digits)
                    value = value * 8 + (text_[pos_++] - '0');
                put_unit(wide ? value : (value & 0xFF));
            } else {
                // An unknown escape stands for itself, backslash included.
                (wide ? run : token.bytes).push_back('\\');
                (wide ? run : token.bytes).push_back(e);
            }
        }
    }
    // Wide text after the last escape is still waiting in run.
    flush_run();
}

} // namespace kvt::rc
