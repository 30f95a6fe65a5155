// BuildCommDCB: a mode-command text ("baud=1200 parity=N data=8 stop=1 ..." or the older
// "1200,n,8,1,x") into the fields of a DCB it names.
#include "win/serial.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Changes only A to Z, whatever the locale: 'N' (78) becomes 'n' (110). The keywords, parity
// letters and device prefix further down are compared in lower case only.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// The whole text must be one unsigned decimal number. "12a" fails because the scan stops before
// the end, and an empty text, a sign, a space or a value too large for a DWORD fails too.
std::optional<DWORD> number(std::string_view text) {
    DWORD value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The mode command's two-digit rates.
DWORD expand_rate(DWORD rate) {
    // Only exact matches are expanded: 96 becomes 9600, while 9600 matches no short form and
    // passes through as it is.
    constexpr std::array<std::pair<DWORD, DWORD>, 9> short_rates = {{
        {11, 110},
        {15, 150},
        {30, 300},
        {60, 600},
        {12, 1200},
        {24, 2400},
        {48, 4800},
        {96, 9600},
        {19, 19200},
    }};
    for (auto [short_form, full] : short_rates)
        if (rate == short_form) return full;
    return rate;
}

// The place of a letter in "noems" is the Parity value itself, from NOPARITY 0 to SPACEPARITY 4,
// so the order of the letters must stay. For "e" the index is 2, EVENPARITY, and fParity is
// switched on with it.
bool set_parity(DCB& dcb, std::string_view value) {
    constexpr std::string_view letters = "noems";
    if (value.size() != 1 || letters.find(value[0]) == std::string_view::npos) return false;
    dcb.Parity = BYTE(letters.find(value[0]));
    dcb.fParity = dcb.Parity != NOPARITY;
    return true;
}

// Compared as text because "1.5" is no whole number. A refused value leaves the field as it was.
bool set_stop_bits(DCB& dcb, std::string_view value) {
    if (value == "1")
        dcb.StopBits = ONESTOPBIT;
    else if (value == "1.5")
        dcb.StopBits = ONE5STOPBITS;
    else if (value == "2")
        dcb.StopBits = TWOSTOPBITS;
    else
        return false;
    return true;
}

bool set_data_bits(DCB& dcb, std::string_view value) {
    std::optional<DWORD> bits = number(value);
    if (!bits || *bits < 5 || *bits > 8) return false;
    dcb.ByteSize = BYTE(*bits);
    return true;
}

// Any other word gives no value, so a caller can tell a bad setting from "off".
std::optional<bool> on_off(std::string_view value) {
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// Empty parts are kept: "1200,,8" gives three parts and an empty text gives one empty part. The
// parts are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The test is <= so that a separator at the very end still yields a last empty part. After the
    // final part start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// "1200,n,8,1[,x|p]": the flow controls are off unless the last field asks for one.
bool parse_positional(DCB& dcb, std::string_view text) {
    std::vector<std::string_view> fields = split(text, ",");
    if (fields.size() > 5) return false;
    // split returns at least one part, so the first field exists. The rate is the one field that
    // may not be left empty.
    std::optional<DWORD> rate = number(trimmed(fields[0]));
    if (!rate) return false;
    dcb.BaudRate = expand_rate(*rate);
    // An empty or absent field keeps what the DCB already had: "9600,,8" sets the rate and data
    // bits and leaves the parity alone.
    if (fields.size() > 1 && !trimmed(fields[1]).empty() && !set_parity(dcb, trimmed(fields[1])))
        return false;
    if (fields.size() > 2 && !trimmed(fields[2]).empty() && !set_data_bits(dcb, trimmed(fields[2])))
        return false;
    // The 110 baud rule applies only when the stop field is absent: "11,n,8" expands to 110 and
    // gets two stop bits, while "11,n,8,1" keeps the one it asks for.
    if (fields.size() > 3 && !trimmed(fields[3]).empty() && !set_stop_bits(dcb, trimmed(fields[3])))
        return false;
    else if (fields.size() <= 3 && dcb.BaudRate == 110)
        dcb.StopBits = TWOSTOPBITS; // as the mode command does for 110 baud
    // Every flow control is reset first, so what the caller's DCB held before does not survive a
    // text without a fifth field.
    dcb.fOutX = dcb.fInX = FALSE;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (fields.size() > 4) {
        std::string_view retry = trimmed(fields[4]);
        if (retry == "x") {
            dcb.fOutX = dcb.fInX = TRUE;
        } else if (retry == "p") {
            // Hardware handshaking: CTS and DSR hold back our output, and DTR and RTS are used to
            // hold back the other side.
            dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = TRUE;
            dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
            dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        } else if (!retry.empty()) {
            return false;
        }
    }
    return true;
}

// Sets only the fields the key stands for. Unlike the positional form, flow controls that are not
// named keep their earlier values.
bool parse_keyword(DCB& dcb, std::string_view key, std::string_view value) {
    if (key == "baud") {
        std::optional<DWORD> rate = number(value);
        if (!rate) return false;
        dcb.BaudRate = expand_rate(*rate);
        return true;
    }
    if (key == "parity") return set_parity(dcb, value);
    if (key == "data") return set_data_bits(dcb, value);
    if (key == "stop") return set_stop_bits(dcb, value);
    if (key == "dtr") {
        // The comma expression makes the assignment first and then returns true. The same form is
        // used for rts below.
        if (value == "hs") return dcb.fDtrControl = DTR_CONTROL_HANDSHAKE, true;
        std::optional<bool> on = on_off(value);
        if (!on) return false;
        dcb.fDtrControl = *on ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        return true;
    }
    if (key == "rts") {
        if (value == "hs") return dcb.fRtsControl = RTS_CONTROL_HANDSHAKE, true;
        if (value == "tg") return dcb.fRtsControl = RTS_CONTROL_TOGGLE, true;
        std::optional<bool> on = on_off(value);
        if (!on) return false;
        dcb.fRtsControl = *on ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        return true;
    }
    // The remaining keys all take on or off, so the value is checked once before the key is. An
    // unknown key is refused at the end of the chain.
    std::optional<bool> on = on_off(value);
    if (!on) return false;
    if (key == "xon")
        dcb.fOutX = dcb.fInX = *on;
    else if (key == "odsr")
        dcb.fOutxDsrFlow = *on;
    else if (key == "octs")
        dcb.fOutxCtsFlow = *on;
    else if (key == "idsr")
        dcb.fDsrSensitivity = *on;
    else if (key != "to") // the infinite time-out of the mode command has no DCB field
        return false;
    return true;
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI BuildCommDCBA(LPCSTR definition, LPDCB dcb) {
    if (!definition || !dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The lower-case copy must live to the end of the call, as rest and every item cut from it are
    // views into it.
    std::string text = lower(trimmed(definition));
    std::string_view rest = text;
    // An optional device prefix, "com1:" or "com1".
    if (rest.starts_with("com")) {
        // Skips the digits and then one colon: "com12:9600,n,8,1" leaves "9600,n,8,1" to be
        // parsed.
        size_t after = 3;
        while (after < rest.size() && rest[after] >= '0' && rest[after] <= '9') ++after;
        if (after < rest.size() && rest[after] == ':') ++after;
        rest = trimmed(rest.substr(after));
    }
    // Parsing works on a copy, so a text that fails halfway leaves the caller's DCB untouched.
    DCB result = *dcb;
    bool parsed = false;
    // A single '=' anywhere selects the keyword form for the whole text. Nothing left after the
    // device prefix is an error.
    if (rest.find('=') == std::string_view::npos) {
        parsed = !rest.empty() && parse_positional(result, rest);
    } else {
        parsed = true;
        for (std::string_view item : split(rest, " ")) {
            // Several spaces in a row give empty items, which are skipped.
            if (item.empty()) continue;
            size_t equals = item.find('=');
            if (equals == std::string_view::npos ||
                !parse_keyword(result, item.substr(0, equals), item.substr(equals + 1))) {
                parsed = false;
                break;
            }
        }
    }
    if (!parsed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set whatever the text says: Win32 supports binary mode only, so fBinary has to be TRUE.
    result.DCBlength = sizeof(DCB);
    result.fBinary = TRUE;
    *dcb = result;
    return TRUE;
}

} // extern "C"
