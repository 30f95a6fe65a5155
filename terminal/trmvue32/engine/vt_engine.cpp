// The VT engine's own operations: deferred wrap at the last column, character mapping through the
// G sets, line insert and delete, and the DECUDK string collector.
#include "vt_engine.h"

namespace trmvue32 {

namespace {

// Supplies the VT-specific steps that ScreenEngine reaches through virtual calls. Printing at the
// last column depends on the screen's last-column flag, and a held lead byte carries over between
// calls. Key definitions arrive one byte at a time in CollectString, pile up in definitions_, and
// reach the printer keys only when the terminator triggers commit_strings, which needs the
// sequence's parameters still intact.
constexpr unsigned char kStringTerminator = 0x9C;

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// DEC key codes of F6..F20 to the terminal's function-key numbers.
int function_key_of(int dec_code) {
    // Each range closes a gap in the codes: 17 gives 6, 23 gives 11, 28 gives 15 and 34 gives 20.
    // The gap codes 22, 27 and 30 come back unchanged and user_key then rejects them.
    if (dec_code >= 17 && dec_code <= 21) return dec_code - 11;
    if (dec_code >= 23 && dec_code <= 26) return dec_code - 12;
    if (dec_code >= 28 && dec_code <= 29) return dec_code - 13;
    if (dec_code >= 31 && dec_code <= 34) return dec_code - 14;
    return dec_code;
}

bool user_key(int key) {
    return key >= 6 && key <= 20;
}

} // namespace

void VtEngine::print_at_last_column(unsigned char ch) {
    // A clear flag means the last column already holds a character, so this one belongs on the
    // next line.
    if (!screen_.last_column_flag() && mode1_bit(mode1::kAutowrap)) {
        if (cursor_positioned_) {
            write_cell(ch);
            return;
        }
        index();
        screen_.set_column(0);
        // The held lead byte goes first, so that both halves of the character sit side by side on
        // the new line.
        if (pending_lead_ >= 0) {
            write_cell(static_cast<unsigned char>(pending_lead_));
            screen_.set_column(screen_.cursor_column() + 1);
            pending_lead_ = -1;
        }
        write_cell(ch);
        screen_.set_column(screen_.cursor_column() + 1);
        return;
    }
    // A lead byte is held back, not written, because its partner could not fit on this line.
    // Clearing the flag below makes the next byte wrap when autowrap is on.
    if (sinks_.view->double_byte_display() && sinks_.charset->is_lead_byte(ch)) {
        pending_lead_ = ch;
    } else {
        pending_lead_ = -1;
        write_cell(ch);
    }
    screen_.set_last_column_flag(false);
}

unsigned char VtEngine::map_character(unsigned char byte) {
    return charsets_.map(byte, vt220());
}

RunMapping VtEngine::map_run(std::span<const unsigned char> bytes, unsigned char* out) {
    switch (charsets_.map_run(bytes, out, vt220())) {
    case CharsetState::RunMap::refused:
        return RunMapping::Refused;
    case CharsetState::RunMap::unchanged:
        return RunMapping::Unchanged;
    case CharsetState::RunMap::mapped:
        break;
    }
    return RunMapping::Mapped;
}

void VtEngine::delete_lines(int n) {
    edit_lines(false, n);
    screen_.set_column(0);
}

void VtEngine::insert_lines(int n) {
    edit_lines(true, n);
    screen_.set_column(0);
}

void VtEngine::store_definition() {
    std::string text;
    // Two hex digits make one byte, "41" giving 'A'; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < digits_.size(); i += 2) {
        const int high = hex_value(static_cast<unsigned char>(digits_[i]));
        const int low = hex_value(static_cast<unsigned char>(digits_[i + 1]));
        text += static_cast<char>((high << 4) | low);
    }
    digits_.clear();
    if (definitions_.size() < kMaxDefinitions)
        definitions_.emplace_back(function_key_of(key_), std::move(text));
}

int VtEngine::CollectString(unsigned char byte) {
    if (byte == kStringTerminator) {
        // The last definition needs no closing ';', so "17/4142" and the terminator store "AB" for
        // key 6.
        if (in_string_) store_definition();
        in_string_ = false;
        key_ = 0;
        if (!mode2_bit(mode2::kUserKeysLocked)) commit_strings();
        definitions_.clear();
        digits_.clear();
        ClearParams();
        return 1;
    }
    // Locked keys take no definitions: the bytes are shown as they came.
    if (mode2_bit(mode2::kUserKeysLocked)) {
        print(byte);
        ClearParams();
        return 0;
    }
    if (byte == '/') {
        in_string_ = true;
        digits_.clear();
    } else if (byte == ';') {
        in_string_ = false;
        store_definition();
        key_ = 0;
    } else if (hex_value(byte) >= 0) {
        if (in_string_) {
            // Digits past 256 are dropped, which limits a key to 128 bytes.
            if (digits_.size() < kMaxKeyDigits) digits_ += static_cast<char>(byte);
        } else if (byte <= '9') {
            key_ = static_cast<std::uint8_t>(key_ * 10 + (byte - '0'));
        }
    }
    return 0;
}

// The DCS parameters: Pc 0 clears every key first, 1 only those redefined; Pl 0 locks the keys.
void VtEngine::commit_strings() {
    const std::span<const int> params = Params();
    const int clear = params.empty() ? 0 : params[0];
    const int lock = params.size() < 2 ? 0 : params[1];
    if (clear == 0) {
        sinks_.printer_keys->clear_user_keys();
    } else if (clear == 1) {
        for (const auto& [key, text] : definitions_)
            if (user_key(key)) sinks_.printer_keys->clear_user_key(key);
    }
    // The lock holds off later strings, not this one: the definitions below go straight to the
    // printer keys.
    if (lock == 0) set_mode(ModeWord::second, mode2::kUserKeysLocked, true);
    for (const auto& [key, text] : definitions_)
        if (user_key(key)) sinks_.printer_keys->set_user_key(key, text);
    definitions_.clear();
    ClearParams();
}

} // namespace trmvue32
