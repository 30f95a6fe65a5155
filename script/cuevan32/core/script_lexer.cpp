// The scanner: character classes as a constexpr table, the line reader with its trace, step
// and pause holds, and the token forms with their limits.
#include "script_lexer.h"

#include "script_errors.h"

#include <string_view>

namespace cuevan {
namespace {

// Turns the bytes of a script into tokens, working on one buffered line at a time. The parser
// calls next_token, which takes a byte from next_char, chooses a branch by the byte's class and
// passes the longer forms to a reader of their own. When the buffer is spent, next_char refills it
// through read_line, and there a stop, a step or a pause takes hold. A jump in the parser goes
// around the tokens and uses read_line, cut_line, seek and restore_line directly. All of them
// share line_, length_ and cursor_.
enum class CharClass : std::uint8_t {
    invalid,
    word,
    digit,
    space,
    int_sigil,
    str_sigil,
    byte_sigil,
    lbracket,
    rbracket,
    plus,
    minus,
    star,
    slash,
    remainder,
    equals,
    less,
    greater,
    amp,
    bar,
    bang,
    lparen,
    rparen,
    colon,
    semicolon,
    quote,
    dquote,
    line_feed,
};

constexpr std::array<CharClass, 256> char_classes = [] {
    // Every entry starts as CharClass::invalid, the enumerator with value 0, so next_token reports
    // a byte that nothing below assigns.
    std::array<CharClass, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[std::size_t(c)] = CharClass::word;
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = CharClass::word;
    t['_'] = CharClass::word;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = CharClass::digit;
    // A carriage return counts as a space, so a line ending in CR LF gives one TokEol, from the
    // line feed.
    for (unsigned char c : std::string_view(" \t\b\r\f\v")) t[c] = CharClass::space;
    constexpr std::pair<char, CharClass> singles[] = {
        {'#', CharClass::int_sigil}, {'$', CharClass::str_sigil},  {'%', CharClass::byte_sigil},
        {'[', CharClass::lbracket},  {']', CharClass::rbracket},   {'+', CharClass::plus},
        {'-', CharClass::minus},     {'*', CharClass::star},       {'/', CharClass::slash},
        {'@', CharClass::remainder}, {'=', CharClass::equals},     {'<', CharClass::less},
        {'>', CharClass::greater},   {'&', CharClass::amp},        {'|', CharClass::bar},
        {'!', CharClass::bang},      {'(', CharClass::lparen},     {')', CharClass::rparen},
        {':', CharClass::colon},     {';', CharClass::semicolon},  {'\'', CharClass::quote},
        {'"', CharClass::dquote},    {'\n', CharClass::line_feed},
    };
    for (auto [c, cls] : singles) t[static_cast<unsigned char>(c)] = cls;
    return t;
}();

// Bytes that may follow the sigil in a variable name. The set is wider than a keyword's and takes
// in the comma and the full stop, so #A,#B scans as the names "#A," and "#B".
constexpr std::array<bool, 256> name_chars = [] {
    std::array<bool, 256> t{};
    for (unsigned char c :
         std::string_view("~`123456^7890_qQwWeErRtTyYuUiIoOpPAaSsDdFfGgHhJjKkLlZzXxCcVvBbNnMm,.?"))
        t[c] = true;
    for (int c = 0x7F; c <= 0xFE; ++c) t[std::size_t(c)] = true;
    return t;
}();

constexpr bool is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr int upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The mask brings a negative char into 128 to 255. It would also turn end_marker, -99, into 157,
// so the marker has to be tested for first.
CharClass class_of(int c) {
    return char_classes[std::size_t(c & 0xFF)];
}

constexpr std::size_t max_quoted = 256;
constexpr std::size_t max_word = 256;
constexpr std::size_t max_name = 257;

} // namespace

ScriptLexer::ScriptLexer(ScriptFile& file, ScriptHost& host, RunControl& control,
                         std::function<void(int)> report_only)
    : file_(file), host_(host), control_(control), report_only_(std::move(report_only)) {}

// Loads the next line, or gives end_marker when the file is closed or used up. A line longer than
// the buffer comes in pieces: 300 bytes arrive as 256 and then 44, and each piece adds one to the
// line number.
int ScriptLexer::read_line() {
    if (!file_.is_open()) return end_marker;
    std::size_t n = 0;
    bool saw_nul = false;
    int c = 0;
    while (n < line_capacity && (c = file_.get()) != -1) {
        if (c == 0) saw_nul = true;
        line_[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // The bytes of a last line without its line feed are not used.
    if (c == -1 && (n == 0 || line_[n - 1] != '\n')) {
        length_ = cursor_ = 0;
        return end_marker;
    }
    // The buffer state and line number are complete before the throw below, because the error box
    // prints this line and its number.
    line_[n] = 0;
    length_ = n;
    cursor_ = 0;
    ++line_number_;
    // A text script holds no zero byte; one means a binary file, which would otherwise raise
    // the invalid-character report for nearly every byte.
    if (saw_nul) throw ScriptFailure{err::invalid_character};
    return 1;
}

// Between two lines it pumps messages before reading, so that a Cancel pressed during the last
// statement is seen before the next line runs. Blank lines skip the trace and both holds.
int ScriptLexer::next_char() {
    if (cursor_ < length_) return static_cast<unsigned char>(line_[cursor_++]);
    host_.pump_messages();
    if (read_line() == end_marker || control_.stop_requested) {
        // The request is used up here: to the parser a stop looks like the end of the file.
        control_.stop_requested = false;
        show_status(host_, control_, "Idle");
        control_.running_shown = false;
        length_ = cursor_ = 0;
        return end_marker;
    }
    std::string_view line(line_.data(), length_);
    if (line.find_first_not_of("\r\n") == std::string_view::npos)
        return static_cast<unsigned char>(line_[cursor_++]);
    host_.trace_line(line);
    if (control_.step_mode) {
        control_.running_shown = false;
        show_status(host_, control_, "Press The Step Button");
        while (control_.step_mode && !control_.step_pressed && !control_.stop_requested)
            host_.pump_messages();
        // Clearing the press makes each press release one line.
        control_.step_pressed = false;
    }
    if (control_.paused) {
        show_status(host_, control_, "Paused");
        control_.running_shown = false;
        while (control_.paused && !control_.stop_requested) host_.pump_messages();
    }
    // The flag saves setting the status again for every line; the holds above clear it so that
    // "Running" returns after them.
    if (!control_.running_shown) {
        show_status(host_, control_, "Running");
        control_.running_shown = true;
    }
    return static_cast<unsigned char>(line_[cursor_++]);
}

// Here c must be the character last taken, or end_marker, which never came from the buffer and is
// ignored.
void ScriptLexer::unread_char(int c) {
    if (c == end_marker || cursor_ == 0) return;
    line_[--cursor_] = static_cast<char>(c);
}

void ScriptLexer::cut_line() {
    cursor_ = length_;
}

// The parser must hold no token read ahead at this point, since one taken from the dropped text
// would still be executed.
void ScriptLexer::replace_rest_with_line_end() {
    // The buffer holds one byte beyond the longest line, so a line feed fits even after an IF
    // that ends a full 256-byte line.
    line_[cursor_] = '\n';
    length_ = cursor_ + 1;
}

std::string ScriptLexer::current_line_text() const {
    std::string_view line(line_.data(), length_);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
}

void ScriptLexer::seek(long offset, int line_number) {
    file_.seek(offset);
    line_number_ = line_number;
    length_ = cursor_ = 0;
}

// Brings a line back for the error box only. The cursor stands at its end and the file position is
// not moved, so nothing is scanned again.
void ScriptLexer::restore_line(const std::string& text, int line_number) {
    length_ = std::min(text.size(), line_capacity);
    text.copy(line_.data(), length_);
    line_[length_] = 0;
    cursor_ = length_;
    line_number_ = line_number;
}

bool ScriptLexer::match_next(int expected) {
    int c = next_char();
    if (c == expected) return true;
    unread_char(c);
    return false;
}

int ScriptLexer::next_token() {
    for (;;) {
        int c = next_char();
        if (c == end_marker) return TokEof;
        value_ = TokenValue{};
        switch (class_of(c)) {
        case CharClass::invalid:
            report_only_(err::invalid_character);
            continue;
        case CharClass::space:
            continue;
        case CharClass::word:
            return read_keyword(c);
        case CharClass::digit:
            return read_number(c);
        case CharClass::int_sigil:
            return read_variable_name(c, TokIntVar);
        case CharClass::str_sigil:
            return read_variable_name(c, TokStrVar);
        case CharClass::byte_sigil:
            return read_variable_name(c, TokByteVar);
        case CharClass::lbracket:
            return TokLBracket;
        case CharClass::rbracket:
            return TokRBracket;
        case CharClass::plus:
            return TokPlus;
        case CharClass::minus:
            return TokMinus;
        case CharClass::star:
            return TokStar;
        case CharClass::slash:
            // Compared in the buffer as written: /WP is one token, while /wp is a slash followed
            // by a word.
            if (cursor_ + 1 < length_ && line_[cursor_] == 'W' && line_[cursor_ + 1] == 'P') {
                cursor_ += 2;
                return TokSlashWP;
            }
            return TokSlash;
        case CharClass::remainder:
            return TokRemainder;
        case CharClass::equals:
            return match_next('=') ? TokEqual : TokAssign;
        case CharClass::less:
            return match_next('=') ? TokLessEqual : TokLess;
        case CharClass::greater:
            return match_next('=') ? TokGreaterEqual : TokGreater;
        case CharClass::amp:
            return TokAnd;
        case CharClass::bar:
            return TokOr;
        case CharClass::bang:
            return match_next('=') ? TokNotEqual : TokNot;
        case CharClass::lparen:
            return TokLParen;
        case CharClass::rparen:
            return TokRParen;
        case CharClass::colon:
            if (!is_label_start()) return TokColon;
            read_quoted(':', err::unterminated_label);
            return TokLabel;
        case CharClass::semicolon:
            cut_line();
            return TokEol;
        case CharClass::quote:
            return read_char_constant();
        case CharClass::dquote:
            read_quoted('"', err::unterminated_string);
            return TokStrConst;
        case CharClass::line_feed:
            return TokEol;
        }
    }
}

// Collects the word in capitals; its place in keyword_names, added to TokFirstKeyword, is the
// token. The search gives up at the first entry with a later initial, so the table must stay
// ordered by first letter.
int ScriptLexer::read_keyword(int first) {
    std::string word(1, static_cast<char>(upper(first)));
    for (int c = next_char();; c = next_char()) {
        if (c == end_marker || !is_word_char(c)) {
            unread_char(c);
            break;
        }
        if (word.size() >= max_word) throw ScriptFailure{err::word_too_long};
        word += static_cast<char>(upper(c));
    }
    for (std::size_t i = 0; i < keyword_names.size(); ++i) {
        if (keyword_names[i][0] > word[0]) break;
        if (keyword_names[i] == word) return TokFirstKeyword + static_cast<int>(i);
    }
    throw ScriptFailure{err::unknown_word};
}

int ScriptLexer::read_number(int first) {
    std::int64_t number = first - '0';
    for (int c = next_char();; c = next_char()) {
        if (c < '0' || c > '9') {
            unread_char(c);
            break;
        }
        // 64 bits hold the product until the range test. 2147483647 passes and 2147483648 is
        // refused, even after a minus sign, which is a separate token.
        number = number * 10 + (c - '0');
        if (number > INT32_MAX) throw ScriptFailure{err::integer_range};
    }
    value_.number = static_cast<std::int32_t>(number);
    return TokIntConst;
}

int ScriptLexer::read_variable_name(int sigil, int token) {
    std::string name(1, static_cast<char>(sigil));
    for (int c = next_char();; c = next_char()) {
        if (c == end_marker || !name_chars[std::size_t(c)]) {
            unread_char(c);
            break;
        }
        if (name.size() > max_name) throw ScriptFailure{err::name_too_long};
        name += static_cast<char>(upper(c));
    }
    value_.text = std::move(name);
    return token;
}

// Decodes what follows a backslash: another backslash, or one to three decimal digits. Both \65
// and \065 give 65, and in \0651 the final 1 stays an ordinary character.
int ScriptLexer::read_escape(int error_code) {
    int c = next_char();
    if (c == '\\') return '\\';
    if (c < '0' || c > '9') throw ScriptFailure{error_code};
    int number = c - '0';
    for (int digits = 1; digits < 3; ++digits) {
        c = next_char();
        if (c < '0' || c > '9') {
            unread_char(c);
            break;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

void ScriptLexer::read_quoted(int closing, int error_code) {
    std::string text;
    for (;;) {
        int c = next_char();
        if (c == closing) break;
        if (c == '\n' || c == end_marker || text.size() >= max_quoted)
            throw ScriptFailure{error_code};
        // Decoded after the test for the closing character, so \34 puts a double quote into a
        // string without ending it. Only a byte is kept: \300 becomes 44.
        if (c == '\\') c = read_escape(err::bad_char_constant) & 0xFF;
        text += static_cast<char>(c);
    }
    value_.number = static_cast<std::int32_t>(text.size());
    value_.text = std::move(text);
}

int ScriptLexer::read_char_constant() {
    int c = next_char();
    if (c == end_marker) throw ScriptFailure{err::bad_char_constant};
    // An escape is not cut to a byte here, so '\300' has the value 300.
    value_.number = c == '\\' ? read_escape(err::bad_char_constant) : c;
    if (next_char() != '\'') throw ScriptFailure{err::bad_char_constant};
    return TokCharConst;
}

bool ScriptLexer::is_label_start() {
    int c = next_char();
    unread_char(c);
    return !(c == ';' || (c != end_marker && class_of(c) == CharClass::space));
}

// Has to accept and decode exactly as is_label_start and read_quoted do, or forward and backward
// jumps would disagree about a label. When it returns false, name may be partly filled.
bool decode_label_name(std::string_view raw, std::string& name) {
    name.clear();
    if (raw.empty() || raw.front() == ';' || class_of(raw.front()) == CharClass::space)
        return false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            name += c;
            continue;
        }
        if (++i < raw.size() && raw[i] == '\\') {
            name += '\\';
            continue;
        }
        int number = 0, digits = 0;
        while (i < raw.size() && digits < 3 && raw[i] >= '0' && raw[i] <= '9')
            number = number * 10 + (raw[i++] - '0'), ++digits;
        if (digits == 0) return false;
        // The digit loop ends one past the last digit and the outer loop steps again: in A\66B the
        // index goes from 4 to 3 and back to 4, the B.
        --i;
        name += static_cast<char>(number & 0xFF);
    }
    return name.size() <= max_quoted;
}

} // namespace cuevan
