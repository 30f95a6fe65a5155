// The registry file: its encoding, reading and atomic rewriting, and the first-start
// contents (the registered owner taken from the user's name).
#include "registry_store.h"

#include "profile_store.h"
#include "root.h"
#include "win/kernel/errors.h"
#include "win/kernel/registry.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";

std::string registry_path() {
    return root_dir() + "/registry.ini";
}

// Control bytes such as a newline would end the line early, and a raw '%' could not be told from
// an escape. Brackets belong to section headers. In a value name '=' would end the name, ';' would
// read as a comment and '@' stands for the unnamed value. Bytes from 0x80 up pass unchanged.
bool must_encode(unsigned char c, bool value_name) {
    if (c < 0x20 || c == 0x7F || c == '%' || c == '[' || c == ']') return true;
    return value_name && (c == '=' || c == ';' || c == '@');
}

// A value name "a=b" becomes "a%3Db", while the same text as a key path or as data stays "a=b". A
// blank is escaped only at an end, so " x y" becomes "%20x y".
std::string percent_encode(std::string_view text, bool value_name) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that c >> 4 stays within 0 to 15 for bytes of 0x80 and above; a negative
        // char would index outside hex_digits.
        auto c = static_cast<unsigned char>(text[i]);
        // Blanks at either end would be trimmed away by the file's reader.
        bool edge_blank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        if (must_encode(c, value_name) || edge_blank) {
            out += '%';
            out += hex_digits[c >> 4];
            out += hex_digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// All or nothing: one '%' without two hex digits after it makes the whole text undecodable. "%3D"
// gives 3 * 16 + 13 = 61, the '='.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A missing digit at the end of the text counts as a bad one, so "%4" is refused without
        // reading past the view.
        int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

struct TypeName {
    DWORD type;
    std::string_view name;
};
// The types written as readable text. Both the encoder and the decoder search this table, so a
// type added here changes both directions together.
constexpr TypeName string_types[] = {
    {REG_SZ, "sz"}, {REG_EXPAND_SZ, "expand_sz"}, {REG_MULTI_SZ, "multi_sz"}};

// The environment comes first, then the password entry of the effective user, then a fixed word,
// so the result is not empty unless that entry's name is.
std::string user_name() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return "User";
}

// The first-start contents, written once when there is no registry file.
void populate_once() {
    static std::once_flag once;
    // Runs at most once per process, from whichever of read_registry and rewrite_registry is
    // called first. A file deleted later is not filled again by the same process.
    std::call_once(once, [] {
        struct stat st {};
        if (::stat(registry_path().c_str(), &st) == 0) return;
        std::string owner = user_name();
        // Registry strings are stored with their terminator, and the encoder writes the bytes it
        // is given: the owner "ann" becomes "sz:ann%00".
        owner += '\0';
        rewrite_profile(registry_path(), [&](IniDocument& document) {
            if (!document.section_names().empty()) return false; // another process was first
            const std::string key =
                "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion";
            document.set_value(key, "RegisteredOwner", encode_registry_data(REG_SZ, owner));
            document.set_value(key, "RegisteredOrganization",
                               encode_registry_data(REG_SZ, std::string(1, '\0')));
            return true;
        });
    });
}

// True only for sections strictly below the prefix. The backslash test keeps "A\Software" from
// counting as below "A\Soft", and the size test comes first so that the index is valid.
bool starts_with_path(std::string_view section, std::string_view prefix) {
    return section.size() > prefix.size() && section[prefix.size()] == '\\' &&
           ini_names_equal(section.substr(0, prefix.size()), prefix);
}

} // namespace

// The unnamed value is written as "@". A value really named "@" comes out as "%40", so the two
// cannot collide.
std::string encode_registry_name(std::string_view name, bool value_name) {
    if (value_name && name.empty()) return "@";
    return percent_encode(name, value_name);
}

// Text with a broken escape, such as "50%", is returned as it stands instead of being dropped.
std::string decode_registry_name(std::string_view text) {
    if (text == "@") return {};
    auto decoded = percent_decode(text);
    return decoded ? *decoded : std::string(text);
}

// Gives one of three forms: "sz:..." and its like for string types, "dword:" with eight digits, or
// "hex(type):" with comma-separated bytes. REG_BINARY data 0A FF becomes "hex(3):0A,FF", and empty
// data leaves nothing after the colon.
std::string encode_registry_data(DWORD type, std::string_view data) {
    for (const TypeName& t : string_types)
        if (t.type == type) return std::string(t.name) + ":" + percent_encode(data, false);
    // A REG_DWORD of another size falls through to the hex form, which keeps its exact bytes. The
    // bytes 78 56 34 12 are little-endian and give "dword:12345678".
    if (type == REG_DWORD && data.size() == 4) {
        uint32_t v = uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8 |
                     uint32_t(uint8_t(data[2])) << 16 | uint32_t(uint8_t(data[3])) << 24;
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08X", unsigned(v));
        return text;
    }
    std::string out = "hex(" + std::to_string(type) + "):";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        auto c = static_cast<unsigned char>(data[i]);
        out += hex_digits[c >> 4];
        out += hex_digits[c & 15];
    }
    return out;
}

std::optional<RegistryValue> decode_registry_value(std::string_view name, std::string_view text) {
    // Only the first colon separates kind from body, so "sz:C:\x" keeps its second colon as data.
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view kind = text.substr(0, colon);
    std::string_view body = text.substr(colon + 1);
    RegistryValue value;
    value.name = decode_registry_name(name);
    for (const TypeName& t : string_types)
        if (kind == t.name) {
            auto data = percent_decode(body);
            if (!data) return std::nullopt;
            value.type = t.type;
            value.data = std::move(*data);
            return value;
        }
    if (kind == "dword") {
        // Exactly eight digits fill the 32 bits, so the shifts below cannot lose any.
        if (body.size() != 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : body) {
            int h = hex_value(c);
            if (h < 0) return std::nullopt;
            v = v << 4 | uint32_t(h);
        }
        value.type = REG_DWORD;
        // Lowest byte first, the reverse of how encode_registry_data assembled the number.
        for (int i = 0; i < 4; ++i) value.data += char((v >> (8 * i)) & 0xFF);
        return value;
    }
    // "hex(" and ")" take five characters, so a longer kind has at least one character for the
    // type number and the subtraction below cannot wrap.
    if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
        std::string_view number = kind.substr(4, kind.size() - 5);
        uint64_t type = 0;
        for (char c : number) {
            // The range is tested before each multiplication, which keeps the 64-bit number from
            // overflowing. The last digit can still push it over, as with 4294967296, hence the
            // second test after the loop.
            if (c < '0' || c > '9' || type > 0xFFFFFFFFu) return std::nullopt;
            type = type * 10 + uint64_t(c - '0');
        }
        if (number.empty() || type > 0xFFFFFFFFu) return std::nullopt;
        value.type = DWORD(type);
        for (size_t i = 0; i < body.size();) {
            if (i + 1 >= body.size()) return std::nullopt;
            int hi = hex_value(body[i]), lo = hex_value(body[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            value.data += char(hi * 16 + lo);
            i += 2;
            // Between two bytes there must be exactly one comma: for "0A,FF" the index goes 0, 2,
            // 3, 5.
            if (i < body.size()) {
                if (body[i] != ',') return std::nullopt;
                ++i;
            }
        }
        return value;
    }
    return std::nullopt;
}

IniDocument read_registry() {
    // The defaults must come before any edit: an edit that created the file first would make
    // populate_once find it and leave them out.
    populate_once();
    auto text = read_profile_text(registry_path());
    return text ? IniDocument::parse(*text) : IniDocument{};
}

bool rewrite_registry(const std::function<bool(IniDocument&)>& edit) {
    populate_once();
    return rewrite_profile(registry_path(), edit);
}

// A key needs no section of its own: the single section "A\B\C" makes "A" and "A\B" exist too.
bool registry_key_exists(const IniDocument& document, const std::string& path) {
    if (document.has_section(path)) return true;
    for (const std::string& section : document.section_names())
        if (starts_with_path(section, path)) return true;
    return false;
}

std::vector<std::string> registry_subkeys(const IniDocument& document, const std::string& path) {
    std::vector<std::string> children;
    for (const std::string& section : document.section_names()) {
        if (!starts_with_path(section, path)) continue;
        // For path "A" the section "A\B\C" leaves "B\C", whose first part "B" is the direct child.
        std::string_view rest = std::string_view(section).substr(path.size() + 1);
        std::string_view child = rest.substr(0, rest.find('\\'));
        if (child.empty()) continue;
        bool seen = false;
        // Children are compared in their encoded form, as the sections hold them, and decoded only
        // after the loop. The first spelling met is the one returned.
        for (const std::string& c : children)
            if (ini_names_equal(c, child)) seen = true;
        if (!seen) children.emplace_back(child);
    }
    for (std::string& child : children) child = decode_registry_name(child);
    return children;
}

std::vector<RegistryValue> registry_values(const IniDocument& document, const std::string& path) {
    std::vector<RegistryValue> values;
    for (const std::string& key : document.key_names(path)) {
        bool seen = false;
        for (const RegistryValue& v : values)
            if (ini_names_equal(encode_registry_name(v.name, true), key)) seen = true;
        if (seen) continue;
        auto text = document.value(path, key);
        if (!text) continue;
        if (auto value = decode_registry_value(key, *text)) values.push_back(std::move(*value));
    }
    return values;
}

} // namespace kvt
