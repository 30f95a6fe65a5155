// Argument tokens, numbers and the bad-argument message box of the execute commands.
#include "dde_arguments.h"

#include "app_state.h"

#include <algorithm>
#include <climits>
#include <strings.h>

namespace trmvue32 {

// Only one ending separator is consumed; further ones are skipped by the next call, so "a,,b"
// split at commas gives "a" and "b" with no empty token between. Tokens are views into the command
// text, which must outlive them.
std::optional<std::string_view> ArgCursor::next(std::string_view separators) {
    const std::size_t start = rest_.find_first_not_of(separators);
    if (start == std::string_view::npos) {
        rest_ = {};
        return std::nullopt;
    }
    const std::size_t end = rest_.find_first_of(separators, start);
    const std::string_view token =
        rest_.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    return token;
}

std::int32_t ArgCursor::next_number(std::string_view separators) {
    const auto token = next(separators);
    return token ? read_number(*token) : 0;
}

std::int32_t read_number(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // Saturated, so that a long run of digits cannot overflow.
    long long value = 0;
    // The cap is one above INT_MAX so that -2147483648 can still be reached; the clamp below
    // brings the positive side down to 2147483647.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (token[i] - '0'), 1LL + INT_MAX);
    if (negative) value = -value;
    return std::int32_t(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool same_word(std::string_view a, std::string_view b) {
    // The lengths are compared first because the views need not end in a NUL and a mere prefix
    // must not match.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int bad_argument(UINT message, const char* caption) {
    const std::string text = ResString(message);
    MessageBoxA(nullptr, text.c_str(), caption != nullptr ? caption : app().dde_caption.c_str(),
                MB_OK);
    // Always kFailed, so a handler can return this call directly.
    return kFailed;
}

} // namespace trmvue32
