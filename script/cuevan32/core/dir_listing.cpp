// DIR's listing lines and the pattern matching that DIR and DELETE share.
#include "dir_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace cuevan {
namespace {

std::string two_digits(int value) {
    return value >= 10 ? std::to_string(value) : "0" + std::to_string(value);
}

void pad_to(std::string& line, std::size_t column) {
    if (line.size() < column) line.append(column - line.size(), ' ');
}

} // namespace

std::string format_dir_line(const DirEntry& entry) {
    std::string line = entry.name;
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
    int hour = t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
    line += two_digits(hour) + ":" + two_digits(t.tm_min) + (t.tm_hour < 12 ? "am" : "pm");
    return line;
}

std::string directory_part(std::string_view pattern) {
    std::size_t at = pattern.find_last_of("\\/");
    return at == std::string_view::npos ? std::string() : std::string(pattern.substr(0, at + 1));
}

std::vector<DirEntry> list_matching_entries(std::string_view pattern) {
    std::string directory = directory_part(pattern);
    std::string name_pattern(pattern.substr(directory.size()));
    if (name_pattern == "*.*") name_pattern = "*";
    std::vector<DirEntry> entries;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return entries;
    while (dirent* found = readdir(dir)) {
        if (fnmatch(name_pattern.c_str(), found->d_name, 0) != 0) continue;
        struct stat info {};
        if (stat((directory + found->d_name).c_str(), &info) != 0) continue;
        DirEntry entry{found->d_name, S_ISDIR(info.st_mode), std::uint64_t(info.st_size), {}};
        localtime_r(&info.st_mtime, &entry.modified);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace cuevan
