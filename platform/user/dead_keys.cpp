// Dead keys from the X layout and their composition with the next character typed.
#include "dead_keys.h"

#include "keycode_table.h"
#include "message_queue.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

namespace kvt::user {
namespace {

// The X dead keysyms with the accent each stands for.
constexpr std::array<std::pair<unsigned long, char32_t>, 6> dead_keysyms{{
    {0xFE50, U'`'},    // dead_grave
    {0xFE51, U'\xB4'}, // dead_acute
    {0xFE52, U'^'},    // dead_circumflex
    {0xFE53, U'~'},    // dead_tilde
    {0xFE57, U'\xA8'}, // dead_diaeresis
    {0xFE5B, U'\xB8'}, // dead_cedilla
}};

struct Composition {
    char32_t accent;
    char base;
    char32_t result;
};

// Latin-1's accented letters, the accents that make them and their bases.
constexpr Composition compositions[] = {
    {U'`', 'a', U'\xE0'},    {U'`', 'e', U'\xE8'},    {U'`', 'i', U'\xEC'},
    {U'`', 'o', U'\xF2'},    {U'`', 'u', U'\xF9'},    {U'`', 'A', U'\xC0'},
    {U'`', 'E', U'\xC8'},    {U'`', 'I', U'\xCC'},    {U'`', 'O', U'\xD2'},
    {U'`', 'U', U'\xD9'},    {U'\xB4', 'a', U'\xE1'}, {U'\xB4', 'e', U'\xE9'},
    {U'\xB4', 'i', U'\xED'}, {U'\xB4', 'o', U'\xF3'}, {U'\xB4', 'u', U'\xFA'},
    {U'\xB4', 'y', U'\xFD'}, {U'\xB4', 'A', U'\xC1'}, {U'\xB4', 'E', U'\xC9'},
    {U'\xB4', 'I', U'\xCD'}, {U'\xB4', 'O', U'\xD3'}, {U'\xB4', 'U', U'\xDA'},
    {U'\xB4', 'Y', U'\xDD'}, {U'^', 'a', U'\xE2'},    {U'^', 'e', U'\xEA'},
    {U'^', 'i', U'\xEE'},    {U'^', 'o', U'\xF4'},    {U'^', 'u', U'\xFB'},
    {U'^', 'A', U'\xC2'},    {U'^', 'E', U'\xCA'},    {U'^', 'I', U'\xCE'},
    {U'^', 'O', U'\xD4'},    {U'^', 'U', U'\xDB'},    {U'~', 'a', U'\xE3'},
    {U'~', 'o', U'\xF5'},    {U'~', 'n', U'\xF1'},    {U'~', 'A', U'\xC3'},
    {U'~', 'O', U'\xD5'},    {U'~', 'N', U'\xD1'},    {U'\xA8', 'a', U'\xE4'},
    {U'\xA8', 'e', U'\xEB'}, {U'\xA8', 'i', U'\xEF'}, {U'\xA8', 'o', U'\xF6'},
    {U'\xA8', 'u', U'\xFC'}, {U'\xA8', 'y', U'\xFF'}, {U'\xA8', 'A', U'\xC4'},
    {U'\xA8', 'E', U'\xCB'}, {U'\xA8', 'I', U'\xCF'}, {U'\xA8', 'O', U'\xD6'},
    {U'\xA8', 'U', U'\xDC'}, {U'\xB8', 'c', U'\xE7'}, {U'\xB8', 'C', U'\xC7'},
};

struct DeadKeyState {
    std::mutex mutex;
    std::map<std::pair<BYTE, bool>, char32_t> dead; // (scan, shifted) -> accent
};

DeadKeyState& state() {
    static auto* s = new DeadKeyState;
    return *s;
}

// The accent waiting for the next character, per thread as Win32 keeps it per queue.
thread_local std::optional<char32_t> pending_accent;

void post_bytes(const MSG& key_down, UINT message, const std::string& bytes) {
    for (char byte : bytes) {
        MSG out = key_down;
        out.message = message;
        out.wParam = WPARAM(BYTE(byte));
        post_to_queue(current_queue(), out);
    }
}

} // namespace

void note_x_keysym(unsigned x_keycode, bool shifted, unsigned long keysym) {
    auto key = key_from_x_keycode(x_keycode);
    if (!key) return;
    std::lock_guard lock(state().mutex);
    for (auto [sym, accent] : dead_keysyms) {
        if (sym == keysym) {
            state().dead[{key->scan, shifted}] = accent;
            return;
        }
    }
    state().dead.erase({key->scan, shifted});
}

std::optional<char32_t> dead_key_accent(LPARAM key_lparam, bool shifted) {
    auto scan = BYTE((key_lparam >> 16) & 0xFF);
    std::lock_guard lock(state().mutex);
    auto it = state().dead.find({scan, shifted});
    if (it == state().dead.end()) return std::nullopt;
    return it->second;
}

std::optional<char32_t> compose_accent(char32_t accent, char32_t base) {
    if (base == U' ') return accent; // the accent alone, as a space after a dead key gives
    for (const Composition& c : compositions)
        if (c.accent == accent && char32_t(BYTE(c.base)) == base) return c.result;
    return std::nullopt;
}

std::string ansi_bytes(char32_t code_point) {
    if (code_point < 0x80) return std::string(1, char(code_point));
    WCHAR wide = WCHAR(code_point);
    char out[8];
    BOOL lost = FALSE;
    // UTF-8 has every character and takes no "default character used" flag.
    BOOL* lost_flag = GetACP() == CP_UTF8 ? nullptr : &lost;
    int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, out, sizeof out, nullptr, lost_flag);
    if (n <= 0 || lost) return {};
    return std::string(out, size_t(n));
}

bool translate_dead_key(const MSG& key_down, int character, bool shifted) {
    bool sys = key_down.message == WM_SYSKEYDOWN;
    if (auto accent = dead_key_accent(key_down.lParam, shifted)) {
        pending_accent = *accent;
        post_bytes(key_down, sys ? WM_SYSDEADCHAR : WM_DEADCHAR, ansi_bytes(*accent));
        return true;
    }
    if (!pending_accent || character <= 0) return false;
    char32_t accent = *pending_accent;
    pending_accent.reset();
    UINT message = sys ? WM_SYSCHAR : WM_CHAR;
    if (auto composed = compose_accent(accent, char32_t(BYTE(character)))) {
        std::string bytes = ansi_bytes(*composed);
        if (!bytes.empty()) {
            post_bytes(key_down, message, bytes);
            return true;
        }
    }
    // No composition: the accent, then the character itself, so that nothing typed is lost.
    post_bytes(key_down, message, ansi_bytes(accent) + std::string(1, char(character)));
    return true;
}

} // namespace kvt::user
