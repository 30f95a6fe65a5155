// The statement parser: lines, declarations, assignments, labels and jumps, IF, and integer
// expressions by precedence climbing. A statement runs as soon as its end of line is read and
// the parser never reads past it, so a jump has moved the file before the next line is read.
#include "script_interpreter.h"

#include "script_errors.h"

#include <cstdio>
#include <new>
#include <utility>

namespace cuevan {
namespace {

// Executes a script while reading it, without building a tree. run_file resets the run's state,
// creates the scanner and calls parse_line until the file ends; parse_line chooses the statement
// by its first token and leaves most keywords to parse_command. Tokens come through peek and take,
// with at most one held ahead. Expressions are evaluated as they are parsed, by parse_expression
// and parse_operand calling each other. An error that ends the run is thrown through all nested
// calls to run_file, which shows it and returns 1.
struct BinaryOperator {
    int token;
    int precedence; // larger binds tighter
};

constexpr BinaryOperator binary_operators[] = {
    {TokOr, 1},        {TokAnd, 2},     {TokEqual, 3},        {TokNotEqual, 3}, {TokLess, 4},
    {TokLessEqual, 4}, {TokGreater, 4}, {TokGreaterEqual, 4}, {TokPlus, 5},     {TokMinus, 5},
    {TokStar, 6},      {TokSlash, 6},   {TokRemainder, 6},
};

constexpr int precedence_of(int token) {
    for (auto op : binary_operators)
        if (op.token == token) return op.precedence;
    return 0;
}

constexpr std::string_view sigils = "#$%";

VariableType type_of(int token) {
    return token == TokIntVar   ? VariableType::integer
           : token == TokStrVar ? VariableType::string
                                : VariableType::bytes;
}

int undefined_code(VariableType type) {
    return type == VariableType::integer  ? err::undefined_integer
           : type == VariableType::string ? err::undefined_string
                                          : err::undefined_bytes;
}

int declared_code(VariableType type) {
    return type == VariableType::integer  ? err::integer_declared
           : type == VariableType::string ? err::string_declared
                                          : err::bytes_declared;
}

// Guards one level of nesting against the parser's state limit.
class DepthGuard {
  public:
    // The count rises before the test, so a limit of 200 allows 199 levels. If on_overflow throws,
    // the destructor does not run and the count stays raised until run_file sets it to 0.
    DepthGuard(int& depth, int limit, auto on_overflow) : depth_(depth) {
        if (++depth_ >= limit) on_overflow();
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};

} // namespace

ScriptInterpreter::ScriptInterpreter(ScriptHost& host, RunControl& control)
    : host_(host), control_(control) {}

ScriptInterpreter::~ScriptInterpreter() {
    close_all_data_files();
}

// Variables and labels are cleared when a run starts and not when it ends, so find_variable and
// labels still answer for the finished run.
int ScriptInterpreter::run_file(const std::string& path) {
    control_ = RunControl{};
    variables_.clear();
    pending_.clear();
    labels_.clear();
    label_index_.clear();
    declaring_ = false;
    depth_ = 0;
    have_token_ = false;
    close_all_data_files();
    if (!script_file_.open(path)) {
        // Named, so that a user can tell a mistyped path from an unreadable file.
        host_.show_error("Error Reading File\n" + path);
        return 1;
    }
    lexer_.emplace(script_file_, host_, control_, [this](int code) { report_only(code); });
    int result = 0;
    try {
        while (parse_line()) {
        }
    } catch (const ScriptFailure& failure) {
        if (!control_.stop_requested) show_error(script_error_text(failure.code), true);
        result = 1;
    } catch (const MessageFailure& failure) {
        if (!control_.stop_requested) show_error(failure.text, failure.with_line);
        result = 1;
    } catch (const std::bad_alloc&) {
        // A byte array or string larger than memory allows.
        if (!control_.stop_requested) show_error(script_error_text(err::no_memory), true);
        result = 1;
    }
    // A normal end needs no call, since next_char has shown "Idle" by then. After a failure
    // stop_requested stays set until the next run_file replaces the RunControl.
    if (result != 0) stop_script();
    lexer_.reset();
    script_file_.close();
    close_all_data_files();
    return result;
}

namespace {

// The record of a declared name, from the declarations' map or its const view. The scanner gives
// names in capitals; a name given in small letters finds the same record.
template <class Variables> auto* lookup_variable(Variables& variables, std::string_view name) {
    // Cut to the same ten characters as in parse_declaration, so #CUSTOMERNUMBER and #CUSTOMERNAME
    // both mean the variable #CUSTOMERN.
    std::string key;
    for (char c : name.substr(0, ScriptInterpreter::max_variable_name))
        key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    auto it = variables.find(key);
    return it == variables.end() ? nullptr : &it->second;
}

} // namespace

// The pointer survives later declarations, because an unordered_map does not move its elements,
// but not the next run_file, which clears the map.
ScriptVariable* ScriptInterpreter::find_variable(std::string_view name) {
    return lookup_variable(variables_, name);
}

const ScriptVariable* ScriptInterpreter::find_variable(std::string_view name) const {
    return lookup_variable(variables_, name);
}

void ScriptInterpreter::show_error(std::string_view text, bool with_line) {
    if (!with_line) {
        host_.show_error(text);
        return;
    }
    std::string box(text);
    box += "\nLine Number = ";
    box += std::to_string(lexer_ ? lexer_->line_number() : 0);
    box += '\n';
    if (lexer_) box += lexer_->current_line_text();
    host_.show_error(box);
}

void ScriptInterpreter::report_only(int code) {
    if (!control_.stop_requested) show_error(script_error_text(code), true);
}

void ScriptInterpreter::fail(int code) {
    throw ScriptFailure{code};
}

void ScriptInterpreter::syntax_error() {
    throw MessageFailure{std::string(syntax_error_text), true};
}

void ScriptInterpreter::stop_script() {
    control_.paused = false;
    control_.step_mode = false;
    control_.stop_requested = true;
    show_status("Idle");
}

void ScriptInterpreter::show_status(std::string_view text) {
    cuevan::show_status(host_, control_, text);
}

// While a token is held the scanner already stands behind it, so the line must not be cut or the
// file repositioned then.
int ScriptInterpreter::peek() {
    if (!have_token_) {
        token_ = lexer_->next_token();
        token_value_ = lexer_->value();
        have_token_ = true;
    }
    return token_;
}

// The value in taken_value_ lasts only until the next take, also one made through expect, so
// callers use or move the text before that.
int ScriptInterpreter::take() {
    int token = peek();
    have_token_ = false;
    taken_value_ = std::move(token_value_);
    return token;
}

void ScriptInterpreter::expect(int token) {
    if (take() != token) syntax_error();
}

bool ScriptInterpreter::parse_line() {
    DepthGuard guard(depth_, max_parser_depth, [] {
        throw MessageFailure{std::string(stack_overflow_text), true};
    });
    int token = take();
    switch (token) {
    case TokEof:
        return false;
    case TokEol:
        return true;
    case TokLabel: {
        std::string name = std::move(taken_value_.text);
        expect(TokEol);
        define_label(name);
        return true;
    }
    case TokIntVar: {
        ScriptVariable& target = reference(token, taken_value_.text);
        expect(TokAssign);
        parse_int_assignment(target);
        return true;
    }
    case TokStrVar: {
        ScriptVariable& target = reference(token, taken_value_.text);
        if (peek() == TokLBracket) {
            parse_element_assignment(parse_element_after(target));
            return true;
        }
        expect(TokAssign);
        // The value is copied and the line end checked before the store, so a line with something
        // left over changes nothing.
        StringOperand value = parse_string();
        expect(TokEol);
        store_text(target, value.text);
        return true;
    }
    case TokByteVar: {
        ScriptVariable& target = reference(token, taken_value_.text);
        if (peek() != TokLBracket) syntax_error();
        parse_element_assignment(parse_element_after(target));
        return true;
    }
    }
    if (token == kw("DECLARE")) {
        parse_declaration();
        return true;
    }
    if (token == kw("GOTO")) {
        if (take() != TokLabel) syntax_error();
        std::string name = std::move(taken_value_.text);
        // Taking the line end first leaves no token held when goto_label moves the scanner.
        expect(TokEol);
        goto_label(name);
        return true;
    }
    if (token == kw("END")) {
        expect(TokEol);
        return true;
    }
    if (token == kw("IF")) {
        expect(TokLParen);
        std::int32_t condition = parse_expression();
        expect(TokRParen);
        // Tested before anything after the parenthesis is read, so that a false condition
        // keeps the rest of the line (a label or a GOTO included) from being seen at all.
        if (condition == 0) lexer_->replace_rest_with_line_end();
        // The rest of the line is a statement of its own, another IF included. When the condition
        // is 0 only a line feed is left, so IF (0) GOTO :X: ends as an empty line. A false return
        // means the file ended here.
        if (!parse_line()) syntax_error();
        return true;
    }
    if (token >= TokFirstKeyword) {
        parse_command(token, false);
        return true;
    }
    syntax_error();
}

void ScriptInterpreter::parse_int_assignment(ScriptVariable& target) {
    int token = peek();
    if (token >= TokFirstKeyword) {
        take();
        // The value is used without a test, so with need_value set parse_command has to return one
        // or throw. It also has to take the line end.
        std::optional<std::int32_t> value = parse_command(token, true);
        target.number = *value;
        return;
    }
    std::int32_t value = parse_expression();
    expect(TokEol);
    target.number = value;
}

void ScriptInterpreter::parse_element_assignment(Element target) {
    expect(TokAssign);
    std::int32_t value = 0;
    if (int token = peek(); token >= TokFirstKeyword) {
        take();
        value = *parse_command(token, true);
    } else {
        value = parse_expression();
        expect(TokEol);
    }
    ScriptVariable& v = *target.variable;
    // Measured after the right side has run, since a command there may change the string's length.
    // An assignment never lengthens the string: with three characters, only 0 to 2 are valid.
    std::size_t size = v.type == VariableType::string ? v.text.size() : v.bytes.size();
    if (target.index < 0 || std::size_t(target.index) >= size) fail(err::out_of_range);
    // Only the low eight bits are stored: 300 becomes 44 and -1 becomes 255.
    auto byte = static_cast<std::uint8_t>(value & 0xFF);
    if (v.type == VariableType::string)
        v.text[std::size_t(target.index)] = static_cast<char>(byte);
    else
        v.bytes[std::size_t(target.index)] = byte;
}

// Collects the names in pending_ and adds them to variables_ only at the line end, so a line that
// fails declares nothing. Reaching the same DECLARE again through a GOTO fails, because its names
// exist by then.
void ScriptInterpreter::parse_declaration() {
    declaring_ = true;
    pending_.clear();
    for (;;) {
        int token = take();
        if (token == TokEol) break;
        if (token != TokIntVar && token != TokStrVar && token != TokByteVar) syntax_error();
        VariableType type = type_of(token);
        std::string name = taken_value_.text.substr(0, max_variable_name);
        ScriptVariable variable{type, 0, {}, {}};
        if (type == VariableType::bytes) {
            expect(TokLBracket);
            if (take() != TokIntConst) syntax_error();
            // The scanner limits the constant to 0 to 2147483647, so the cast cannot wrap. A size
            // beyond memory throws bad_alloc, which run_file reports; size 0 leaves no valid
            // index.
            variable.bytes.assign(std::size_t(taken_value_.number), 0);
            expect(TokRBracket);
        }
        // Names from earlier on this line are not yet in variables_, hence the separate search. #A
        // and $A do not clash, as the sigil is part of the name.
        bool pending = false;
        for (const auto& entry : pending_) pending = pending || entry.first == name;
        if (pending || variables_.contains(name)) fail(declared_code(type));
        pending_.emplace_back(std::move(name), std::move(variable));
    }
    declaring_ = false;
    for (auto& [name, variable] : pending_)
        variables_.emplace(std::move(name), std::move(variable));
    pending_.clear();
}

ScriptVariable& ScriptInterpreter::reference(int token, const std::string& name) {
    ScriptVariable* found = find_variable(name);
    if (found == nullptr) fail(undefined_code(type_of(token)));
    return *found;
}

ScriptVariable& ScriptInterpreter::take_variable(int token) {
    if (take() != token) syntax_error();
    return reference(token, taken_value_.text);
}

// Takes operators of at least min_precedence and leaves a weaker one held for the caller. In 2 + 3
// * 4 the plus has precedence 5, so the right side is parsed with 6, takes the star and gives 12,
// for 14 in all. In 10 - 4 - 3 the right side stops at the second minus, so 6 is computed first.
std::int32_t ScriptInterpreter::parse_expression(int min_precedence) {
    std::int32_t lhs = parse_operand();
    for (;;) {
        int op = peek();
        int precedence = precedence_of(op);
        if (precedence == 0 || precedence < min_precedence) return lhs;
        take();
        // Left-associative: the right side binds only tighter operators.
        std::int32_t rhs = parse_expression(precedence + 1);
        // Both sides are evaluated whatever the operator is: #B != 0 & 10 / #B still divides, and
        // fails, when #B is 0.
        lhs = apply_binary(op, lhs, rhs);
    }
}

std::int32_t ScriptInterpreter::apply_binary(int op, std::int32_t lhs, std::int32_t rhs) {
    // 32-bit arithmetic keeps the low 32 bits of a result that does not fit.
    auto a = static_cast<std::uint32_t>(lhs), b = static_cast<std::uint32_t>(rhs);
    switch (op) {
    case TokOr:
        return lhs != 0 || rhs != 0;
    case TokAnd:
        return lhs != 0 && rhs != 0;
    case TokEqual:
        return lhs == rhs;
    case TokNotEqual:
        return lhs != rhs;
    case TokLess:
        return lhs < rhs;
    case TokLessEqual:
        return lhs <= rhs;
    case TokGreater:
        return lhs > rhs;
    case TokGreaterEqual:
        return lhs >= rhs;
    case TokPlus:
        return static_cast<std::int32_t>(a + b);
    case TokMinus:
        return static_cast<std::int32_t>(a - b);
    case TokStar:
        return static_cast<std::int32_t>(a * b);
    case TokSlash:
    case TokRemainder:
        if (rhs == 0) fail(err::divide_by_zero);
        // The quotient 2147483648 does not fit, and C++ leaves both / and % undefined for this
        // pair.
        if (lhs == INT32_MIN && rhs == -1) fail(err::overflow);
        // Division truncates toward zero: -7 / 2 is -3 and -7 @ 2 is -1.
        return op == TokSlash ? lhs / rhs : lhs % rhs;
    }
    return 0;
}

// A sign or ! applies to the next operand alone, before any binary operator: -2 + 5 is 3.
// Parentheses, indexes and signs all nest through this method, so its guard also bounds
// parse_expression, whose direct recursion ends as the precedence rises.
std::int32_t ScriptInterpreter::parse_operand() {
    DepthGuard guard(depth_, max_parser_depth, [] {
        throw MessageFailure{std::string(stack_overflow_text), true};
    });
    int token = take();
    switch (token) {
    case TokMinus:
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(parse_operand()));
    case TokPlus:
        return parse_operand();
    case TokNot:
        return parse_operand() == 0;
    case TokIntConst:
    case TokCharConst:
        return taken_value_.number;
    case TokIntVar:
        return reference(token, taken_value_.text).number;
    case TokStrVar:
    case TokByteVar: {
        ScriptVariable& variable = reference(token, taken_value_.text);
        if (peek() != TokLBracket) syntax_error();
        return read_element(parse_element_after(variable));
    }
    case TokLParen: {
        std::int32_t value = parse_expression();
        expect(TokRParen);
        return value;
    }
    }
    syntax_error();
}

// The index is evaluated but not checked; read_element and parse_element_assignment compare it
// with the size when they use the element.
ScriptInterpreter::Element ScriptInterpreter::parse_element_after(ScriptVariable& variable) {
    expect(TokLBracket);
    std::int32_t index = parse_expression();
    expect(TokRBracket);
    return {&variable, index};
}

std::int32_t ScriptInterpreter::read_element(const Element& element) {
    const ScriptVariable& v = *element.variable;
    std::size_t size = v.type == VariableType::string ? v.text.size() : v.bytes.size();
    if (element.index < 0 || std::size_t(element.index) >= size) fail(err::out_of_range);
    // The cast keeps bytes above 127 positive where char is signed: 200 reads as 200, not -56.
    return v.type == VariableType::string
               ? static_cast<unsigned char>(v.text[std::size_t(element.index)])
               : v.bytes[std::size_t(element.index)];
}

// Returns a copy, so a later store into the variable does not change it. An empty variable sets
// no_block; an empty constant does not.
ScriptInterpreter::StringOperand ScriptInterpreter::parse_string() {
    int token = take();
    if (token == TokStrConst) return {std::move(taken_value_.text), false};
    if (token != TokStrVar) syntax_error();
    const ScriptVariable& v = reference(token, taken_value_.text);
    return {v.text, v.text.empty()};
}

// A name without an index means start 0; a given start is not checked here.
ScriptInterpreter::Bytes ScriptInterpreter::parse_bytes() {
    ScriptVariable& variable = take_variable(TokByteVar);
    if (peek() != TokLBracket) return {&variable, 0};
    Element element = parse_element_after(variable);
    return {element.variable, element.index};
}

std::int32_t ScriptInterpreter::parse_char() {
    int token = take();
    if (token == TokCharConst) return taken_value_.number;
    if (token != TokStrVar && token != TokByteVar) syntax_error();
    ScriptVariable& variable = reference(token, taken_value_.text);
    return read_element(parse_element_after(variable));
}

// The line number tells a label met again, as on each pass of a loop, from a second label of the
// same name, which ends the run. Names are compared exactly, so :Loop: and :LOOP: are two labels.
void ScriptInterpreter::define_label(const std::string& name) {
    const auto [known, added] = label_index_.try_emplace(name, labels_.size());
    if (!added) {
        if (labels_[known->second].line_number == lexer_->line_number()) return;
        control_.stop_requested = false; // the box must show
        throw MessageFailure{std::string(duplicate_label_text), false};
    }
    labels_.push_back({name, lexer_->file_position(), lexer_->line_number()});
}

// A label already recorded costs a look-up; otherwise the lines below the GOTO are searched. They
// come from read_line and not next_char, so they are neither traced nor held by step or pause, and
// no messages are pumped.
void ScriptInterpreter::goto_label(const std::string& name) {
    if (const auto known = label_index_.find(name); known != label_index_.end()) {
        const LabelRecord& label = labels_[known->second];
        lexer_->seek(label.offset, label.line_number);
        return;
    }
    // Kept because the search overwrites the line buffer, while a label not found is reported with
    // the GOTO's own line.
    const std::string goto_line = lexer_->current_line_text();
    const int goto_line_number = lexer_->line_number();
    while (lexer_->read_line() != ScriptLexer::end_marker) {
        std::string line = lexer_->current_line_text();
        std::size_t start = line.find_first_not_of(" \t\b\r\f\v");
        // Marks the line as used, so that after a match the next character comes from the line
        // below the label.
        lexer_->cut_line();
        if (start == std::string::npos || line[start] != ':') continue;
        std::size_t close = line.find(':', start + 1);
        if (close == std::string::npos) continue;
        // Decoded as the scanner decodes it, so that a label written with escapes is found
        // by a forward jump as well as by a backward one.
        std::string found;
        if (!decode_label_name(std::string_view(line).substr(start + 1, close - start - 1), found))
            continue;
        // Recorded before the comparison: labels passed on the way need no search later, and a
        // duplicate among them ends the run even when the wanted label lies further down.
        define_label(found);
        if (found == name) return;
    }
    lexer_->restore_line(goto_line, goto_line_number);
    throw MessageFailure{std::string(undefined_label_text) + name, true};
}

} // namespace cuevan
