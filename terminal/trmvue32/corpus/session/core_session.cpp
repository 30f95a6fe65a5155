// The bare core session and the text form of its screen.
#include "core_session.h"

#include "ansi_engine.h"
#include "vt_engine.h"

#include <cstdio>

namespace trmvue32 {

namespace {

// A new profile's mode words (autowrap, VT220 operation, line feed only, 7-bit replies, bell,
// answerback) adjusted for the emulation as the facade does when it creates the emulator.
ModeWords session_mode_words(int emulation) {
    // Each case sets or clears only the bits it names and leaves the rest at these starting
    // values: VT52 touches word1 alone, and VT100 leaves the reply width in word3 as it was.
    ModeWords words{0x8040, 0x1001, 0x0017};
    switch (emulation) {
    case kSessionVt52:
        words.word1 |= mode1::kVt52;
        break;
    case kSessionVt100:
        words.word1 &= std::uint16_t(~mode1::kVt52);
        words.word2 &= std::uint16_t(~mode2::kVt220);
        break;
    case kSessionVt220Seven:
        words.word1 &= std::uint16_t(~mode1::kVt52);
        words.word2 |= mode2::kVt220;
        words.word3 |= mode3::kSevenBitReplies;
        break;
    case kSessionVt220Eight:
        words.word1 &= std::uint16_t(~mode1::kVt52);
        words.word2 |= mode2::kVt220;
        words.word3 &= std::uint16_t(~mode3::kSevenBitReplies);
        break;
    default: // PC ANSI
        words.word2 |= mode2::kVt220;
        words.word1 &= std::uint16_t(~mode1::kVt52);
        words.word3 &= std::uint16_t(~mode3::kSevenBitReplies);
        break;
    }
    return words;
}

// Bits 0 to 2 keep their place and bits 4 and 5 move down to 3 and 4, so the index runs from 0 to
// 31 and fits the 32 codes; other attribute bits are dropped. Attribute 0x21 gives 0x01 | 0x10 =
// 17, shown as 'H'.
char rendition_code(std::uint8_t attribute) {
    // Bold, underline, blink, reverse and protected folded into five bits.
    const int bits = (attribute & 0x07) | ((attribute & 0x30) >> 1);
    static constexpr char kCodes[] = ".123456789ABCDEFGHIJKLMNOPQRSTUV";
    return kCodes[bits];
}

char line_size_code(std::uint8_t size) {
    switch (size) {
    case kLineDoubleTop:
        return 't';
    case kLineDoubleBottom:
        return 'b';
    case kLineDoubleWidth:
        return 'w';
    default:
        return ' ';
    }
}

// The backslash is escaped too, as \x5C, so that one on the screen can't be mistaken for the start
// of an escape. The unsigned parameter keeps %02X at two digits.
void append_escaped(std::string& out, unsigned char c) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
        out += static_cast<char>(c);
        return;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

} // namespace

CoreSession::CoreSession(int emulation) : emulation_(emulation) {
    screen_.load_mode_words(session_mode_words(emulation));
    if (emulation == kSessionPcAnsi) {
        auto owned = std::make_unique<AnsiEngine>(screen_, EngineSinks{.host = this});
        // The parser takes ownership of the engine, so the plain pointer is read before the move
        // empties owned; it is valid as long as parser_ keeps the engine.
        engine_ = owned.get();
        parser_ = std::make_unique<AnsiParser>(feed_site_, std::move(owned));
    } else {
        auto owned = std::make_unique<VtEngine>(screen_, EngineSinks{.host = this});
        engine_ = owned.get();
        parser_ = std::make_unique<VtParser>(feed_site_, std::move(owned));
    }
    engine_->SetNationalSet(0);
    engine_->LoadCharSets();
}

void CoreSession::feed(std::span<const unsigned char> bytes) {
    // Three bytes go in with the flags 0, 0, 1. An empty buffer feeds nothing, so no end of buffer
    // is signalled for it.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        parser_->Feed(bytes[i], i + 1 == bytes.size() ? 1 : 0);
}

void CoreSession::feed(std::string_view bytes) {
    feed(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size()));
}

std::string CoreSession::take_replies() {
    std::string out;
    out.swap(replies_);
    return out;
}

std::string describe_screen(const ScreenModel& screen) {
    std::string out;
    char label[48];
    for (int row = 0; row < screen.rows(); ++row) {
        // Characters and attributes are looked up by ring line, not by screen row, so the row has
        // to be translated first.
        const int line = screen.ring_line_of_row(row);
        std::snprintf(label, sizeof label, "%02d%c|", row,
                      line_size_code(screen.line_attribute(line)));
        out += label;
        int end = screen.columns();
        while (end > 0 && screen.character(line, end - 1) == ' ') --end;
        for (int column = 0; column < end; ++column)
            append_escaped(out, screen.character(line, column));
        out += '\n';
        // The map is built over the full width, not up to the trimmed text end, so renditions on
        // trailing blanks still show. Its four-character prefix matches the text line's, which
        // keeps columns aligned until an escaped byte widens the text.
        std::string renditions;
        bool any = false;
        for (int column = 0; column < screen.columns(); ++column) {
            const char code = rendition_code(screen.attribute(line, column));
            any = any || code != '.';
            renditions += code;
        }
        if (any) {
            renditions.erase(renditions.find_last_not_of('.') + 1);
            std::snprintf(label, sizeof label, "%02d=|", row);
            out += label + renditions + '\n';
        }
    }
    std::snprintf(label, sizeof label, "cursor %d,%d\n", screen.cursor_row(),
                  screen.cursor_column());
    out += label;
    return out;
}

// The quote is handled here because append_escaped passes it through as printable, which would end
// the string early.
std::string quoted_bytes(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"')
            out += "\\\"";
        else
            append_escaped(out, byte);
    }
    return out + '"';
}

} // namespace trmvue32
