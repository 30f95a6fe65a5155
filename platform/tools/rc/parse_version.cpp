// VERSIONINFO: the fixed part (VS_FIXEDFILEINFO) and the BLOCK/VALUE tree, written as the
// VS_VERSIONINFO structure: each node a WORD length (itself and its children), a WORD
// value length (characters for text, bytes for binary values), a WORD type (1 text, 0
// binary), its UTF-16 key, then value and children, each on a DWORD boundary.
#include "resource_format/byte_writer.h"
#include "script_parser.h"

#include <optional>
#include <stdexcept>

namespace kvt::rc {
namespace {

// Text and data are alternatives: write_node takes the text when it is present and the data
// otherwise. A BLOCK has neither, so its value length is 0.
struct VersionNode {
    std::u16string key;
    uint16_t type = 1;                  // 1 text (blocks and text values), 0 binary
    std::optional<std::u16string> text; // a text value
    std::vector<uint8_t> data;          // a binary value
    std::vector<VersionNode> children;
};

// Writes a node and, by recursion, its subtree. Padding before a node is added ahead of its start,
// so it counts towards the parent's length and not the node's own.
void write_node(ByteWriter& out, const VersionNode& node) {
    out.align(4);
    size_t start = out.size();
    out.u16(0); // length, patched below
    // The text length counts the terminator. A value too long for this cast also makes the whole
    // node exceed 0xFFFF bytes, so the check at the end rejects it before a cut-off length can be
    // used.
    out.u16(uint16_t(node.text ? node.text->size() + 1 : node.data.size()));
    out.u16(node.type);
    out.utf16z(node.key);
    // For the root, the three WORDs and the key with its terminator take 6 + 32 = 38 bytes, so two
    // bytes of padding put the value at offset 40.
    out.align(4);
    if (node.text)
        out.utf16z(*node.text);
    else
        out.bytes(node.data);
    for (const VersionNode& child : node.children) write_node(out, child);
    if (out.size() - start > 0xFFFF) throw std::length_error("version information too long");
    // The length is known only once the children are written, hence the placeholder that is
    // patched here.
    out.patch_u16(start, uint16_t(out.size() - start));
}

} // namespace

void ScriptParser::parse_versioninfo(ResourceId name) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    uint16_t language = language_;
    uint32_t file_version[2] = {0, 0}, product_version[2] = {0, 0};
    uint32_t flags_mask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    // Packs up to four 16-bit parts into two DWORDs, the first part in the high half. "1,2,3,4"
    // gives 0x00010002 and 0x00030004; parts left out stay 0, so "5" gives 0x00050000 and 0.
    auto four_part = [&](uint32_t(&into)[2]) {
        uint32_t parts[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            SourceLocation at = lexer_.location();
            uint32_t v = expression().value;
            // A larger part would spill into its neighbour when the parts are shifted together.
            if (v > 0xFFFF) fail_at(at, "a version part is at most 65535");
            parts[i] = v;
            if (!accept_comma()) break;
        }
        into[0] = (parts[0] << 16) | parts[1];
        into[1] = (parts[2] << 16) | parts[3];
    };
    // The fixed statements may come in any order and may be missing; a repeated one overwrites the
    // earlier value. The first token that is none of them ends the loop and must open the block.
    for (;;) {
        const Token& t = lexer_.peek();
        if (t.is_keyword("FILEVERSION")) {
            lexer_.next();
            four_part(file_version);
        } else if (t.is_keyword("PRODUCTVERSION")) {
            lexer_.next();
            four_part(product_version);
        } else if (t.is_keyword("FILEFLAGSMASK")) {
            lexer_.next();
            flags_mask = expression().value;
        } else if (t.is_keyword("FILEFLAGS")) {
            lexer_.next();
            flags = expression().value;
        } else if (t.is_keyword("FILEOS")) {
            lexer_.next();
            os = expression().value;
        } else if (t.is_keyword("FILETYPE")) {
            lexer_.next();
            type = expression().value;
        } else if (t.is_keyword("FILESUBTYPE")) {
            lexer_.next();
            subtype = expression().value;
        } else if (t.is_keyword("LANGUAGE")) {
            lexer_.next();
            language = language_arguments();
        } else if (t.is_keyword("CHARACTERISTICS") || t.is_keyword("VERSION")) {
            lexer_.next();
            expression();
        } else {
            break;
        }
    }

    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    // The root's value is the fixed structure, which is binary, so its length is counted in bytes:
    // 13 DWORDs, 52.
    root.type = 0;
    ByteWriter fixed;
    fixed.u32(0xFEEF04BD); // signature
    fixed.u32(0x00010000); // structure version
    fixed.u32(file_version[0]);
    fixed.u32(file_version[1]);
    fixed.u32(product_version[0]);
    fixed.u32(product_version[1]);
    fixed.u32(flags_mask);
    fixed.u32(flags);
    fixed.u32(os);
    fixed.u32(type);
    fixed.u32(subtype);
    fixed.u32(0); // file date
    fixed.u32(0);
    root.data = fixed.take();

    // Reads one BEGIN/END block into children and calls itself for each nested BLOCK. The tree is
    // built completely before anything is written, because each node's length covers its children.
    auto parse_block = [&](auto& self, std::vector<VersionNode>& children) -> void {
        expect_begin("version block");
        while (!accept_end()) {
            Token keyword = lexer_.next();
            VersionNode node;
            if (keyword.is_keyword("BLOCK")) {
                node.key = string_text("the block's name");
                self(self, node.children);
                children.push_back(std::move(node));
                continue;
            }
            if (!keyword.is_keyword("VALUE"))
                fail_at(keyword.where, "expected BLOCK or VALUE, found " + describe(keyword));
            node.key = string_text("the value's name");
            bool any_string = false, any_number = false;
            ByteWriter binary;
            std::u16string text;
            // A string may follow without a comma, while a number needs one before it. Strings are
            // joined with nothing between them, so "ab", "cd" becomes "abcd".
            while (accept_comma() || lexer_.peek().kind == TokenKind::String) {
                if (lexer_.peek().kind == TokenKind::String) {
                    text += string_text("a value");
                    any_string = true;
                } else {
                    Value v = expression();
                    // The L suffix decides the width: 0x409, 1200 gives two WORDs, four bytes in
                    // all, while 0x409L takes a DWORD by itself.
                    if (v.is_long)
                        binary.u32(v.value);
                    else
                        binary.u16(uint16_t(v.value));
                    any_number = true;
                }
            }
            if (any_string && any_number)
                fail_at(keyword.where, "a VALUE holds either text or numbers, not both");
            if (any_number) {
                node.type = 0;
                node.data = binary.take();
            } else {
                // A VALUE with nothing after its name also ends up here. Its text is empty but
                // present, so it is written as a lone terminator with value length 1.
                node.text = std::move(text);
            }
            children.push_back(std::move(node));
        }
    };
    parse_block(parse_block, root.children);

    ByteWriter out;
    try {
        write_node(out, root);
    } catch (const std::length_error&) {
        // write_node knows no script position, so its exception is turned into an error at the
        // resource's own location.
        fail_at(where, "version information is longer than 65535 bytes");
    }
    add({ResourceId::from_ordinal(resource_type::version), std::move(name), language, out.take()},
        where);
}

} // namespace kvt::rc
