// The detail line's format taken apart once: every line is what snprintf writes for the same
// format and fields, including the formats it hands to snprintf itself.
#include "detail_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using locdrv32::DetailFields;
using locdrv32::DetailFormat;

std::string by_snprintf(const std::string& format, const DetailFields& f) {
    const std::string short_name(f.short_name), size(f.size), letters(f.letters),
        long_name(f.long_name);
    char line[256];
    std::snprintf(line, sizeof line, format.c_str(), short_name.c_str(), size.c_str(), f.month,
                  f.day, f.year, f.hour, f.minute, f.second, letters.c_str(), long_name.c_str());
    return line;
}

TEST(DetailFormat, WritesWhatSnprintfWrites) {
    DetailFields fields;
    fields.short_name = "LONGFI~1.TXT";
    fields.size = "   12345";
    fields.month = 3;
    fields.day = 7;
    fields.year = 96;
    fields.hour = 13;
    fields.minute = 5;
    fields.second = 58;
    fields.letters = "RA";
    fields.long_name = "A Long File Name.txt";
    const std::string very_long_name(300, 'n');
    DetailFields negative = fields;
    negative.day = -4;
    negative.long_name = very_long_name;
    const char* formats[] = {
        // The driver's own format.
        "%-12.12s  %8.8s   %2d-%02d-%02d   %2d:%02d:%02d   %2s    %-32.32s",
        "%s|%s|%d|%i|%d|%d|%d|%d|%s|%s",
        "100%% %3.1s%-10s[%-5d][%05d][%-05d][%1d][%3d][%i] %.0s%.3s",
        "%s %20s %5d",
        "no conversions at all",
        "",
        "%-200s%-200s", // cut at 255 bytes
        // Beyond the subset: written by snprintf.
        "%s %s %+d %5.3d",
        "%s %s % d",
        "%s %s %x",
    };
    for (const char* format : formats) {
        const DetailFormat compiled{std::string(format)};
        EXPECT_EQ(compiled.line(fields), by_snprintf(format, fields)) << format;
        EXPECT_EQ(compiled.line(negative), by_snprintf(format, negative)) << format;
    }
}

} // namespace
