// The short (8.3) names a directory's long names are given: each the first free "~n" name
// of its base and extension, in listing order, past the directory's real 8.3 names.
#include "dos_path.h"
#include "file_info.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kvt {
namespace {

// A short name or a numbering key (a cut base, a dot and an extension), at most 12 bytes,
// packed into two words. Names hold no NUL, so the zero padding is unambiguous and the
// all-zero value marks a free slot.
struct PackedName {
    uint64_t first = 0, second = 0;
    bool empty() const { return first == 0 && second == 0; }
    bool operator==(const PackedName&) const = default;
};

PackedName pack(std::string_view text) {
    std::array<char, 16> bytes{};
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size()));
    PackedName packed;
    std::memcpy(&packed.first, bytes.data(), 8);
    std::memcpy(&packed.second, bytes.data() + 8, 8);
    return packed;
}

// An open-addressed table from packed names to numbers: a lookup allocates nothing, and a
// table of a few keys stays in the cache.
class PackedNameTable {
  public:
    explicit PackedNameTable(size_t expected) : slots_(std::bit_ceil(expected * 2 + 16)) {}

    // The number kept for name, made 0 when the name is new; inserted says which.
    unsigned& at(const PackedName& name, bool& inserted) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            inserted = slot.name.empty();
            if (inserted) {
                slot.name = name;
                ++used_;
            }
            if (inserted || slot.name == name) return slot.number;
        }
    }

    void insert(const PackedName& name) {
        bool inserted = false;
        at(name, inserted);
    }

    bool contains(const PackedName& name) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            if (slots_[i].name == name) return true;
            if (slots_[i].name.empty()) return false;
        }
    }

  private:
    struct Slot {
        PackedName name;
        unsigned number = 0;
    };

    // The names differ mostly in their last characters: every bit is mixed into the low
    // bits the mask keeps.
    static size_t hash(const PackedName& name) {
        uint64_t z = name.first ^ (name.second * 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return size_t(z ^ (z >> 31));
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        bool inserted = false;
        for (const Slot& slot : old)
            if (!slot.name.empty()) at(slot.name, inserted) = slot.number;
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// A short name is written into a buffer this size: eight characters, a dot, three more.
using ShortText = std::array<char, 12>;

std::string_view upper_ascii(std::string_view short_name, ShortText& out) {
    const size_t size = std::min(short_name.size(), out.size());
    for (size_t i = 0; i < size; ++i) {
        const char c = short_name[i];
        out[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
    return {out.data(), size};
}

// Up to limit characters of a long name's part as they may appear in its short name: upper
// case, blanks and dots dropped, anything else outside the 8.3 set (each whole UTF-8
// character) as '_'. Returns how many were written.
size_t short_name_characters(std::string_view text, char* out, size_t limit) {
    size_t written = 0;
    for (size_t i = 0; i < text.size() && written < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '.') continue;
        if (c >= 0x80 && c < 0xC0) continue; // continuation of a character already replaced
        out[written++] = !short_name_character(c) ? '_'
                         : c >= 'a' && c <= 'z'   ? char(c - 32)
                                                  : char(c);
    }
    return written;
}

// What a long name's short names are made of: at most six characters of its base (the most
// any "~n" name keeps) and three of its extension.
struct ShortNameParts {
    std::array<char, 6> base;
    size_t base_size = 0;
    std::array<char, 3> extension;
    size_t extension_size = 0;
};

ShortNameParts short_name_parts(std::string_view name) {
    const size_t dot = name.rfind('.');
    const bool has_extension =
        dot != std::string_view::npos && dot > 0 && name.find_first_not_of('.') < dot;
    ShortNameParts parts;
    parts.base_size = short_name_characters(has_extension ? name.substr(0, dot) : name,
                                            parts.base.data(), parts.base.size());
    if (parts.base_size == 0) parts.base[parts.base_size++] = '_';
    if (has_extension)
        parts.extension_size = short_name_characters(name.substr(dot + 1), parts.extension.data(),
                                                     parts.extension.size());
    return parts;
}

// "CUT~n.EXT" (no dot without an extension) into out.
std::string_view numbered_name(std::string_view cut, unsigned number, std::string_view extension,
                               ShortText& out) {
    char* p = std::copy(cut.begin(), cut.end(), out.data());
    *p++ = '~';
    p = std::to_chars(p, out.data() + out.size(), number).ptr;
    if (!extension.empty()) {
        *p++ = '.';
        p = std::copy(extension.begin(), extension.end(), p);
    }
    return {out.data(), size_t(p - out.data())};
}

} // namespace

// Which names are taken is kept as two facts: the directory's real 8.3 names that hold a '~'
// (no other can be mistaken for a numbered name), and the next number free for each cut
// base and extension. Every numbered name spells out its cut, its number and its extension
// (the last '~' before the first dot ends the cut; digits hold neither), so two numbered
// names with different numbers or keys never meet, and each key's numbers only go up: a
// numbered name is free unless a real name spells it. A directory of 100,000 long names
// then asks nothing but a small table of keys.
std::vector<std::string> short_names_for(const std::vector<std::string>& listing) {
    std::vector<bool> already_short(listing.size());
    size_t real_numbered = 0;
    for (size_t i = 0; i < listing.size(); ++i) {
        already_short[i] = is_short_name(listing[i]);
        if (already_short[i] && listing[i].find('~') != std::string::npos) ++real_numbered;
    }
    PackedNameTable taken(real_numbered);
    ShortText text;
    for (size_t i = 0; i < listing.size(); ++i)
        if (already_short[i] && listing[i].find('~') != std::string::npos)
            taken.insert(pack(upper_ascii(listing[i], text)));
    PackedNameTable next_number(16); // by cut base and extension
    std::vector<std::string> out(listing.size());
    for (size_t i = 0; i < listing.size(); ++i) {
        if (already_short[i]) continue;
        const ShortNameParts parts = short_name_parts(listing[i]);
        const std::string_view extension(parts.extension.data(), parts.extension_size);
        std::string& candidate = out[i];
        // The first free number, as counting up from 1 finds it. A candidate depends only on
        // the base cut for the number's digit count, the extension and the number, and every
        // number below the one a cut base last got is taken for good: counting resumes there,
        // so a directory of many names sharing their first characters is numbered in one pass.
        unsigned low = 1;
        for (size_t digits = 1; candidate.empty() && digits <= 7; ++digits) {
            const unsigned high = low * 10 - 1;
            const std::string_view cut(parts.base.data(), std::min(parts.base_size, 7 - digits));
            ShortText key_text;
            char* key_end = std::copy(cut.begin(), cut.end(), key_text.data());
            *key_end++ = '.';
            key_end = std::copy(extension.begin(), extension.end(), key_end);
            bool inserted = false;
            unsigned& next = next_number.at(
                pack({key_text.data(), size_t(key_end - key_text.data())}), inserted);
            for (unsigned number = std::max(next, low); number <= high; ++number) {
                const std::string_view tried = numbered_name(cut, number, extension, text);
                if (real_numbered == 0 || !taken.contains(pack(tried))) {
                    candidate = tried;
                    next = number + 1;
                    break;
                }
            }
            if (candidate.empty()) next = high + 1;
            low = high + 1;
        }
    }
    return out;
}

} // namespace kvt
