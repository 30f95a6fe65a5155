// Joining and splitting Win32 command lines.
#include "command_line.h"

namespace kvt {
namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Where the program name ends, and (through name) what it is.
size_t program_end(std::string_view line, std::string* name) {
    size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        size_t close = line.find('"', 1);
        // An unclosed quote makes the rest of the line the name. A line of one lone quote gives
        // stop = 1, so the substr below takes zero characters.
        size_t stop = close == std::string_view::npos ? line.size() : close;
        if (name) name->assign(line.substr(1, stop - 1));
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !blank(line[i])) ++i;
    if (name) name->assign(line.substr(0, i));
    return i;
}

} // namespace

std::string join_command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t n = 0; n < arguments.size(); ++n) {
        const std::string& arg = arguments[n];
        if (n > 0) line += ' ';
        // An empty argument needs quotes or it would vanish between the blanks. Backslashes alone
        // need none, since split_command_line halves them only before a quote.
        bool needs_quotes = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
        if (!needs_quotes) {
            line += arg;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Doubles the pending backslashes and adds one to escape the quote: a\"b is written as
            // a\\\"b, and splitting turns the three back into one backslash and a literal quote.
            if (c == '"') backslashes = backslashes * 2 + 1;
            line.append(backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Trailing backslashes end up before the closing quote, so they are doubled; otherwise an
        // odd count would make that quote literal.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> arguments;
    std::string program;
    size_t i = program_end(line, &program);
    // Pushed even when empty, so the result has at least one element, also for an empty line.
    arguments.push_back(program);
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            if (line[i] == '\\') {
                size_t count = 0;
                while (i < line.size() && line[i] == '\\') ++count, ++i;
                if (i < line.size() && line[i] == '"') {
                    arg.append(count / 2, '\\');
                    // After an even count the quote is left unread, and the next pass treats it as
                    // a delimiter.
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"'; // "" inside quotes stands for one quote
                    i += 2;
                    continue;
                }
                // A quote switches the mode without ending the argument: a"b c"d gives ab cd.
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        // An empty arg is kept, so "" yields an empty argument.
        arguments.push_back(std::move(arg));
    }
    return arguments;
}

std::string command_program(std::string_view line) {
    std::string name;
    program_end(line, &name);
    return name;
}

size_t command_tail_offset(std::string_view line) {
    size_t i = program_end(line, nullptr);
    while (i < line.size() && blank(line[i])) ++i;
    // Equals line.size() when nothing follows the name.
    return i;
}

} // namespace kvt
