// The interpreter of one script run: a predictive parser that executes each statement when its
// end of line has been read, with the run's variables, labels and open data files.
#pragma once

#include "script_host.h"
#include "script_lexer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cuevan {

enum class VariableType { integer = 1, string = 2, bytes = 3 };

struct ScriptVariable {
    VariableType type = VariableType::integer;
    std::int32_t number = 0;
    std::string text;                // a string's value; empty means no block
    std::vector<std::uint8_t> bytes; // a byte array's contents
};

struct LabelRecord {
    std::string name;
    long offset = 0; // just after the label's line
    int line_number = 0;
};

class ScriptInterpreter {
  public:
    static constexpr int max_parser_depth = 200;
    static constexpr std::size_t data_file_slots = 20;
    // Names are kept to this many characters, sigil included.
    static constexpr std::size_t max_variable_name = 10;

    ScriptInterpreter(ScriptHost& host, RunControl& control);
    ~ScriptInterpreter();
    ScriptInterpreter(const ScriptInterpreter&) = delete;
    ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

    // Runs the script file; 0 when its end was reached, 1 when the run failed or could not
    // start ("Error Reading File").
    int run_file(const std::string& path);

    // A declared variable by its name with sigil (any case); null when none is declared.
    ScriptVariable* find_variable(std::string_view name);
    const ScriptVariable* find_variable(std::string_view name) const;
    const std::vector<LabelRecord>& labels() const { return labels_; }

  private:
    struct Element {
        ScriptVariable* variable;
        std::int32_t index;
    };
    struct StringOperand {
        std::string text;
        bool no_block = false; // an empty string variable
    };
    struct Bytes {
        ScriptVariable* variable;
        std::int32_t start;
    };
    struct MessageFailure {
        std::string text;
        bool with_line;
    };

    // Tokens.
    int peek();
    int take();
    void expect(int token);
    [[noreturn]] void syntax_error();
    [[noreturn]] void fail(int code);
    void report_only(int code);
    void show_error(std::string_view text, bool with_line);

    // Lines and control flow.
    bool parse_line();
    void parse_declaration();
    void parse_int_assignment(ScriptVariable& target);
    void parse_element_assignment(Element target);
    void define_label(const std::string& name);
    void goto_label(const std::string& name);
    void stop_script();

    // Operands.
    ScriptVariable& reference(int token, const std::string& name);
    ScriptVariable& take_variable(int token);
    std::int32_t parse_expression(int min_precedence = 1);
    std::int32_t parse_operand();
    std::int32_t apply_binary(int op, std::int32_t lhs, std::int32_t rhs);
    Element parse_element_after(ScriptVariable& variable);
    std::int32_t read_element(const Element& element);
    StringOperand parse_string();
    Bytes parse_bytes();
    std::int32_t parse_char();
    bool at_line_end() { return peek() == TokEol; }

    // Statements by family; each returns the statement's value, or nullopt for one without.
    std::optional<std::int32_t> parse_command(int keyword, bool need_value);
    std::optional<std::int32_t> string_command(int keyword);
    std::optional<std::int32_t> file_command(int keyword, bool need_value);
    std::optional<std::int32_t> time_command(int keyword, bool need_value);
    std::optional<std::int32_t> terminal_command(int keyword, bool need_value);
    std::int32_t autoanswer_command();
    std::optional<std::int32_t> window_command(int keyword, bool need_value);
    bool is_session_command(int keyword);
    std::optional<std::int32_t> session_command(int keyword, bool need_value);
    std::int32_t setting_command(std::string_view name, std::span<const int> keywords);
    std::optional<std::int32_t> request_command(int keyword);
    std::int32_t input_command();
    std::optional<std::int32_t> text_command(int first, int second, bool need_value);
    std::int32_t execute_setting(std::string_view command);
    std::int32_t execute_plain(std::string_view command);

    void store_text(ScriptVariable& target, std::string_view text);
    std::int32_t copy_substring(ScriptVariable& target, std::string_view source, std::int32_t count,
                                std::int32_t start);

    // Data files.
    HANDLE* file_slot(std::int32_t number);
    void close_all_data_files();
    void pause_seconds(std::int32_t seconds);
    void suspend_until(std::int32_t hour, std::int32_t minute);
    void show_status(std::string_view text);

    ScriptHost& host_;
    RunControl& control_;
    std::optional<ScriptLexer> lexer_;
    ScriptFile script_file_;
    int token_ = TokEof;
    bool have_token_ = false;
    TokenValue token_value_;
    TokenValue taken_value_;
    int depth_ = 0;

    std::unordered_map<std::string, ScriptVariable> variables_;
    bool declaring_ = false;
    std::vector<std::pair<std::string, ScriptVariable>> pending_;
    std::vector<LabelRecord> labels_;
    // Each label's place in labels_, so that a jump or a definition is one look-up however
    // many labels the script has.
    std::unordered_map<std::string, std::size_t> label_index_;
    std::array<HANDLE, data_file_slots> data_files_{}; // null: the row is free
};

} // namespace cuevan
