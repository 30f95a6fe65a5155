// Colour settings, date stamps and modem status indexes.
#include "files/small_settings.h"

#include "files/profile_text.h"
#include "win/kernel.h"

#include <array>
#include <cstdio>

namespace regwiz {

// Turns short texts and the local clock into plain values, with no state kept between calls.
// Colours and modem texts take a fallback from the caller, returned when a colour is empty or a
// status matches nothing.
Colour colour_from_setting(std::string_view value, Colour fallback) {
    if (value.empty()) return fallback;
    auto part = [](std::string_view text) -> Colour {
        long n = 0;
        return read_profile_number(text, n) ? static_cast<Colour>(n) : 0;
    };
    size_t first = value.find(',');
    // A value without a comma is taken whole, without the cut to 8 bits.
    if (first == std::string_view::npos) return part(value);
    std::string_view rest = value.substr(first + 1);
    size_t second = rest.find(',');
    Colour red = part(value.substr(0, first)) & 0xFF;
    // With one comma `second` is npos, so green takes the whole rest: "1,2" gives 1 + 2 * 256 =
    // 513.
    Colour green = part(rest.substr(0, second)) & 0xFF;
    Colour blue = second == std::string_view::npos ? 0 : part(rest.substr(second + 1)) & 0xFF;
    return red + green * 256 + blue * 65536;
}

std::string date_as_yymmdd(int year, int month, int day) {
    char text[16];
    // The remainders keep each part to two digits and the precision adds the leading zero: 2004,
    // 3, 9 gives "040309".
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", year % 100, month % 100, day % 100);
    return text;
}

std::string TodayAsYYMMDD() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return date_as_yymmdd(now.wYear, now.wMonth, now.wDay);
}

int ModemStatusIndex(int fallback, std::string_view status) {
    struct StatusText {
        std::string_view text;
        size_t compared;
    };
    // `compared` is how many leading characters must match. The row's position makes the result,
    // so the order is fixed: "Checking data" is row 9 and gives 23.
    constexpr std::array<StatusText, 14> texts{{
        {"Looking for modem on COM1", 25},
        {"Looking for modem on COM2", 25},
        {"Looking for modem on COM3", 25},
        {"Looking for modem on COM4", 25},
        {"Resetting modem on COM1", 23},
        {"Resetting modem on COM2", 23},
        {"Resetting modem on COM3", 23},
        {"Resetting modem on COM4", 23},
        {"Checking speed maximums.", 14},
        {"Checking data rate.", 13},
        {"Checking phone line.", 14},
        {"Identifying Manufacturer.", 16},
        {"Identification complete.", 16},
        {"Performing enhanced diagnostics.", 16},
    }};
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string_view expected = texts[i].text.substr(0, texts[i].compared);
        if (status.substr(0, expected.size()) == expected) return 14 + static_cast<int>(i);
    }
    return fallback;
}

} // namespace regwiz
