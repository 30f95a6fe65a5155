// The caret notation in which an answerback message is shown and typed: ^M for CR, ^^ for "^".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trmvue32 {

std::string CaretEncode(std::span<const std::uint8_t> raw);
// At most max_bytes bytes are produced; the rest of the text is dropped.
std::string CaretDecode(std::string_view text, std::size_t max_bytes);

} // namespace trmvue32
