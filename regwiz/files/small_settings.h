// The UTILS readings that need no window: colour settings, the date stamp and the mapping
// of modem status texts to status indexes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace regwiz {

using Colour = std::uint32_t; // red + green * 256 + blue * 65536

// "r,g,b" (missing parts 0, each cut to 8 bits) or one decimal number; empty gives the
// fallback.
Colour colour_from_setting(std::string_view value, Colour fallback);

// "YYMMDD" of a date.
std::string date_as_yymmdd(int year, int month, int day);
// Today's local date, through the platform's clock.
std::string TodayAsYYMMDD();

// 14 to 27 for the modem status texts, else `fallback`.
int ModemStatusIndex(int fallback, std::string_view status);

} // namespace regwiz
