// DIR's listing lines and the pattern matching that DIR and DELETE share.
#include "dir_listing.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstdio>

namespace cuevan {
namespace {

// Turns a DOS pattern into a sorted list of directory entries, and one entry into a line of fixed
// columns. The search copies each find result into a DirEntry, storing the month from 0 and the
// year from 1900 as std::tm wants, and the formatter adds both back. Callers that act on a listed
// file need the pattern's directory part too, because an entry holds a bare name.
std::string two_digits(int value) {
    return value >= 10 ? std::to_string(value) : "0" + std::to_string(value);
}

// Only ever lengthens: a text already past the column stays whole and pushes the later columns
// right.
void pad_to(std::string& line, std::size_t column) {
    if (line.size() < column) line.append(column - line.size(), ' ');
}

} // namespace

std::string format_dir_line(const DirEntry& entry) {
    std::string line = entry.short_name.empty() ? entry.name : entry.short_name;
    pad_to(line, 14);
    if (entry.is_directory) {
        line += "<DIR>";
    } else {
        char size[16];
        // The low 32 bits, unsigned: a file of 2 to 4 GB must not show a negative size.
        std::snprintf(size, sizeof size, "%10lu",
                      static_cast<unsigned long>(entry.size & 0xFFFFFFFFu));
        line += size;
    }
    pad_to(line, 25);
    const std::tm& t = entry.modified;
    line += two_digits(t.tm_mon + 1) + "-" + two_digits(t.tm_mday) + "-" +
            std::to_string(t.tm_year + 1900);
    pad_to(line, 37);
    // 13:05 prints as "01:05pm" and 12:05 as "12:05pm"; hour 0 is left alone and prints as
    // "00:05am".
    int hour = t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
    line += two_digits(hour) + ":" + two_digits(t.tm_min) + (t.tm_hour < 12 ? "am" : "pm");
    return line;
}

std::string directory_part(std::string_view pattern) {
    // The colon counts as a separator, so "C:*.TXT" gives "C:"; a pattern with no separator gives
    // an empty string.
    std::size_t at = pattern.find_last_of("\\/:");
    return at == std::string_view::npos ? std::string() : std::string(pattern.substr(0, at + 1));
}

std::vector<DirEntry> list_matching_entries(std::string_view pattern) {
    const std::string wanted = pattern.empty() ? std::string("*.*") : std::string(pattern);
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(wanted.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    // The first call has already filled in a result, so the body runs before FindNextFileA
    // overwrites it.
    do {
        DirEntry entry;
        entry.name = found.cFileName;
        entry.short_name = found.cAlternateFileName;
        entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        FILETIME local{};
        SYSTEMTIME t{};
        if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) &&
            FileTimeToSystemTime(&local, &t)) {
            entry.modified.tm_year = t.wYear - 1900;
            entry.modified.tm_mon = t.wMonth - 1;
            entry.modified.tm_mday = t.wDay;
            entry.modified.tm_hour = t.wHour;
            entry.modified.tm_min = t.wMinute;
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace cuevan
