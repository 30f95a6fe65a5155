// Parsing text/uri-list: CRLF-separated URIs (plain LF accepted), '#' comment lines.
#include "display/x11/uri_list.h"

#include <cctype>
#include <optional>

namespace kvt::display::x11 {
namespace {

// Gives 0 to 15 for a digit of either case and -1 for anything else, which percent_decoded takes
// as a malformed escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One bad escape fails the whole text, so a caller never gets a partly decoded path.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%20" i is 1 and i + 2 is 3, below the size of
        // 4, while "a%2" is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. Bytes from 0x80 up pass through unchanged, so UTF-8
        // sequences survive.
        char c = char(high * 16 + low);
        if (c == '\0') return std::nullopt;
        out += c;
        // Skips the two digits; the loop's own increment steps past the '%'.
        i += 2;
    }
    return out;
}

std::optional<std::string> local_path(std::string_view uri, std::string_view this_host) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return std::nullopt;
    // The scheme matches in either case; the cast keeps negative chars out of tolower, where they
    // are undefined.
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
    uri.remove_prefix(scheme.size());
    size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != this_host) return std::nullopt;
    auto path = percent_decoded(uri.substr(slash));
    if (!path || path->empty()) return std::nullopt;
    return path;
}

} // namespace

std::vector<std::string> linux_paths_from_uri_list(std::string_view list,
                                                   std::string_view this_host) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // A last line without LF consumes the rest of the list, which ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = local_path(line, this_host)) paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace kvt::display::x11
