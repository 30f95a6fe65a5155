// The rules for file names: comparison without regard to case (ASCII and UTF-8), DOS
// wildcard matching, 8.3 names and the order a directory's listing is reported in.
#include "dos_path.h"
#include "file_info.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <string>

namespace kvt {
namespace {

// Bytes that are not valid UTF-8 keep their own identity, apart from every code point.
constexpr char32_t stray_byte_base = 0x110000;

char32_t fold_case(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32; // Latin-1
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) { // Latin Extended-A: upper and lower case in pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return odd_upper ? (c % 2 == 1 ? c + 1 : c) : (c % 2 == 0 ? c + 1 : c);
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32; // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;               // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// The case-folded code point of UTF-8 text at i, moving i past it; a byte that does not
// begin a valid sequence stands for itself.
char32_t next_folded(std::string_view text, size_t& i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    char32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
        ++i;
        return stray_byte_base + lead;
    }
    i += length;
    return fold_case(code);
}

// Decodes UTF-8 into case-folded code points.
std::u32string folded(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out.push_back(next_folded(text, i));
    return out;
}

// The pattern symbols of DOS matching, outside every code point and stray byte.
constexpr char32_t any_run = 0x200001;      // '*' : any characters
constexpr char32_t dos_star = 0x200002;     // '*' before '.': any characters up to the final dot
constexpr char32_t dos_question = 0x200003; // '?' : one character, or none at a dot or the end
constexpr char32_t dos_dot = 0x200004;      // '.' before a wildcard or the end: a dot or the end

std::u32string dos_pattern(std::string_view pattern) {
    std::u32string in = folded(pattern);
    std::u32string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t next = i + 1 < in.size() ? in[i + 1] : 0;
        if (in[i] == '*')
            out.push_back(next == '.' ? dos_star : any_run);
        else if (in[i] == '?')
            out.push_back(dos_question);
        else if (in[i] == '.' && (next == 0 || next == '*' || next == '?'))
            out.push_back(dos_dot);
        else
            out.push_back(in[i]);
    }
    return out;
}

class WildcardMatcher {
  public:
    WildcardMatcher(std::u32string pattern, std::u32string name)
        : pattern_(std::move(pattern)), name_(std::move(name)),
          memo_((pattern_.size() + 1) * (name_.size() + 1), unknown) {
        size_t dot = name_.rfind(U'.');
        final_dot_ = dot == std::u32string::npos ? name_.size() : dot;
    }

    bool matches(size_t p, size_t n) {
        int8_t& memo = memo_[p * (name_.size() + 1) + n];
        if (memo == unknown) memo = compute(p, n) ? 1 : 0;
        return memo == 1;
    }

  private:
    static constexpr int8_t unknown = -1;

    bool compute(size_t p, size_t n) {
        if (p == pattern_.size()) return n == name_.size();
        char32_t symbol = pattern_[p];
        bool at_end = n == name_.size();
        switch (symbol) {
        case any_run:
            for (size_t k = n; k <= name_.size(); ++k)
                if (matches(p + 1, k)) return true;
            return false;
        case dos_star: {
            size_t limit = final_dot_ >= n ? final_dot_ : name_.size();
            for (size_t k = n; k <= limit; ++k)
                if (matches(p + 1, k)) return true;
            return false;
        }
        case dos_question:
            if (at_end || name_[n] == '.') {
                size_t skip = p;
                while (skip < pattern_.size() && pattern_[skip] == dos_question) ++skip;
                return matches(skip, n);
            }
            return matches(p + 1, n + 1);
        case dos_dot:
            if (at_end) return matches(p + 1, n);
            return name_[n] == '.' && matches(p + 1, n + 1);
        default:
            return !at_end && name_[n] == symbol && matches(p + 1, n + 1);
        }
    }

    std::u32string pattern_;
    std::u32string name_;
    std::vector<int8_t> memo_;
    size_t final_dot_;
};

} // namespace

// A code point below 0x80 is its byte; any other is a marker byte that no such code point has
// and its three bytes, so that no two sequences of code points share a key.
std::string case_folded_key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            key += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        const char32_t code = next_folded(name, i);
        key += char(0xFF);
        key += char((code >> 16) & 0xFF);
        key += char((code >> 8) & 0xFF);
        key += char(code & 0xFF);
    }
    return key;
}

// Compared code point by code point: this runs for every entry of a directory searched for
// a name, so it allocates nothing.
bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) return true;
    size_t i = 0, k = 0;
    while (i < a.size() && k < b.size())
        if (next_folded(a, i) != next_folded(b, k)) return false;
    return i == a.size() && k == b.size();
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    WildcardMatcher matcher(dos_pattern(pattern), folded(name));
    return matcher.matches(0, 0);
}

bool dos_pattern_matches_everything(std::string_view pattern) {
    return (!pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos) ||
           pattern == "*.*";
}

bool short_name_character(unsigned char c) {
    if (std::isalnum(c) && c < 0x80) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

bool is_short_name(std::string_view name) {
    if (name == "." || name == "..") return true;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    for (std::string_view part : {base, extension})
        for (char c : part)
            if (!short_name_character(static_cast<unsigned char>(c))) return false;
    return true;
}

namespace {

// The order of names as searches report them: code point by code point without regard to
// case, a shorter name before a longer one it begins; negative, zero or positive. ASCII is
// folded in place, so sorting a large directory decodes nothing but its non-ASCII names.
int compare_folded(std::string_view a, std::string_view b) {
    size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[k]);
        char32_t left, right;
        if (x < 0x80 && y < 0x80) {
            left = x >= 'A' && x <= 'Z' ? x + 32 : x;
            right = y >= 'A' && y <= 'Z' ? y + 32 : y;
            ++i, ++k;
        } else {
            left = next_folded(a, i);
            right = next_folded(b, k);
        }
        if (left != right) return left < right ? -1 : 1;
    }
    return i < a.size() ? 1 : k < b.size() ? -1 : 0;
}

// The first 16 bytes of a name in search order, as two big-endian words: ASCII folded, 0xFF
// from the first byte of any other character on (every other character sorts after ASCII),
// zero past the end. Names whose keys differ are in their keys' order, so sorting a large
// directory compares whole names only where their first 16 characters agree.
struct OrderKey {
    uint64_t high = 0, low = 0;
    auto operator<=>(const OrderKey&) const = default;
};

OrderKey order_key(std::string_view name) {
    std::array<unsigned char, 16> bytes{};
    for (size_t i = 0; i < bytes.size() && i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            std::fill(bytes.begin() + long(i), bytes.end(), 0xFF);
            break;
        }
        bytes[i] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    OrderKey key;
    for (size_t i = 0; i < 8; ++i) {
        key.high = key.high << 8 | bytes[i];
        key.low = key.low << 8 | bytes[i + 8];
    }
    return key;
}

} // namespace

std::vector<std::string> directory_listing(const std::string& linux_dir, int* open_error) {
    std::vector<std::string> names;
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(linux_dir.c_str()));
    if (open_error) *open_error = dir ? 0 : errno;
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::vector<std::pair<OrderKey, uint32_t>> keyed;
    keyed.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) keyed.emplace_back(order_key(names[i]), uint32_t(i));
    std::sort(keyed.begin(), keyed.end(), [&names](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const std::string& left = names[a.second];
        const std::string& right = names[b.second];
        const int order = compare_folded(left, right);
        return order != 0 ? order < 0 : left < right;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& [key, index] : keyed) sorted.push_back(std::move(names[index]));
    return sorted;
}

std::string_view base_name(std::string_view linux_path) {
    size_t slash = linux_path.rfind('/');
    return slash == std::string_view::npos ? linux_path : linux_path.substr(slash + 1);
}

} // namespace kvt
