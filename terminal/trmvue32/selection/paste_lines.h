// The clipboard text cut into the pieces that paste sends to the host: a piece ends after an LF
// (which is dropped; a CR before it stays) or when 132 bytes are collected.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace trmvue32 {

inline constexpr std::size_t kPastePieceLimit = 132;

// A byte on its way into a piece: the byte to add, or a negative value to drop it.
using PasteTranslate = std::function<int(unsigned char)>;
// Sends one piece; returns false when the walk is to stop (the session closed).
using PasteSend = std::function<bool(std::string_view piece)>;

// Walks the text; each piece is sent as it fills, then the rest.
void PasteInPieces(std::string_view text, const PasteTranslate& translate, const PasteSend& send);

} // namespace trmvue32
