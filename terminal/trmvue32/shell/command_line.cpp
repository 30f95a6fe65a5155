// Splitting the command line into the profile argument and the option values.
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace trmvue32 {
namespace {

// Cuts the line at blanks into views of the caller's text, then walks the tokens once, matching
// option names and copying the profile and the values into the result. Nothing is reported as an
// error, and a repeated option replaces the earlier value. A copy keeps one character less than
// its field size, so a 120-character profile name is cut to 99.
constexpr std::size_t kProfileField = 100;
constexpr std::size_t kValueField = 256;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

bool is_option(std::string_view token, std::string_view name) {
    // The length is compared first, so token[0] is read only when there is one: "/HOST" has 5
    // characters, 4 + 1, and passes for "host".
    if (token.size() != name.size() + 1 || (token[0] != '/' && token[0] != '-')) return false;
    return std::equal(name.begin(), name.end(), token.begin() + 1, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

std::string cut(std::string_view text, std::size_t field) {
    return std::string(text.substr(0, std::min(text.size(), field - 1)));
}

} // namespace

CommandLineArgs ParseCommandLine(std::string_view command_line) {
    CommandLineArgs args;
    const std::vector<std::string_view> tokens = tokens_of(command_line);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string* value = nullptr;
        if (is_option(tokens[i], "host"))
            value = &args.host;
        else if (is_option(tokens[i], "termtype"))
            value = &args.term_type;
        else if (is_option(tokens[i], "port"))
            value = &args.port;
        // The last token that is neither an option nor an option's value is kept as the profile.
        if (value == nullptr) {
            args.profile = cut(tokens[i], kProfileField);
            continue;
        }
        // An option without its value ends the line.
        if (i + 1 >= tokens.size()) break;
        *value = cut(tokens[++i], kValueField);
    }
    return args;
}

} // namespace trmvue32
