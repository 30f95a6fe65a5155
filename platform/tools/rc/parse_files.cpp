// Resources made of data: RCDATA and user-defined types (a file's bytes or inline BEGIN
// data END), BITMAP (the file without its 14-byte file header), and ICON/CURSOR files,
// which are split into one RT_ICON/RT_CURSOR resource per image plus the group directory
// (RT_GROUP_ICON/RT_GROUP_CURSOR) that names them by ordinal.
#include "resource_format/byte_writer.h"
#include "script_parser.h"

#include <span>

namespace kvt::rc {
namespace {

// Reads little-endian without a bounds check: the caller must have made sure that two bytes exist
// from at on, or four for get_u32().
uint16_t get_u16(std::span<const uint8_t> d, size_t at) {
    return uint16_t(d[at] | (d[at + 1] << 8));
}
uint32_t get_u32(std::span<const uint8_t> d, size_t at) {
    return uint32_t(get_u16(d, at)) | (uint32_t(get_u16(d, at + 2)) << 16);
}

// The BITMAPINFOHEADER fields of an image, when it is a DIB (not a PNG image).
struct DibHeader {
    int32_t width;
    int32_t height; // twice the image: the XOR and AND masks
    uint16_t planes;
    uint16_t bit_count;
};
std::optional<DibHeader> dib_header(std::span<const uint8_t> image) {
    // The last field read below takes bytes 14 and 15, so 16 bytes are the least that can be
    // looked at.
    if (image.size() < 16) return std::nullopt;
    uint32_t header_size = get_u32(image, 0);
    // A PNG image fails here: its first bytes 89 50 4E 47 read as 0x474E5089, far more than the
    // image's size. The 12-byte core header is turned down too, as its fields are laid out
    // differently.
    if (header_size < 40 || header_size > image.size()) return std::nullopt;
    return DibHeader{int32_t(get_u32(image, 4)), int32_t(get_u32(image, 8)), get_u16(image, 12),
                     get_u16(image, 14)};
}

} // namespace

// Also reads the creation data of dialog controls. The items are packed with nothing between them:
// 1, 2L, "ab" takes 2 + 4 + 2 = 8 bytes.
std::vector<uint8_t> ScriptParser::inline_data() {
    expect_begin("data");
    ByteWriter out;
    while (!accept_end()) {
        if (lexer_.peek().kind == TokenKind::String) {
            // Strings are stored as written, without a terminator: narrow ones in the
            // script's code page (UTF-8), L"" ones as UTF-16.
            Token s = lexer_.next();
            if (s.wide)
                out.utf16(s.units);
            else
                out.bytes(
                    std::span(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size()));
        } else {
            if (!starts_expression(lexer_.peek()))
                fail("expected a number or a string, found " + describe(lexer_.peek()));
            Value v = expression();
            if (v.is_long)
                out.u32(v.value);
            else
                out.u16(uint16_t(v.value));
        }
        // The comma is optional, so strings written side by side simply join.
        accept_comma();
    }
    return out.take();
}

void ScriptParser::parse_data_resource(ResourceId type, ResourceId name) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    uint16_t language = language_;
    optional_statements(language);
    std::vector<uint8_t> data;
    // Tested first, because BEGIN would otherwise be read as the name of a file.
    if (at_begin()) {
        data = inline_data();
    } else if (!type.is_name && type.ordinal == resource_type::dlg_include) {
        // The header the dialog editor used: the name itself is the data.
        Token s = lexer_.next();
        if (s.kind != TokenKind::String) fail_at(s.where, "expected the header's name");
        data.assign(s.bytes.begin(), s.bytes.end());
        // A string token carries no terminator, so it is added here.
        data.push_back(0);
    } else {
        // Whether the name was quoted, and where it stands, must be noted before file_argument()
        // consumes it.
        bool quoted = lexer_.peek().kind == TokenKind::String;
        SourceLocation at = lexer_.location();
        std::string file = file_argument();
        // "NAME TYPE word" where the word is no file name is a statement this compiler
        // does not know rather than a user-defined resource.
        if (type.is_name && !quoted && file.find_first_of("./") == std::string::npos)
            fail_at(where, "unknown statement or resource type '" + name.describe() + " " +
                               type.describe() + "'");
        data = read_file(file, at);
    }
    add({std::move(type), std::move(name), language, std::move(data)}, where);
}

void ScriptParser::parse_bitmap(ResourceId name) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    uint16_t language = language_;
    optional_statements(language);
    std::string file = file_argument();
    std::vector<uint8_t> bytes = read_file(file, where);
    // The least size is the 14-byte file header plus 12 bytes, the smallest DIB header. It is
    // tested first so that the two signature bytes exist when they are read.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        fail_at(where, "'" + file + "' is not a bitmap file");
    std::vector<uint8_t> data(bytes.begin() + 14, bytes.end());
    add({ResourceId::from_ordinal(resource_type::bitmap), std::move(name), language,
         std::move(data)},
        where);
}

// Checks the file's directory, then adds one resource per image while building the group, which is
// added last under the script's name. A 16-byte entry of the file becomes 14 bytes in the group,
// because a two-byte ordinal takes the place of the four-byte offset.
void ScriptParser::parse_icon_group(ResourceId name, bool cursor) {
    SourceLocation where = lexer_.location();
    skip_memory_options();
    uint16_t language = language_;
    optional_statements(language);
    std::string file = file_argument();
    std::vector<uint8_t> bytes = read_file(file, where);
    std::span<const uint8_t> d(bytes);
    const char* what = cursor ? "cursor" : "icon";
    // The code below relies on this not returning: each check guards the reads that come after it.
    auto bad = [&](const std::string& why) {
        fail_at(where, "'" + file + "' is not a valid " + what + " file: " + why);
    };
    if (d.size() < 6 || get_u16(d, 0) != 0) bad("no icon directory");
    uint16_t file_type = get_u16(d, 2);
    if (file_type != (cursor ? 2 : 1))
        bad(file_type == 1 || file_type == 2 ? "wrong kind of file" : "bad type");
    uint16_t count = get_u16(d, 4);
    if (count == 0) bad("no images");
    // Covers all entries at once, so the loop can read the 16 bytes of each without further tests.
    if (d.size() < 6 + size_t(count) * 16) bad("truncated directory");

    uint16_t image_type = cursor ? resource_type::cursor : resource_type::icon;
    // A reference to the parser's counter, so numbering goes on from one group to the next instead
    // of starting over.
    uint16_t& next_ordinal = cursor ? next_cursor_ordinal_ : next_icon_ordinal_;
    // Looks for the type and ordinal in seen_, whatever else the key holds. If 3 and 4 are there
    // and the counter stands at 3, the next image gets 5.
    auto ordinal_taken = [&](uint16_t ordinal) {
        for (const auto& [key, location] : seen_)
            if (std::get<0>(key) == ResourceId::from_ordinal(image_type) &&
                std::get<1>(key) == ResourceId::from_ordinal(ordinal))
                return true;
        return false;
    };

    ByteWriter group;
    group.u16(0);
    group.u16(cursor ? 2 : 1);
    group.u16(count);
    for (uint16_t i = 0; i < count; ++i) {
        size_t e = 6 + size_t(i) * 16;
        uint8_t width = d[e], height = d[e + 1], colors = d[e + 2];
        // In an icon file these fields are the planes and the bit count, in a cursor file the hot
        // spot's x and y.
        uint16_t planes_or_x = get_u16(d, e + 4), bits_or_y = get_u16(d, e + 6);
        uint32_t size = get_u32(d, e + 8), offset = get_u32(d, e + 12);
        // The subtraction avoids a sum that wraps: offset 0x10 and size 0xFFFFFFF8 would add up to
        // 8 in 32 bits and seem to fit.
        if (size == 0 || offset > d.size() || size > d.size() - offset)
            bad("image " + std::to_string(i + 1) + " lies outside the file");
        std::span<const uint8_t> image = d.subspan(offset, size);
        auto dib = dib_header(image);

        while (ordinal_taken(next_ordinal)) ++next_ordinal;
        // Counting past 65535 wraps the 16-bit counter to 0, which therefore means that no ordinal
        // is left.
        if (next_ordinal == 0) fail_at(where, std::string("too many ") + what + " images");
        uint16_t ordinal = next_ordinal++;

        ByteWriter data;
        if (cursor) {
            data.u16(planes_or_x); // hot spot
            data.u16(bits_or_y);
        }
        data.bytes(image);
        add({ResourceId::from_ordinal(image_type), ResourceId::from_ordinal(ordinal), language,
             data.take()},
            where);

        if (cursor) {
            // A size byte of 0 stands for 256. Without a DIB header the height is doubled to match
            // what a DIB states for its two masks, so a 32 by 32 cursor is listed as 32 by 64
            // either way.
            group.u16(dib ? uint16_t(dib->width) : uint16_t(width ? width : 256));
            group.u16(dib ? uint16_t(dib->height) : uint16_t((height ? height : 256) * 2));
            group.u16(dib ? dib->planes : 1);
            group.u16(dib ? dib->bit_count : 0);
            // The hot spot written in front of the image adds four bytes to the resource.
            group.u32(size + 4);
        } else {
            group.u8(width);
            group.u8(height);
            group.u8(colors);
            group.u8(0);
            // A zero in the file's directory is filled in from the image's own header; for an
            // image without a DIB header it stays zero.
            group.u16(planes_or_x == 0 && dib ? dib->planes : planes_or_x);
            group.u16(bits_or_y == 0 && dib ? dib->bit_count : bits_or_y);
            group.u32(size);
        }
        group.u16(ordinal);
    }
    add({ResourceId::from_ordinal(cursor ? resource_type::group_cursor : resource_type::group_icon),
         std::move(name), language, group.take()},
        where);
}

} // namespace kvt::rc
