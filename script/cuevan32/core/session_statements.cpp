// The statements over the host stream and the keyboard: GETC, GETS and READ SESSION taking what
// the terminal advised, WRITE, PUTS and PUTC SESSION poking keys, PASSTHRU, and the choice of
// the advised stream (SESSION OUT IS) and the poked item (SESSION IN IS).
#include "script_interpreter.h"

#include <algorithm>
#include <cstring>

namespace cuevan {

bool ScriptInterpreter::is_session_command(int keyword) {
    if (keyword == kw("PASSTHRU")) return true;
    if (keyword == kw("SESSION")) return peek() == kw("OUT") || peek() == kw("IN");
    const bool stream_word = keyword == kw("READ") || keyword == kw("WRITE") ||
                             keyword == kw("GETS") || keyword == kw("GETC") ||
                             keyword == kw("PUTS") || keyword == kw("PUTC");
    return stream_word && peek() == kw("SESSION");
}

std::optional<std::int32_t> ScriptInterpreter::session_command(int keyword, bool need_value) {
    if (keyword == kw("PASSTHRU")) { // PASSTHRU [ON, OFF]
        if (need_value) syntax_error();
        const int state = take();
        if (state != kw("ON") && state != kw("OFF")) syntax_error();
        expect(TokEol);
        host_.set_passthru(state == kw("ON"));
        return std::nullopt;
    }
    if (keyword == kw("SESSION")) { // SESSION OUT IS [PC, HOST]; SESSION IN IS [PC, HOST]
        if (need_value) syntax_error();
        const bool out = take() == kw("OUT");
        expect(kw("IS"));
        const int side = take();
        if (side != kw("PC") && side != kw("HOST")) syntax_error();
        expect(TokEol);
        if (out)
            host_.set_session_out(side == kw("HOST"));
        else
            host_.set_session_in(side == kw("HOST"));
        return std::nullopt;
    }
    expect(kw("SESSION"));
    if (keyword == kw("GETC")) { // GETC SESSION element
        const int token = take();
        if (token != TokStrVar && token != TokByteVar) syntax_error();
        Element element = parse_element_after(reference(token, taken_value_.text));
        expect(TokEol);
        char c = 0;
        if (host_.get_session_char(c) != 0) return 0;
        ScriptVariable& v = *element.variable;
        const std::size_t size = v.type == VariableType::string ? v.text.size() : v.bytes.size();
        // An index outside the variable stores nothing; the character is taken all the same.
        if (element.index < 0 || std::size_t(element.index) >= size) return 0;
        if (v.type == VariableType::string)
            v.text[std::size_t(element.index)] = c;
        else
            v.bytes[std::size_t(element.index)] = std::uint8_t(c);
        return 0;
    }
    if (keyword == kw("GETS")) { // GETS SESSION strvar count
        ScriptVariable& target = take_variable(TokStrVar);
        const std::int32_t count = parse_expression();
        expect(TokEol);
        std::string line = target.text;
        const int value = host_.get_session_line(line, count);
        store_text(target, line);
        return value;
    }
    if (keyword == kw("READ")) { // READ SESSION bytearray count
        ScriptVariable& array = take_variable(TokByteVar);
        const std::int32_t count = parse_expression();
        expect(TokEol);
        return host_.read_session(array.bytes, count);
    }
    if (keyword == kw("WRITE") && peek() == TokByteVar) { // WRITE SESSION bytearray count
        ScriptVariable& array = take_variable(TokByteVar);
        const std::int32_t count = parse_expression();
        expect(TokEol);
        const std::size_t n = std::min(std::size_t(std::max(count, 0)), array.bytes.size());
        // The bytes go as a text: a zero byte ends it.
        const auto* bytes = reinterpret_cast<const char*>(array.bytes.data());
        return host_.poke_session({bytes, ::strnlen(bytes, n)});
    }
    std::string text;
    if (keyword == kw("PUTC")) // PUTC SESSION char
        text.assign(1, static_cast<char>(parse_char() & 0xFF));
    else // WRITE SESSION string; PUTS SESSION string
        text = parse_string().text;
    expect(TokEol);
    return host_.poke_session(text);
}

} // namespace cuevan
