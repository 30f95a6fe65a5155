// The reading of an execute command's arguments: each argument is the next token taken with
// its own separator set, numbers are read as the C library's atoi reads them, and the message
// boxes of bad arguments.
#pragma once

#include "win/user.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace trmvue32 {

// The separator sets of the arguments.
namespace separators {
inline constexpr std::string_view kCommand = " [(,)]";
inline constexpr std::string_view A = " ,)]";
inline constexpr std::string_view B = ")]";
inline constexpr std::string_view C = " )]";
inline constexpr std::string_view D = " ,";
inline constexpr std::string_view E = ",)]";
inline constexpr std::string_view G = " )";
inline constexpr std::string_view X = "xX";
} // namespace separators

// A cursor over the command text: never reads past its end.
class ArgCursor {
  public:
    explicit ArgCursor(std::string_view text) : rest_(text) {}
    // Leading separators are skipped; the separator ending the token is consumed. Nothing when
    // only separators remain.
    std::optional<std::string_view> next(std::string_view separators);
    // A number where no token is left counts as 0.
    std::int32_t next_number(std::string_view separators);

  private:
    std::string_view rest_;
};

// Leading white space, an optional sign, digits; no digits give 0.
std::int32_t read_number(std::string_view token);
bool same_word(std::string_view a, std::string_view b);

// Shows the command's message (caption "Telnet Termora - DDE" unless given) and answers 1.
int bad_argument(UINT message, const char* caption = nullptr);

// A handler's answers.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;

} // namespace trmvue32
