// The tokens of a preprocessed resource script. The C preprocessor's line markers keep
// every token's file and line, and the text that headers (.h, .c) bring in is skipped:
// only their #defines matter, and the preprocessor has already applied those.
#pragma once

#include "diagnostics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::rc {

enum class TokenKind { End, Identifier, Number, String, Punct };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // identifier, punctuation, a number's spelling
    uint32_t number = 0;  // Number
    bool is_long = false; // Number with an L suffix
    bool wide = false;    // String written L"..."
    std::string bytes;    // String: its bytes after escapes (narrow)
    std::u16string units; // String: its code units after escapes (wide)
    SourceLocation where;
    size_t offset = 0; // where the token starts in the script text

    bool is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
    bool is_punct(char c) const {
        return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
    }
    // Keywords of the language are matched without regard to case, as Win32's compiler does.
    bool is_keyword(std::string_view word) const;
};

class Lexer {
  public:
    Lexer(std::string text, std::string file_name);

    const Token& peek();
    Token next();
    // A file name as written: quoted (backslashes kept, a doubled one counts once) or a
    // blank-delimited word. Empty when there is none.
    std::string next_file_name();
    const SourceLocation& location() { return peek().where; }
    // The file the last token came from (the script or one it includes).
    const std::string& current_file() const { return file_; }

  private:
    Token scan();
    void skip_blanks_and_directives();
    void read_directive();
    void read_string(Token& token, bool wide);
    void read_number(Token& token);
    [[noreturn]] void fail(const std::string& message) const;

    std::string text_;
    size_t pos_ = 0;
    std::string file_;
    int line_ = 1;
    std::string last_file_;
    int last_line_ = 0;
    bool at_line_start_ = true;
    bool in_header_ = false;
    bool has_peeked_ = false;
    Token peeked_;
};

} // namespace kvt::rc
