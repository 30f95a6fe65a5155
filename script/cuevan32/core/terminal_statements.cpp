// The statements that drive the terminal session: each becomes one execute command, whose
// acceptance and result code give the statement's value; and the statements that talk to the
// user or wait for the host through the program around the core.
#include "script_interpreter.h"

#include <algorithm>
#include <array>

namespace cuevan {
namespace {

// One setting command: written as one or two words (three for NATIONAL TERMINAL TYPE); sent
// as "[NAME(STATE)]" without operand, "[NAME(KEYWORD)]" or "[NAME(SET, n)]".
struct SettingCommand {
    std::array<int, 3> words;
    std::string_view name;
    std::array<int, 4> operands;
};

constexpr std::array setting_commands = {
    SettingCommand{{kw("TELNET"), kw("MODE")},
                   "TELNET_MODE",
                   {kw("LINEMODE"), kw("CHARLOCAL"), kw("CHARREMOTE")}},
    SettingCommand{
        {kw("TELNET"), kw("SENDEOL")}, "TELNET_SENDEOL", {kw("CR"), kw("LF"), kw("NONE")}},
    SettingCommand{
        {kw("TELNET"), kw("RECVEOL")}, "TELNET_RECVEOL", {kw("CR"), kw("LF"), kw("BOTH")}},
    SettingCommand{{kw("TELNET"), kw("CHARSIZE")}, "TELNET_CHARSIZE", {}},
    SettingCommand{{kw("CURSOR")}, "CURSOR", {kw("ON"), kw("OFF")}},
    SettingCommand{{kw("DISPLAY"), kw("LINES")}, "DISPLAY_LINES", {}},
    SettingCommand{{kw("DISPLAY"), kw("COLUMNS")}, "DISPLAY_COLUMNS", {}},
    SettingCommand{{kw("DISPLAY"), kw("AUTOWRAP")}, "DISPLAY_AUTOWRAP", {kw("ON"), kw("OFF")}},
    SettingCommand{{kw("DISPLAY"), kw("CURSOR")}, "DISPLAY_CURSOR", {kw("BLOCK"), kw("UNDERLINE")}},
    SettingCommand{{kw("NATIONAL"), kw("TERMINAL"), kw("TYPE")}, "CHARSET", {}},
    SettingCommand{
        {kw("KEYBOARD"), kw("CURSOR")}, "KEYBOARD_CURSOR", {kw("APPLICATION"), kw("NORMAL")}},
    SettingCommand{
        {kw("KEYBOARD"), kw("KEYPAD")}, "KEYBOARD_KEYPAD", {kw("APPLICATION"), kw("NUMERIC")}},
    SettingCommand{
        {kw("KEYBOARD"), kw("ENTERKEY")}, "KEYBOARD_ENTERKEY", {kw("CR"), kw("LF"), kw("BOTH")}},
    SettingCommand{{kw("KEYBOARD"), kw("UDK")}, "KEYBOARD_UDK", {kw("LOCK"), kw("UNLOCK")}},
    SettingCommand{{kw("KEYBOARD"), kw("MARGIN")}, "KEYBOARD_MARGIN", {kw("ON"), kw("OFF")}},
    SettingCommand{{kw("KEYBOARD"), kw("BREAK")}, "KEYBOARD_BREAK", {kw("ON"), kw("OFF")}},
    SettingCommand{{kw("TAB"), kw("INTERVAL")}, "TAB_INTERVAL", {}},
    SettingCommand{
        {kw("EMULATE")}, "EMULATE", {kw("VT220_7BIT"), kw("VT220_8BIT"), kw("VT100"), kw("VT52")}},
    SettingCommand{{kw("ECHO")}, "ECHO", {kw("ON"), kw("OFF")}},
    SettingCommand{{kw("BELL")}, "BELL", {kw("ON"), kw("OFF")}},
};

// Commands written as fixed words; `gives_value` false for the ones that give none.
struct FixedCommand {
    std::array<int, 2> words;
    std::string_view text;
    bool gives_value;
};

constexpr std::array fixed_commands = {
    FixedCommand{{kw("CLS")}, "[CLS]", false},
    FixedCommand{{kw("COPY")}, "[COPY]", true},
    FixedCommand{{kw("PASTE")}, "[PASTE]", true},
    FixedCommand{{kw("SELECT"), kw("ALL")}, "[SELECT_ALL]", false},
    FixedCommand{{kw("PRINT"), kw("SCREEN")}, "[PRINT_SCREEN]", false},
    FixedCommand{{kw("PRINT"), kw("BUFFER")}, "[PRINT_BUFFER]", false},
    FixedCommand{{kw("PRINT"), kw("AREA")}, "[PRINT_AREA]", true},
    FixedCommand{{kw("CAPTURE"), kw("OFF")}, "[CAPTURE_OFF]", true},
    FixedCommand{{kw("SEND"), kw("BREAK")}, "[SEND(BREAK)]", true},
    FixedCommand{{kw("SEND"), kw("IP")}, "[SEND(IP)]", true},
    FixedCommand{{kw("SEND"), kw("FLUSH")}, "[SEND(FLUSH)]", true},
    FixedCommand{{kw("SEND"), kw("DELCHR")}, "[SEND(DELCHR)]", true},
    FixedCommand{{kw("SEND"), kw("DELLINE")}, "[SEND(DELLINE)]", true},
    FixedCommand{{kw("SEND"), kw("AYT")}, "[SEND(AYT)]", true},
};

bool matches_prefix(std::span<const int> words, int first) {
    return words[0] == first;
}

} // namespace

std::int32_t ScriptInterpreter::execute_setting(std::string_view command) {
    TerminalReply reply = host_.execute_terminal(command);
    return reply.accepted ? reply.result_code : -reply.result_code;
}

std::int32_t ScriptInterpreter::execute_plain(std::string_view command) {
    TerminalReply reply = host_.execute_terminal(command);
    return reply.accepted ? 0 : -reply.result_code;
}

std::int32_t ScriptInterpreter::setting_command(std::string_view name,
                                                std::span<const int> keywords) {
    std::string command = "[" + std::string(name);
    if (at_line_end()) {
        command += "(STATE)]";
    } else if (int token = peek(); token >= TokFirstKeyword) {
        take();
        if (std::find(keywords.begin(), keywords.end(), token) == keywords.end()) syntax_error();
        command += "(" + std::string(keyword_name(token)) + ")]";
    } else {
        command += "(SET, " + std::to_string(parse_expression()) + ")]";
    }
    expect(TokEol);
    return execute_setting(command);
}

std::optional<std::int32_t> ScriptInterpreter::terminal_command(int keyword, bool need_value) {
    // Setting commands: match the words that name the setting one at a time.
    for (std::size_t i = 0; i < setting_commands.size(); ++i) {
        const SettingCommand& row = setting_commands[i];
        if (!matches_prefix(row.words, keyword)) continue;
        std::size_t words = 1;
        while (words < row.words.size() && row.words[words] != 0) ++words;
        if (words == 1) {
            std::span<const int> operands(row.operands.begin(),
                                          std::find(row.operands.begin(), row.operands.end(), 0));
            return setting_command(row.name, operands);
        }
        // Several rows share a first word: choose by the second.
        int second = peek();
        for (const SettingCommand& candidate : setting_commands) {
            if (candidate.words[0] != keyword || candidate.words[1] != second) continue;
            take();
            if (candidate.words[2] != 0) expect(candidate.words[2]);
            std::span<const int> operands(
                candidate.operands.begin(),
                std::find(candidate.operands.begin(), candidate.operands.end(), 0));
            return setting_command(candidate.name, operands);
        }
        break; // a fixed command may share the first word (KEYBOARD has none, SELECT has)
    }
    for (const FixedCommand& row : fixed_commands) {
        if (row.words[0] != keyword) continue;
        if (row.words[1] != 0 && peek() != row.words[1]) continue;
        if (row.words[1] != 0) take();
        if (need_value && !row.gives_value) syntax_error();
        expect(TokEol);
        std::int32_t value = execute_plain(row.text);
        return row.gives_value ? std::optional(value) : std::nullopt;
    }
    if (keyword == kw("APPLY")) {
        expect(TokEol);
        return execute_setting("[APPLY]");
    }
    if (keyword == kw("SESSION") || keyword == kw("HOST")) {
        if (need_value) syntax_error();
        StringOperand name = parse_string();
        expect(TokEol);
        execute_plain((keyword == kw("SESSION") ? "[SESSION(" : "[HOST(") + name.text + ")]");
        return std::nullopt;
    }
    if (keyword == kw("CLOSE")) { // CLOSE SESSION [EXIT, NOEXIT]
        expect(kw("SESSION"));
        std::string command = "[CLOSE_SESSION]";
        if (peek() == kw("EXIT") || peek() == kw("NOEXIT"))
            command = "[CLOSE_SESSION(" + std::string(keyword_name(take())) + ")]";
        expect(TokEol);
        host_.execute_terminal(command);
        return 0;
    }
    if (keyword == kw("SELECT")) { // SELECT [BLOCK] r1 c1 r2 c2
        bool block = peek() == kw("BLOCK");
        if (block) take();
        std::string command = block ? "[SELECT(BLOCK" : "[SELECT(WP";
        for (int i = 0; i < 4; ++i) command += ", " + std::to_string(parse_expression());
        expect(TokEol);
        return execute_plain(command + ")]");
    }
    if (keyword == kw("MOVE")) { // MOVE row column
        std::int32_t row = parse_expression();
        std::int32_t column = parse_expression();
        expect(TokEol);
        return execute_setting("[CURSOR_MOVE(" + std::to_string(row) + ", " +
                               std::to_string(column) + ")]");
    }
    if (keyword == kw("WAITFOR")) {
        StringOperand text = parse_string();
        std::int32_t seconds = parse_expression();
        expect(TokEol);
        if (text.text.size() > 256) return -3;
        return host_.wait_for_text(text.text, seconds);
    }
    syntax_error();
}

std::optional<std::int32_t> ScriptInterpreter::window_command(int keyword, bool need_value) {
    if (keyword == kw("MESSAGE")) {
        constexpr std::array<std::pair<int, int>, 6> styles = {{{kw("OK"), 0},
                                                                {kw("OK_CANCEL"), 1},
                                                                {kw("ABORT_RETRY_IGNORE"), 2},
                                                                {kw("YES_NO_CANCEL"), 3},
                                                                {kw("YES_NO"), 4},
                                                                {kw("RETRY_CANCEL"), 5}}};
        StringOperand caption = parse_string();
        StringOperand text = parse_string();
        int buttons = take();
        auto style = std::find_if(styles.begin(), styles.end(),
                                  [buttons](auto row) { return row.first == buttons; });
        if (style == styles.end()) syntax_error();
        expect(TokEol);
        if (text.no_block) return -1;
        return host_.show_message(caption.text, text.text, style->second);
    }
    // STATUS WRITE [string, int-expr]
    if (need_value) syntax_error();
    expect(kw("WRITE"));
    std::string line;
    if (peek() == TokStrConst || peek() == TokStrVar)
        line = parse_string().text;
    else
        line = std::to_string(parse_expression());
    expect(TokEol);
    host_.append_status(line + "\r\n");
    return std::nullopt;
}

} // namespace cuevan
