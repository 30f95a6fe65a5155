// Cutting pasted text into pieces for the host.
#include "paste_lines.h"

namespace trmvue32 {

// Collects translated bytes in one buffer and hands it to send at each LF, at the size limit and
// at the end, stopping when a send fails.
void PasteInPieces(std::string_view text, const PasteTranslate& translate, const PasteSend& send) {
    std::string piece;
    piece.reserve(kPastePieceLimit);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            // A second LF, or one right after a full piece, finds the buffer empty and sends
            // nothing.
            if (!piece.empty() && !send(piece)) return;
            piece.clear();
            continue;
        }
        const int added = translate ? translate(byte) : byte;
        if (added < 0) continue;
        piece += static_cast<char>(added);
        if (piece.size() == kPastePieceLimit) {
            if (!send(piece)) return;
            piece.clear();
        }
    }
    if (!piece.empty()) send(piece);
}

} // namespace trmvue32
