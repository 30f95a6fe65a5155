// The statements that drive the terminal session: each becomes one execute command, whose
// acceptance and result code give the statement's value; and the statements that talk to the
// user or wait for the host through the program around the core.
#include "script_interpreter.h"

#include <algorithm>
#include <array>

#include "integer_text.h"

namespace cuevan {
namespace {

// One setting command: written as one or two words (three for NATIONAL TERMINAL TYPE); sent
// as "[NAME(STATE)]" without operand, "[NAME(KEYWORD)]" or "[NAME(SET, n)]".
struct SettingCommand {
    // Unused places at the end are 0, which the lookup reads as the end of the words.
    std::array<int, 3> words;
    std::string_view name;
    // The keywords the setting accepts, ended by a 0 unless all four places are filled, as for
    // EMULATE. A row with none still takes a number or no operand.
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

// How a statement's value is made of the terminal's reply.
enum class ReplyValue {
    none,    // the statement gives no value
    plain,   // 0 when accepted, else negative (refused_value)
    setting, // the result code when accepted, else negative (refused_value)
    opened,  // 0 when accepted, else -1
};

// A command the terminal did not carry out always gives a negative value, so that a script's
// test for failure holds: its code whole when the terminal gave a negative one, else minus it,
// and -1 for a code of 0 (a refusal that set none, or a transaction that failed before one).
std::int32_t refused_value(std::int32_t code) {
    // A code of -3 stays -3, 5 becomes -5 and 0 becomes -1.
    if (code < 0) return code;
    return code == 0 ? -1 : -code;
}

std::optional<std::int32_t> value_of(ReplyValue kind, TerminalReply reply) {
    switch (kind) {
    case ReplyValue::none:
        // The reply is dropped here, a refusal included, so a script cannot learn from the
        // statement that the command was refused.
        return std::nullopt;
    case ReplyValue::plain:
        return reply.accepted ? 0 : refused_value(reply.result_code);
    case ReplyValue::setting:
        // An accepted command hands its code on unchanged. A refusal goes through refused_value,
        // so its code comes out negative.
        return reply.accepted ? reply.result_code : refused_value(reply.result_code);
    case ReplyValue::opened:
        // The terminal's own code is not passed on: each refusal to open looks the same to the
        // script.
        return reply.accepted ? 0 : -1;
    }
    return std::nullopt;
}

// Commands written as fixed words. A row whose words begin another row's words stands first,
// so PROFILE OPEN DEFAULT is tried before PROFILE OPEN with a text.
struct FixedCommand {
    // As in the setting rows, a 0 marks an unused place.
    std::array<int, 3> words;
    std::string_view text;
    ReplyValue value;
};

// The text is sent exactly as it stands here. A new row needs its whole command, brackets
// included, and a ReplyValue that decides whether the statement may be used as a value.
constexpr std::array fixed_commands = {
    FixedCommand{{kw("CLS")}, "[CLS]", ReplyValue::none},
    FixedCommand{{kw("COPY")}, "[COPY]", ReplyValue::plain},
    FixedCommand{{kw("PASTE")}, "[PASTE]", ReplyValue::plain},
    FixedCommand{{kw("APPLY")}, "[APPLY]", ReplyValue::setting},
    FixedCommand{{kw("SELECT"), kw("ALL")}, "[SELECT_ALL]", ReplyValue::none},
    FixedCommand{{kw("PRINT"), kw("SCREEN")}, "[PRINT_SCREEN]", ReplyValue::none},
    FixedCommand{{kw("PRINT"), kw("BUFFER")}, "[PRINT_BUFFER]", ReplyValue::none},
    FixedCommand{{kw("PRINT"), kw("AREA")}, "[PRINT_AREA]", ReplyValue::plain},
    FixedCommand{{kw("CAPTURE"), kw("OFF")}, "[CAPTURE_OFF]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("BREAK")}, "[SEND(BREAK)]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("IP")}, "[SEND(IP)]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("FLUSH")}, "[SEND(FLUSH)]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("DELCHR")}, "[SEND(DELCHR)]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("DELLINE")}, "[SEND(DELLINE)]", ReplyValue::plain},
    FixedCommand{{kw("SEND"), kw("AYT")}, "[SEND(AYT)]", ReplyValue::plain},
    FixedCommand{{kw("FONT"), kw("ENLARGE")}, "[FONT_ENLARGE]", ReplyValue::setting},
    FixedCommand{{kw("FONT"), kw("REDUCE")}, "[FONT_REDUCE]", ReplyValue::setting},
    FixedCommand{{kw("TAB"), kw("CLEAR"), kw("ALL")}, "[TAB_CLEAR(ALL)]", ReplyValue::none},
    FixedCommand{
        {kw("PROFILE"), kw("OPEN"), kw("DEFAULT")}, "[PROFILE_OPEN(DEFAULT)]", ReplyValue::opened},
    FixedCommand{
        {kw("PROFILE"), kw("SAVE"), kw("DEFAULT")}, "[PROFILE_SAVE(DEFAULT)]", ReplyValue::plain},
};

// Commands with one text operand, sent as the prefix, the text and ")]".
struct TextCommand {
    // The second word is 0 for a command of one word, which then takes its text straight after the
    // keyword.
    std::array<int, 2> words;
    std::string_view prefix;
    ReplyValue value;
};

// Order matters: the lookup in terminal_command stops at the first row that has no second word.
// FONT SIZE must therefore stand before FONT, or SIZE would be read as the start of the font's
// text.
constexpr std::array text_commands = {
    TextCommand{{kw("SCRIPT"), kw("LOGON")}, "[SCRIPT_LOGON(", ReplyValue::setting},
    TextCommand{{kw("FONT"), kw("SIZE")}, "[FONT_SIZE(", ReplyValue::setting},
    TextCommand{{kw("CAPTURE"), kw("SCREEN")}, "[CAPTURE_SCREEN(", ReplyValue::plain},
    TextCommand{{kw("CAPTURE"), kw("BUFFER")}, "[CAPTURE_BUFFER(", ReplyValue::plain},
    TextCommand{{kw("PROFILE"), kw("OPEN")}, "[PROFILE_OPEN(", ReplyValue::opened},
    TextCommand{{kw("PROFILE"), kw("SAVE")}, "[PROFILE_SAVE(", ReplyValue::plain},
    TextCommand{{kw("FONT")}, "[FONT(", ReplyValue::setting},
    TextCommand{{kw("SESSION")}, "[SESSION(", ReplyValue::none},
    TextCommand{{kw("HOST")}, "[HOST(", ReplyValue::none},
};

bool matches_prefix(std::span<const int> words, int first) {
    return words[0] == first;
}

} // namespace

// The caller has already taken the command's words, so parsing starts at the text. The row must
// match both words, with 0 as the second for a one-word command. PROFILE OPEN "a.pro" sends
// "[PROFILE_OPEN(a.pro)]".
std::optional<std::int32_t> ScriptInterpreter::text_command(int first, int second,
                                                            bool need_value) {
    for (const TextCommand& row : text_commands) {
        if (row.words[0] != first || row.words[1] != second) continue;
        // Refused before the operand is parsed, so a statement without a value is not sent when
        // the script wants one.
        if (need_value && row.value == ReplyValue::none) syntax_error();
        StringOperand text = parse_string();
        expect(TokEol);
        return value_of(row.value,
                        host_.execute_terminal(std::string(row.prefix) + text.text + ")]"));
    }
    syntax_error();
}

// Fills script variables with items asked of the host program. No execute command is sent here;
// each item is requested by name, and the variables change only after the line has been parsed to
// its end.
std::optional<std::int32_t> ScriptInterpreter::request_command(int keyword) {
    if (keyword == kw("GETCURSOR")) {
        ScriptVariable& first = take_variable(TokIntVar);
        ScriptVariable& second = take_variable(TokIntVar);
        expect(TokEol);
        // The reply is column then row; the statement's variables are row then column.
        std::string reply = host_.request_item("CursorPos");
        // Without a reply both variables keep their old numbers, and the value is still 0.
        if (reply.empty()) return 0;
        std::size_t split = reply.find_first_of(" ,");
        // A reply of "12, 5" splits at the comma: 12 is the column and goes to the second
        // variable.
        second.number = decimal_value(reply.substr(0, split));
        std::size_t rest =
            split == std::string::npos ? split : reply.find_first_not_of(" ,", split);
        // Any run of blanks and commas has been skipped, so "12, 5" leaves "5" for the row. A
        // reply with one number only sets the row to 0.
        first.number = rest == std::string::npos ? 0 : decimal_value(reply.substr(rest));
        return 0;
    }
    if (keyword == kw("FONT")) { // FONT MATRIX name size
        // This is MATRIX, which terminal_command has seen with peek but not taken.
        take();
        ScriptVariable& name = take_variable(TokStrVar);
        ScriptVariable& size = take_variable(TokStrVar);
        expect(TokEol);
        name.text = host_.request_item("FontName");
        size.text = host_.request_item("FontSize");
        return 0;
    }
    // GET SESSION, PROFILE, HOST, SCRIPT LOGON or SCRIPT ATTACH digit, into a string.
    constexpr std::array<std::pair<int, std::string_view>, 3> simple_items = {
        {{kw("SESSION"), "SessionName"}, {kw("PROFILE"), "ProfileName"}, {kw("HOST"), "HostName"}}};
    int what = take();
    std::string item;
    // A word that is not in the table leaves the item empty, which is how the test further down
    // recognizes a syntax error.
    for (auto [word, name] : simple_items)
        if (word == what) item = name;
    std::int32_t digit = 0;
    if (what == kw("SCRIPT")) {
        int form = take();
        if (form == kw("LOGON")) {
            item = "ScriptLogonName";
        } else if (form == kw("ATTACH")) {
            // The digit stands before the target variable, so it is parsed here, but its range is
            // tested only once the whole line is known to be well formed.
            digit = parse_expression();
            item = "ScriptAttachName";
        } else {
            syntax_error();
        }
    }
    if (item.empty()) syntax_error();
    ScriptVariable& target = take_variable(TokStrVar);
    expect(TokEol);
    if (item == "ScriptAttachName") {
        // A digit out of range gives -1, asks the host nothing and leaves the target as it was.
        if (digit < 0 || digit > 9) return -1;
        // The digit becomes part of the item's name: 3 asks for "ScriptAttachName3".
        item += static_cast<char>('0' + digit);
    }
    target.text = host_.request_item(item);
    return 0;
}

// Sends a command whose result code is itself the statement's value when accepted; a refusal comes
// back negative. It follows the same rule as ReplyValue::setting, for callers that always give a
// value.
std::int32_t ScriptInterpreter::execute_setting(std::string_view command) {
    TerminalReply reply = host_.execute_terminal(command);
    return reply.accepted ? reply.result_code : refused_value(reply.result_code);
}

// The counterpart for commands where only success matters: an accepted command gives 0 whatever
// its code, as with ReplyValue::plain.
std::int32_t ScriptInterpreter::execute_plain(std::string_view command) {
    TerminalReply reply = host_.execute_terminal(command);
    return reply.accepted ? 0 : refused_value(reply.result_code);
}

// AUTOANSWER [OFF, ON VISIBLE, ON HIDDEN, int-expr, string]: a setting command whose ON takes
// a second word, and whose text operand sets the answerback message instead.
std::int32_t ScriptInterpreter::autoanswer_command() {
    std::string command;
    if (at_line_end()) {
        command = "[AUTOANSWER(STATE)]";
    } else if (peek() == TokStrConst || peek() == TokStrVar) {
        // Strings are recognized by their first token and must be tested before the last branch,
        // which reads whatever is left as a number.
        command = "[AUTOANSWER_MESSAGE(" + parse_string().text + ")]";
    } else if (peek() == kw("OFF")) {
        take();
        command = "[AUTOANSWER(OFF)]";
    } else if (peek() == kw("ON")) {
        take();
        // ON by itself is not enough. Only the second word is sent, so ON HIDDEN becomes
        // "[AUTOANSWER(HIDDEN)]".
        const int shown = take();
        if (shown != kw("VISIBLE") && shown != kw("HIDDEN")) syntax_error();
        command = "[AUTOANSWER(" + std::string(keyword_name(shown)) + ")]";
    } else {
        command = "[AUTOANSWER(SET, " + std::to_string(parse_expression()) + ")]";
    }
    // The command is complete by now but is sent only if nothing else stands on the line.
    expect(TokEol);
    return execute_setting(command);
}

// Parses the single optional operand of a setting whose words the caller has taken, then sends the
// command. The keywords are those of the table row, without the 0 that fills its unused places.
std::int32_t ScriptInterpreter::setting_command(std::string_view name,
                                                std::span<const int> keywords) {
    std::string command = "[" + std::string(name);
    if (at_line_end()) {
        command += "(STATE)]";
    } else if (int token = peek(); token >= TokFirstKeyword) {
        take();
        // With an empty list each keyword is refused, so DISPLAY LINES ON is a syntax error.
        if (std::find(keywords.begin(), keywords.end(), token) == keywords.end()) syntax_error();
        command += "(" + std::string(keyword_name(token)) + ")]";
    } else {
        command += "(SET, " + std::to_string(parse_expression()) + ")]";
    }
    expect(TokEol);
    return execute_setting(command);
}

// Takes a statement whose first keyword has been read and tries the tables and special forms in
// turn. The order is part of the grammar: a form that shares its first word with a more general
// one must come first. Words are looked at with peek until a form is certain, because the code has
// no step that gives a taken word back.
std::optional<std::int32_t> ScriptInterpreter::terminal_command(int keyword, bool need_value) {
    // SESSION is also a one-word text command, so SESSION OUT and SESSION IN must be picked out
    // before the tables are searched.
    if (is_session_command(keyword)) return session_command(keyword, need_value);
    if (keyword == kw("AUTOANSWER")) return autoanswer_command();
    // Setting commands: match the words that name the setting one at a time.
    for (std::size_t i = 0; i < setting_commands.size(); ++i) {
        const SettingCommand& row = setting_commands[i];
        if (!matches_prefix(row.words, keyword)) continue;
        // Counts the filled places: 1 for ECHO, 2 for TAB INTERVAL, 3 for NATIONAL TERMINAL TYPE.
        std::size_t words = 1;
        while (words < row.words.size() && row.words[words] != 0) ++words;
        if (words == 1) {
            // The span ends at the first 0. When all four places are filled, find gives the end of
            // the array and the span covers them all.
            std::span<const int> operands(row.operands.begin(),
                                          std::find(row.operands.begin(), row.operands.end(), 0));
            return setting_command(row.name, operands);
        }
        // Several rows share a first word: choose by the second.
        int second = peek();
        for (const SettingCommand& candidate : setting_commands) {
            if (candidate.words[0] != keyword || candidate.words[1] != second) continue;
            take();
            // Once the first two words match, the third is required; NATIONAL TERMINAL without
            // TYPE is a syntax error.
            if (candidate.words[2] != 0) expect(candidate.words[2]);
            std::span<const int> operands(
                candidate.operands.begin(),
                std::find(candidate.operands.begin(), candidate.operands.end(), 0));
            return setting_command(candidate.name, operands);
        }
        break; // a fixed command may share the first word (KEYBOARD has none, SELECT has)
    }
    // FONT MATRIX must be caught ahead of the text commands, where the one-word FONT row would try
    // to read MATRIX as its text.
    if (keyword == kw("GET") || keyword == kw("GETCURSOR") ||
        (keyword == kw("FONT") && peek() == kw("MATRIX")))
        return request_command(keyword);
    for (const FixedCommand& row : fixed_commands) {
        if (row.words[0] != keyword) continue;
        if (row.words[1] != 0 && peek() != row.words[1]) continue;
        // From here the row is settled, since the second word is gone: each path below ends in a
        // return or an error.
        if (row.words[1] != 0) take();
        // The same words with a text operand in place of the last keyword.
        if (row.words[2] != 0 && peek() != row.words[2])
            return text_command(row.words[0], row.words[1], need_value);
        if (row.words[2] != 0) take();
        if (need_value && row.value == ReplyValue::none) syntax_error();
        expect(TokEol);
        return value_of(row.value, host_.execute_terminal(row.text));
    }
    // Must stand before the text commands, whose one-word SESSION row would take STATUS for a
    // text. The answer comes from the host object, with no command sent to the terminal.
    if (keyword == kw("SESSION") && peek() == kw("STATUS")) {
        take();
        expect(TokEol);
        return host_.session_open() ? 1 : 0;
    }
    for (const TextCommand& row : text_commands) {
        if (row.words[0] != keyword) continue;
        // A row without a second word ends the search whatever follows. Rows with one are passed
        // over when the next word differs, which lets CAPTURE FINAL and SCRIPT ATTACH reach their
        // own branches below.
        if (row.words[1] == 0) return text_command(keyword, 0, need_value);
        if (peek() == row.words[1]) {
            take();
            return text_command(keyword, row.words[1], need_value);
        }
    }
    if (keyword == kw("TAB")) { // TAB SET column; TAB CLEAR column
        int which = take();
        if (which != kw("SET") && which != kw("CLEAR")) syntax_error();
        std::int32_t column = parse_expression();
        expect(TokEol);
        return execute_setting(std::string(which == kw("SET") ? "[TAB_SET(" : "[TAB_CLEAR(") +
                               std::to_string(column) + ")]");
    }
    // SCRIPT LOGON has been handled by the text commands, so ATTACH is the only word left to
    // accept. SCRIPT ATTACH 3 "a.scr" sends "[SCRIPT_ATTACH(3, a.scr)]".
    if (keyword == kw("SCRIPT")) { // SCRIPT ATTACH digit file
        expect(kw("ATTACH"));
        std::int32_t digit = parse_expression();
        StringOperand file = parse_string();
        expect(TokEol);
        return execute_setting("[SCRIPT_ATTACH(" + std::to_string(digit) + ", " + file.text + ")]");
    }
    if (keyword == kw("CAPTURE")) { // CAPTURE FINAL file mode count; CAPTURE CONTINUOUS file mode
        int form = take();
        if (form != kw("FINAL") && form != kw("CONTINUOUS")) syntax_error();
        StringOperand file = parse_string();
        int mode = take();
        if (mode != kw("ALL") && mode != kw("PC") && mode != kw("HOST")) syntax_error();
        std::string command = form == kw("FINAL") ? "[CAPTURE_FINAL(" : "[CAPTURE_CONTINUOUS(";
        command += file.text + ", " + std::string(keyword_name(mode));
        // Only FINAL has a count, and it follows the mode: CAPTURE FINAL "log.txt" ALL 100 sends
        // "[CAPTURE_FINAL(log.txt, ALL, 100)]".
        if (form == kw("FINAL")) command += ", " + std::to_string(parse_expression());
        expect(TokEol);
        return execute_plain(command + ")]");
    }
    if (keyword == kw("OPEN")) { // OPEN SESSION host [name]; OPEN SESSION PROFILE file
        expect(kw("SESSION"));
        std::string command;
        if (peek() == kw("PROFILE")) {
            take();
            command = "[OPEN_SESSION_PROFILE(" + parse_string().text + ")]";
        } else {
            std::string host_name = parse_string().text;
            // The name may be left out, but its place in the command is kept and filled with the
            // word NULL.
            std::string name = at_line_end() ? std::string("NULL") : parse_string().text;
            command = "[OPEN_SESSION(" + host_name + "," + name + ")]";
        }
        expect(TokEol);
        // A session that is already open gives -1 and nothing is sent. The test comes after
        // parsing, so a malformed line is still a syntax error.
        if (host_.session_open()) return -1;
        return value_of(ReplyValue::opened, host_.execute_terminal(command));
    }
    if (keyword == kw("STEP")) { // STEP ON; STEP OFF
        if (need_value) syntax_error();
        int state = take();
        if (state != kw("ON") && state != kw("OFF")) syntax_error();
        expect(TokEol);
        // This changes the interpreter's own control state and sends nothing to the terminal.
        control_.step_mode = state == kw("ON");
        // Turning step mode on also ends a pause; STEP OFF leaves the paused flag as it is.
        if (control_.step_mode) control_.paused = false;
        return std::nullopt;
    }
    if (keyword == kw("CLOSE")) { // CLOSE SESSION [EXIT, NOEXIT]
        expect(kw("SESSION"));
        std::string command = "[CLOSE_SESSION]";
        if (peek() == kw("EXIT") || peek() == kw("NOEXIT"))
            command = "[CLOSE_SESSION(" + std::string(keyword_name(take())) + ")]";
        expect(TokEol);
        // The reply is not looked at, so the value is 0 even when the terminal refuses to close.
        host_.execute_terminal(command);
        return 0;
    }
    if (keyword == kw("SELECT")) { // SELECT [BLOCK] r1 c1 r2 c2
        // SELECT ALL has been handled as a fixed command. Without BLOCK the command carries WP in
        // its place: SELECT 1 1 2 80 sends "[SELECT(WP, 1, 1, 2, 80)]".
        bool block = peek() == kw("BLOCK");
        if (block) take();
        std::string command = block ? "[SELECT(BLOCK" : "[SELECT(WP";
        for (int i = 0; i < 4; ++i) command += ", " + std::to_string(parse_expression());
        expect(TokEol);
        return execute_plain(command + ")]");
    }
    if (keyword == kw("MOVE")) { // MOVE row column
        // The two numbers are parsed in separate statements, which fixes their order: MOVE 5 10
        // sends "[CURSOR_MOVE(5, 10)]".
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
        // A text of 256 characters is still accepted; a longer one gives -3 at once, without
        // waiting.
        if (text.text.size() > 256) return -3;
        return host_.wait_for_text(text.text, seconds);
    }
    syntax_error();
}

// Asks the user for input through the host program. With OK_CANCEL the answer is stored in the
// target variable; with YES_NO the variable is only read, and its content goes along as the
// current value. The statement's value is the one the host gives for the dialog, except for the
// early -1 below.
std::int32_t ScriptInterpreter::input_command() {
    int token = take();
    if (token != TokStrVar && token != TokIntVar) syntax_error();
    ScriptVariable& target = reference(token, taken_value_.text);
    InputRequest request;
    request.title = parse_string().text;
    request.prompt = parse_string().text;
    int buttons = take();
    if (buttons != kw("YES_NO") && buttons != kw("OK_CANCEL")) syntax_error();
    request.yes_no = buttons == kw("YES_NO");
    // CONCEAL and a default text exclude each other: after CONCEAL the line must end.
    if (peek() == kw("CONCEAL")) {
        take();
        request.conceal = true;
    } else if (!at_line_end()) {
        request.default_text = parse_string().text;
    }
    expect(TokEol);
    const bool is_integer = target.type == VariableType::integer;
    if (request.yes_no) {
        // An empty string variable offers no current value to ask about, so the statement gives -1
        // and no question is put. An integer always has one.
        if (!is_integer && target.text.empty()) return -1;
        request.current_value = is_integer ? std::to_string(target.number) : target.text;
        return host_.ask_input(request).value;
    }
    InputAnswer answer = host_.ask_input(request);
    if (is_integer) {
        ParsedInteger number = parse_integer(answer.entered, 10);
        // An integer target needs a number in decimal. An empty entry or one that does not parse
        // stores -32767, so that the script can tell it from an entered 0.
        target.number = number.error || answer.entered.empty() ? -32767 : number.value;
    } else {
        // At most 255 characters are kept; the rest of a longer entry is dropped.
        target.text = answer.entered.substr(0, 255);
    }
    return answer.value;
}

// Handles message boxes, program starts and the window statements. MESSAGE, EXEC and MOVE give a
// value and therefore stand before the need_value test; what follows it gives none.
std::optional<std::int32_t> ScriptInterpreter::window_command(int keyword, bool need_value) {
    if (keyword == kw("MESSAGE")) {
        // Pairs each button keyword with the style number that goes to show_message unchanged, so
        // the numbers must keep the meaning that the host gives them.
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
        // A text operand marked no_block gives -1 and shows no box. The line has been parsed in
        // full by then, so syntax errors come first.
        if (text.no_block) return -1;
        return host_.show_message(caption.text, text.text, style->second);
    }
    if (keyword == kw("EXEC")) {
        // MINIMIZE is optional and comes before the command text.
        bool minimized = peek() == kw("MINIMIZE");
        if (minimized) take();
        StringOperand command = parse_string();
        expect(TokEol);
        return host_.run_program(command.text, minimized);
    }
    // The order of the rows is significant, since action_of searches only a leading part of them.
    // The first five are allowed before a window name, the first seven after TRACE, and all eight
    // after STATUS.
    constexpr std::array<std::pair<int, WindowAction>, 8> actions = {{
        {kw("MINIMIZE"), WindowAction::minimize},
        {kw("MAXIMIZE"), WindowAction::maximize},
        {kw("RESTORE"), WindowAction::restore},
        {kw("HIDE"), WindowAction::hide},
        {kw("UNHIDE"), WindowAction::unhide},
        {kw("ON"), WindowAction::open},
        {kw("OFF"), WindowAction::close},
        {kw("CLEAR"), WindowAction::clear},
    }};
    auto action_of = [&](int word, std::size_t allowed) {
        auto end = actions.begin() + std::ptrdiff_t(allowed);
        auto found =
            std::find_if(actions.begin(), end, [word](auto row) { return row.first == word; });
        // A word that exists in the table but beyond the allowed part counts as not found, which
        // makes TRACE CLEAR a syntax error.
        if (found == end) syntax_error();
        return found->second;
    };
    // Takes the window's word from the line: QV selects the terminal window, CUEVANE the frame
    // around it.
    auto take_window = [&] {
        int word = take();
        if (word != kw("QV") && word != kw("CUEVANE")) syntax_error();
        return word == kw("QV") ? ScriptWindow::terminal : ScriptWindow::frame;
    };
    if (keyword == kw("MOVE")) { // MOVE QV or CUEVANE x y width height
        ScriptWindow window = take_window();
        WindowRect rect;
        // Four separate statements keep the expressions in the order written: left, top, width,
        // height.
        rect.left = parse_expression();
        rect.top = parse_expression();
        rect.width = parse_expression();
        rect.height = parse_expression();
        expect(TokEol);
        return host_.move_window(window, rect);
    }
    if (need_value) syntax_error(); // the rest give no value
    if (keyword == kw("GET")) {     // GET QV or CUEVANE SIZE left top width height
        ScriptWindow window = take_window();
        expect(kw("SIZE"));
        // The four variables are collected first and written only after the line has ended
        // properly and the host has been asked, so a syntax error changes none of them.
        std::array<ScriptVariable*, 4> targets{};
        for (auto& target : targets) target = &take_variable(TokIntVar);
        expect(TokEol);
        WindowRect rect = host_.window_rect(window);
        targets[0]->number = rect.left;
        targets[1]->number = rect.top;
        targets[2]->number = rect.width;
        targets[3]->number = rect.height;
        return std::nullopt;
    }
    // STATUS WRITE is excluded here and falls through to the end, because it takes a text and not
    // a window action.
    if (keyword == kw("TRACE") || (keyword == kw("STATUS") && peek() != kw("WRITE"))) {
        ScriptWindow window = keyword == kw("TRACE") ? ScriptWindow::trace : ScriptWindow::status;
        // TRACE has no CLEAR; both have the first three and ON and OFF.
        WindowAction action = action_of(take(), keyword == kw("TRACE") ? 7 : 8);
        // HIDE and UNHIDE lie inside the part of the table that action_of searches, so they have
        // to be refused separately.
        if (action == WindowAction::hide || action == WindowAction::unhide) syntax_error();
        expect(TokEol);
        host_.window_action(window, action);
        return std::nullopt;
    }
    if (keyword != kw("STATUS")) { // MINIMIZE QV and its kin
        // Here the statement's own keyword is the action and the window follows it, the reverse of
        // TRACE and STATUS.
        WindowAction action = action_of(keyword, 5);
        ScriptWindow window = take_window();
        expect(TokEol);
        host_.window_action(window, action);
        return std::nullopt;
    }
    // STATUS WRITE [string, int-expr]
    expect(kw("WRITE"));
    std::string line;
    // A string constant or variable is written as text; anything else must be a number expression,
    // written in decimal.
    if (peek() == TokStrConst || peek() == TokStrVar)
        line = parse_string().text;
    else
        line = std::to_string(parse_expression());
    expect(TokEol);
    // The line end is added here, so WRITE 12 appends "12" followed by a carriage return and a
    // line feed.
    host_.append_status(line + "\r\n");
    return std::nullopt;
}

} // namespace cuevan
