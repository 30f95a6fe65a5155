// The PC ANSI engine's own operations: the last-column print that wraps at once, the high-bit
// mapping of SGR 12, and the ESC Q key-definition collector.
#include "ansi_engine.h"

#include <optional>

namespace trmvue32 {

namespace {

// `^` and a character stand for the control character of that letter (^M is CR); a `^` that
// ends the text leaves the definition incomplete.
std::optional<std::string> decode_caret_text(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '^') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size()) return std::nullopt;
        const auto c = static_cast<unsigned char>(raw[i]);
        out += static_cast<char>(c >= 0x40 ? (c & 0x1F) : c);
    }
    return out;
}

} // namespace

void AnsiEngine::print_at_last_column(unsigned char ch) {
    if (!screen_.last_column_flag() && mode1_bit(mode1::kAutowrap) && !cursor_positioned_) {
        index();
        screen_.set_column(0);
        write_cell(ch);
        screen_.set_column(1);
        return;
    }
    write_cell(ch);
    index();
    screen_.set_column(0);
}

unsigned char AnsiEngine::map_character(unsigned char byte) {
    return mode3_bit(mode3::kPrintAll) ? static_cast<unsigned char>(byte | 0x80) : byte;
}

RunMapping AnsiEngine::map_run(std::span<const unsigned char> bytes, unsigned char* out) {
    if (!mode3_bit(mode3::kPrintAll)) return RunMapping::Unchanged;
    for (const unsigned char byte : bytes) *out++ = static_cast<unsigned char>(byte | 0x80);
    return RunMapping::Mapped;
}

void AnsiEngine::reset_collection() {
    bytes_seen_ = 0;
    key_ = 0;
    delimiter_ = 0;
    raw_.clear();
}

int AnsiEngine::CollectString(unsigned char byte) {
    switch (bytes_seen_++) {
    case 0:
        if (byte < '0' || byte > '?') {
            reset_collection();
            return 1;
        }
        key_ = byte - '0';
        return 0;
    case 1:
        delimiter_ = byte;
        raw_.clear();
        return 0;
    default:
        break;
    }
    if (byte != delimiter_) {
        if (raw_.size() >= kMaxDefinitionLength) {
            reset_collection();
            return 1;
        }
        raw_ += static_cast<char>(byte);
        return 0;
    }
    if (std::optional<std::string> text = decode_caret_text(raw_)) {
        converted_ = std::move(*text);
        commit_strings();
    }
    reset_collection();
    return 1;
}

void AnsiEngine::commit_strings() {
    sinks_.printer_keys->clear_user_key(key_);
    sinks_.printer_keys->set_user_key(key_, converted_);
    ClearParams();
}

} // namespace trmvue32
