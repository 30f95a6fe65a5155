// The rules for file names: comparison without regard to case (ASCII and UTF-8), DOS
// wildcard matching, 8.3 names and the short names computed for long ones.
#include "dos_path.h"
#include "file_info.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <memory>
#include <set>
#include <unordered_map>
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

bool short_name_character(unsigned char c) {
    if (std::isalnum(c) && c < 0x80) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

// The characters of a long name as they may appear in its short name: upper case, blanks
// and dots dropped, anything else outside the 8.3 set (each whole UTF-8 character) as '_'.
std::string short_name_characters(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == ' ' || c == '.') continue;
        if (c >= 0x80 && c < 0xC0) continue; // continuation of a character already replaced
        out += short_name_character(c) ? char(std::toupper(c)) : '_';
    }
    return out;
}

} // namespace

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

std::vector<std::string> directory_listing(const std::string& linux_dir) {
    std::vector<std::string> names;
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(linux_dir.c_str()));
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::vector<std::pair<std::u32string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(folded(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
    return names;
}

std::vector<std::string> short_names_for(const std::vector<std::string>& listing) {
    std::set<std::string> taken;
    std::unordered_map<std::string, unsigned> next_number; // by cut base and extension
    for (const std::string& name : listing)
        if (is_short_name(name)) taken.insert(upper_ascii(name));
    std::vector<std::string> out;
    out.reserve(listing.size());
    for (const std::string& name : listing) {
        if (is_short_name(name)) {
            out.emplace_back();
            continue;
        }
        size_t dot = name.rfind('.');
        bool has_extension =
            dot != std::string::npos && dot > 0 && name.find_first_not_of('.') < dot;
        std::string base = short_name_characters(
            has_extension ? std::string_view(name).substr(0, dot) : std::string_view(name));
        std::string extension =
            has_extension ? short_name_characters(std::string_view(name).substr(dot + 1)) : "";
        if (base.empty()) base = "_";
        if (extension.size() > 3) extension.resize(3);
        std::string candidate;
        // The first free number, as counting up from 1 finds it. A candidate depends only on
        // the base cut for the number's digit count, the extension and the number, and every
        // number below the one a cut base last got is taken for good: counting resumes there,
        // so a directory of many names sharing their first characters is numbered in one pass.
        unsigned low = 1;
        for (size_t digits = 1; candidate.empty() && digits <= 7; ++digits) {
            const unsigned high = low * 10 - 1;
            const std::string cut = base.substr(0, std::min(base.size(), 7 - digits));
            unsigned& next = next_number[cut + "." + extension];
            for (unsigned number = std::max(next, low); number <= high; ++number) {
                std::string tried = cut + "~" + std::to_string(number);
                if (!extension.empty()) tried += "." + extension;
                if (taken.insert(tried).second) {
                    candidate = std::move(tried);
                    next = number + 1;
                    break;
                }
            }
            if (candidate.empty()) next = high + 1;
            low = high + 1;
        }
        out.push_back(candidate);
    }
    return out;
}

std::string_view base_name(std::string_view linux_path) {
    size_t slash = linux_path.rfind('/');
    return slash == std::string_view::npos ? linux_path : linux_path.substr(slash + 1);
}

} // namespace kvt
