// ACCELERATORS: each entry is the ACCEL record Win32 keeps in a resource (WORD flags, WORD
// key, WORD command, WORD padding); the last entry carries 0x80 in its flags.
#include "resource_format/byte_writer.h"
#include "script_parser.h"

namespace kvt::rc {
namespace {

constexpr uint16_t fvirtkey = 0x01, fnoinvert = 0x02, fshift = 0x04, fcontrol = 0x08, falt = 0x10,
                   last_entry = 0x80;

struct AcceleratorOption {
    std::string_view keyword;
    uint16_t flag;
};
// ASCII has no bit of its own: it is accepted and leaves the flags without fvirtkey, as they start
// out.
constexpr AcceleratorOption accelerator_options[] = {
    {"ASCII", 0},      {"VIRTKEY", fvirtkey}, {"NOINVERT", fnoinvert},
    {"SHIFT", fshift}, {"CONTROL", fcontrol}, {"ALT", falt},
};

struct Accelerator {
    uint16_t flags;
    uint16_t key;
    uint16_t command;
};

} // namespace

// Collects the entries first and writes them afterwards, because only then is it known which one
// is last and carries last_entry.
void ScriptParser::parse_accelerators(ResourceId name) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    uint16_t language = language_;
    optional_statements(language);
    expect_begin("ACCELERATORS");
    std::vector<Accelerator> entries;
    while (!accept_end()) {
        // Kept for errors about the key, which are found only after the whole entry has been read.
        SourceLocation at = lexer_.location();
        std::u16string key_text;
        bool from_string = lexer_.peek().kind == TokenKind::String;
        uint32_t key = 0;
        if (from_string)
            key_text = string_text("the key");
        else
            key = expression().value;
        expect_punct(',', "',' after the key");
        uint32_t command = expression().value;
        uint16_t flags = 0;
        // The options follow the key but decide how it is read, so a key given as a string waits
        // in key_text until VIRTKEY is known.
        while (accept_comma()) {
            const Token& t = lexer_.peek();
            const AcceleratorOption* found = nullptr;
            for (const AcceleratorOption& o : accelerator_options)
                if (t.is_keyword(o.keyword)) found = &o;
            if (!found) fail("expected an accelerator option, found " + describe(t));
            flags |= found->flag;
            lexer_.next();
        }
        bool virtkey = flags & fvirtkey;
        if (from_string) {
            if (key_text.size() == 2 && key_text[0] == u'^') {
                // "^C" is the control character of C.
                if (virtkey) fail_at(at, "a \"^\" key cannot be a VIRTKEY");
                char16_t c = key_text[1];
                if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
                // The characters '@' to '_' map to 0 to 31: "^C" and "^c" both give 0x43 - 0x40 =
                // 3, and "^[" gives 27.
                if (c < u'@' || c > u'_') fail_at(at, "invalid control character key");
                key = uint32_t(c - u'@');
            } else if (key_text.size() == 1) {
                // Without VIRTKEY the character is kept as written: "a" gives 97, and with VIRTKEY
                // 65.
                char16_t c = key_text[0];
                // A virtual key of a letter is its upper-case character.
                if (virtkey && c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
                key = c;
            } else {
                // An empty string ends up here, as does one character that takes two UTF-16 units.
                fail_at(at, "an accelerator key is one character or \"^\" and a character");
            }
        }
        // Only a key written as a number can be this large; one from a string is at most a single
        // code unit.
        if (key > 0xFFFF) fail_at(at, "key code out of range");
        entries.push_back({flags, uint16_t(key), uint16_t(command)});
    }
    ByteWriter out;
    for (size_t i = 0; i < entries.size(); ++i) {
        out.u16(uint16_t(entries[i].flags | (i + 1 == entries.size() ? last_entry : 0)));
        out.u16(entries[i].key);
        out.u16(entries[i].command);
        // The padding brings each record to eight bytes.
        out.u16(0);
    }
    add({ResourceId::from_ordinal(resource_type::accelerator), std::move(name), language,
         out.take()},
        where);
}

} // namespace kvt::rc
