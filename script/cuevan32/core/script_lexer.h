// The scanner: takes characters from the current line of the script file, reading the next
// line only when the current one is used up, and turns them into tokens one at a time.
#pragma once

#include "keywords.h"
#include "script_file.h"
#include "script_host.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace cuevan {

// Thrown inside the core when a run must end; the run loop reports it.
struct ScriptFailure {
    int code;
};

struct TokenValue {
    std::int32_t number = 0;
    std::string text; // name of a variable, text of a string constant or label
};

class ScriptLexer {
  public:
    static constexpr std::size_t line_capacity = 256;
    static constexpr int end_marker = -99;

    ScriptLexer(ScriptFile& file, ScriptHost& host, RunControl& control,
                std::function<void(int)> report_only);

    // The next token; its value in value(). Throws ScriptFailure on an error that ends the run.
    int next_token();
    const TokenValue& value() const { return value_; }

    int next_char();
    void unread_char(int c);
    int read_line();

    // ";" drops the rest of the line; a false IF replaces it by one line feed.
    void cut_line();
    void replace_rest_with_line_end();

    int line_number() const { return line_number_; }
    std::string current_line_text() const;
    long file_position() const { return file_.tell(); }
    // A jump: the next character comes from the given position.
    void seek(long offset, int line_number);
    void restore_line(const std::string& text, int line_number);

  private:
    int read_keyword(int first);
    int read_number(int first);
    int read_variable_name(int sigil, int token);
    void read_quoted(int closing, int error_code);
    int read_escape(int error_code);
    int read_char_constant();
    bool match_next(int expected);
    bool is_label_start();

    ScriptFile& file_;
    ScriptHost& host_;
    RunControl& control_;
    std::function<void(int)> report_only_;
    std::array<char, line_capacity + 1> line_{};
    std::size_t length_ = 0;
    std::size_t cursor_ = 0;
    int line_number_ = 0;
    TokenValue value_;
};

// Decodes a label name as the scanner does (escapes included), for the label search; gives
// false when the text between the colons is not a label to the scanner.
bool decode_label_name(std::string_view raw, std::string& name);

} // namespace cuevan
