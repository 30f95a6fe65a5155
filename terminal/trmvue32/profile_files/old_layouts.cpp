// Reading the two older profile layouts field by field into the current record.
#include "old_layouts.h"

#include "app_state.h"
#include "kvtut32.h"
#include "profile_io.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace trmvue32 {
namespace {

// Old function codes 1..85 in order.
constexpr std::array<std::uint16_t, 85> kFunctionEntries = {
    0x0242, 0x0D00, 0x0D00, 0x0D00, 0x0243, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, // 1-10
    0x0206, 0x0207, 0x0208, 0x0209, 0x020A, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F, // 11-20
    0x0210, 0x0211, 0x0212, 0x0213, 0x0214, 0x0215, 0x0216, 0x0217, 0x0218, 0x0219, // 21-30
    0x021A, 0x021B, 0x021C, 0x021D, 0x021E, 0x023C, 0x023E, 0x021F, 0x0220, 0x0221, // 31-40
    0x0222, 0x0223, 0x0224, 0x0225, 0x0226, 0x0227, 0x0228, 0x0229, 0x022A, 0x022B, // 41-50
    0x022C, 0x0234, 0x0235, 0x0236, 0x0238, 0x0231, 0x0232, 0x0233, 0x023A, 0x022E, // 51-60
    0x022F, 0x0230, 0x022D, 0x0237, 0x0239, 0x0130, 0x0130, 0x0102, 0x0D00, 0x0124, // 61-70
    0x0106, 0x0169, 0x0130, 0x0124, 0x0130, 0x0124, 0x0D00, 0x0D00, 0x0D00, 0x0D00, // 71-80
    0x0244, 0x023B, 0x012D, 0x012A, 0x012B};                                        // 81-85

// The index needs 16 bits because key map indexes run up to 0x758, while an old position is a
// single byte of the old map.
struct PositionIndex {
    std::uint8_t position;
    std::uint16_t index;
};

// Old key position -> key map index; positions not listed map to no key.
constexpr PositionIndex kPositions[] = {
    {0x01, 0x53B}, {0x02, 0x53C}, {0x03, 0x53D}, {0x04, 0x53E}, {0x05, 0x53F}, {0x06, 0x540},
    {0x07, 0x541}, {0x08, 0x542}, {0x09, 0x543}, {0x0B, 0x544}, {0x0E, 0x00E}, {0x10, 0x210},
    {0x11, 0x211}, {0x12, 0x212}, {0x13, 0x213}, {0x14, 0x214}, {0x15, 0x215}, {0x16, 0x216},
    {0x17, 0x217}, {0x18, 0x218}, {0x19, 0x219}, {0x1A, 0x21A}, {0x1B, 0x21B}, {0x1C, 0x21C},
    {0x1E, 0x21E}, {0x1F, 0x21F}, {0x20, 0x220}, {0x21, 0x221}, {0x22, 0x222}, {0x23, 0x223},
    {0x24, 0x224}, {0x25, 0x225}, {0x26, 0x226}, {0x27, 0x227}, {0x28, 0x228}, {0x29, 0x229},
    {0x2B, 0x22B}, {0x2C, 0x22C}, {0x2D, 0x22D}, {0x2E, 0x22E}, {0x2F, 0x22F}, {0x30, 0x230},
    {0x31, 0x231}, {0x32, 0x232}, {0x33, 0x233}, {0x34, 0x234}, {0x35, 0x235}, {0x37, 0x237},
    {0x39, 0x239}, {0x3B, 0x03B}, {0x3C, 0x03C}, {0x3D, 0x03D}, {0x3E, 0x03E}, {0x40, 0x040},
    {0x41, 0x041}, {0x42, 0x042}, {0x43, 0x043}, {0x44, 0x044}, {0x47, 0x047}, {0x48, 0x048},
    {0x49, 0x049}, {0x4A, 0x04A}, {0x4B, 0x04B}, {0x4C, 0x04C}, {0x4D, 0x04D}, {0x4E, 0x04E},
    {0x4F, 0x04F}, {0x50, 0x050}, {0x51, 0x051}, {0x52, 0x052}, {0x53, 0x053}, {0x54, 0x13B},
    {0x55, 0x13C}, {0x56, 0x13D}, {0x57, 0x13E}, {0x58, 0x13F}, {0x59, 0x140}, {0x5A, 0x141},
    {0x5B, 0x142}, {0x5C, 0x143}, {0x5D, 0x144}, {0x5E, 0x33B}, {0x5F, 0x33C}, {0x60, 0x33D},
    {0x61, 0x33E}, {0x62, 0x33F}, {0x63, 0x340}, {0x64, 0x341}, {0x65, 0x342}, {0x66, 0x343},
    {0x67, 0x344}, {0x68, 0x23B}, {0x69, 0x23C}, {0x6A, 0x23D}, {0x6B, 0x23E}, {0x6C, 0x23F},
    {0x6D, 0x240}, {0x6E, 0x241}, {0x6F, 0x242}, {0x70, 0x243}, {0x71, 0x244}, {0x72, 0x374},
    {0x73, 0x34B}, {0x74, 0x34D}, {0x75, 0x34F}, {0x76, 0x351}, {0x77, 0x347}, {0x78, 0x202},
    {0x79, 0x203}, {0x7A, 0x204}, {0x7B, 0x205}, {0x7C, 0x206}, {0x7D, 0x207}, {0x7E, 0x208},
    {0x7F, 0x209}, {0x80, 0x20A}, {0x81, 0x20B}, {0x82, 0x20C}, {0x83, 0x20D}, {0x84, 0x349},
    {0x85, 0x057}, {0x86, 0x058}, {0x87, 0x157}, {0x88, 0x158}, {0x89, 0x357}, {0x8A, 0x358},
    {0x8B, 0x257}, {0x8C, 0x258}, {0x8D, 0x348}, {0x8E, 0x34A}, {0x8F, 0x34C}, {0x90, 0x34E},
    {0x91, 0x350}, {0x92, 0x352}, {0x93, 0x353}, {0x95, 0x335}, {0x96, 0x337}, {0x97, 0x267},
    {0x98, 0x268}, {0x99, 0x269}, {0x9B, 0x26B}, {0x9D, 0x26D}, {0x9F, 0x26F}, {0xA0, 0x270},
    {0xA1, 0x271}, {0xA2, 0x272}, {0xA3, 0x273}, {0xA4, 0x299}, {0xA5, 0x20F}, {0xA6, 0x27C},
    {0xAA, 0x001}, {0xAB, 0x045}, {0xAC, 0x046}, {0xB0, 0x067}, {0xB1, 0x068}, {0xB2, 0x069},
    {0xB4, 0x06B}, {0xB6, 0x06D}, {0xB8, 0x06F}, {0xB9, 0x070}, {0xBA, 0x071}, {0xBB, 0x072},
    {0xBC, 0x073}, {0xBD, 0x07C}, {0xBE, 0x04A}, {0xC0, 0x16B}, {0xC1, 0x16D}, {0xC2, 0x16F},
    {0xC3, 0x171}, {0xC4, 0x167}, {0xC5, 0x169}, {0xC6, 0x168}, {0xC7, 0x170}, {0xC8, 0x172},
    {0xC9, 0x174}, {0xCA, 0x31C}, {0xCB, 0x345}, {0xCC, 0x30E}, {0xCD, 0x301}, {0xCE, 0x20E},
    {0xCF, 0x4E1}, {0xD0, 0x63B}, {0xD1, 0x63C}, {0xD2, 0x63D}, {0xD3, 0x63E}, {0xD4, 0x63F},
    {0xD5, 0x640}, {0xD6, 0x641}, {0xD7, 0x642}, {0xD8, 0x643}, {0xD9, 0x644}, {0xDA, 0x657},
    {0xDB, 0x658}, {0xE0, 0x73B}, {0xE1, 0x73C}, {0xE2, 0x73D}, {0xE3, 0x73E}, {0xE4, 0x73F},
    {0xE5, 0x740}, {0xE6, 0x741}, {0xE7, 0x742}, {0xE8, 0x743}, {0xE9, 0x744}, {0xEA, 0x757},
    {0xEB, 0x758}, {0xF0, 0x147}, {0xF1, 0x148}, {0xF2, 0x149}, {0xF4, 0x14B}, {0xF5, 0x14C},
    {0xF6, 0x14D}, {0xF8, 0x14F}, {0xF9, 0x150}, {0xFA, 0x151}, {0xFB, 0x152}, {0xFC, 0x153}};
// Holds the table to its row count, so a row dropped or added by mistake while editing stops the
// build instead of shifting which keys convert.
static_assert(std::size(kPositions) == 216);

// Low byte first: the bytes 0x56 0x51 give 0x5156, the "VQ" signature. There is no bounds check,
// so the caller must make sure that at + 1 lies inside b.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit. The caller must make sure that at + 3 lies inside b.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A text field of the old file: up to its NUL and at most width - 1 characters.
std::string old_text(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
    // The width limit ends the loop when the field has no NUL, so a 32-byte field gives at most 31
    // characters and the next field is never read as part of this one.
    std::string out;
    for (std::size_t i = 0; i + 1 < width && b[at + i] != 0; ++i) out += char(b[at + i]);
    return out;
}

// Where the fields lie in each old layout.
struct OldOffsets {
    std::size_t size;
    // Three 16-bit words in a row, at +0, +2 and +4.
    std::size_t mode_words;
    // A 32-byte face name, then the cell size word at +32 and three single bytes at +34, +35 and
    // +36.
    std::size_t font_face;
    std::size_t keyboard_map;
    std::size_t colours; // bold in colour
    // Ten slots of 100 bytes each, so the last one starts at +900.
    std::size_t alt_scripts;
    // The backspace code is the word right after it, at +2.
    std::size_t terminal_id;
};

// From the mode words on, each field lies 280 bytes further into the first layout than into the
// second (872 against 592, 2035 against 1755). The fields before them share their offsets, which
// convert therefore holds as plain numbers.
constexpr OldOffsets kFirst{kFirstLayoutSize, 872, 880, 917, 1017, 1035, 2035};
constexpr OldOffsets kSecond{kSecondLayoutSize, 592, 600, 637, 737, 755, 1755};

std::string us101_directory() {
    std::array<char, 100> directory{};
    // A negative result gives an empty directory, which ProfileJoinPath turns into a path that
    // starts with a bare backslash; the conversion goes on either way.
    if (GetFileLocationKVT("us101.kqv", "KVT_CFG", directory.data(), int(directory.size())) < 0)
        return {};
    return directory.data();
}

// Reads at fixed offsets without checking them, so b must have exactly the size of the layout that
// o describes. ProfileConvertOld makes sure of that before it calls.
ConvertedProfile convert(std::span<const std::uint8_t> b, const OldOffsets& o, bool first) {
    ConvertedProfile c;
    SessionProfile& p = c.record;
    // The record starts as the old file's bytes: what neither the defaults nor the conversion
    // set (the telnet word at 598 among them) keeps them.
    std::memcpy(&p, b.data(), std::min(b.size(), kProfileSize));
    // Has to come after the raw copy and before the field assignments below: earlier, the copy
    // would overwrite the defaults; later, the defaults would overwrite the converted values.
    ProfileSetDefaults(p);
    if (first) {
        // The first layout ends at byte 2039, before the offsets where the second keeps its
        // transport name (2261) and scroll rate (2270), so both get fixed values here.
        set_field_text(p.transport_name, "tnprot");
        p.scroll_rate = 2;
    }
    const std::string cfg = us101_directory();
    set_field_text(p.keyboard_map, ProfileJoinPath(cfg, "US101.KQV"));
    // Returned beside the record, because the record's own keyboard_map now names US101.KQV and
    // the old path would otherwise be lost to the map upgrade.
    c.old_map_path = old_text(b, o.keyboard_map, 100);
    set_field_text(p.keypad_map, ProfileJoinPath(cfg, "STD.DQV"));
    if (!first) set_field_text(p.transport_name, old_text(b, 2261, 9));
    set_field_text(p.host_name, old_text(b, 2, 256));
    set_field_text(p.session_name, old_text(b, 258, 32));
    set_field_text(p.reserved_name, old_text(b, 290, 32));
    set_field_text(p.logon_script, old_text(b, 322, 100));
    set_field_text(p.font_face, old_text(b, o.font_face, 32));
    p.lines = std::int16_t(le16(b, 422));
    p.columns = std::int16_t(le16(b, 424));
    p.buffer_lines = std::int16_t(le16(b, 426));
    // The ruler and the answerback are copied as raw bytes of full field length, not through
    // old_text, so a zero byte inside them does not cut them short.
    std::memcpy(p.tab_ruler.data(), b.data() + 428, p.tab_ruler.size());
    std::memcpy(p.answerback.data(), b.data() + 560, p.answerback.size());
    p.mode_word1 = le16(b, o.mode_words);
    p.mode_word2 = le16(b, o.mode_words + 2);
    p.mode_word3 = le16(b, o.mode_words + 4);
    // In the first layout this is 880 + 32 = 912, followed by single bytes at 914, 915 and 916;
    // the keyboard map path starts right after them at 917.
    p.font_cell_size = le16(b, o.font_face + 32);
    p.font_charset = b[o.font_face + 34];
    p.fit_font_to_window = b[o.font_face + 35];
    p.national_charset = b[o.font_face + 36];
    // The colour block takes 18 bytes with no padding: words at +0, +6 and +16, 32-bit colours at
    // +2, +8 and +12. In the first layout it runs from 1017 to 1034, just before the scripts at
    // 1035.
    p.bold_in_colour = le16(b, o.colours);
    p.bold_colour = le32(b, o.colours + 2);
    p.system_colours = le16(b, o.colours + 6);
    p.text_colour = le32(b, o.colours + 8);
    p.background_colour = le32(b, o.colours + 12);
    p.reserved_853 = le16(b, o.colours + 16);
    for (std::size_t slot = 0; slot < 10; ++slot) {
        const std::size_t at = o.alt_scripts + 100 * slot;
        // An empty slot is neither copied nor counted, but the slot number is kept: with only
        // slots 0 and 9 filled, the scripts stay in 0 and 9 and the count is 2.
        if (b[at] == 0) continue;
        std::memcpy(p.old_alt_scripts[slot].data(), b.data() + at, 100);
        ++c.alt_scripts;
    }
    p.terminal_id = le16(b, o.terminal_id);
    p.backspace_code = le16(b, o.terminal_id + 2);
    if (!first) {
        // Second layout only: in the first, offset 1759 falls inside the eighth script slot (1735
        // to 1834) and would yield script text. The controls run from 1761 up to the transport
        // name at 2261.
        p.transport_service = le16(b, 1759);
        std::memcpy(p.transport_controls.data(), b.data() + 1761, p.transport_controls.size());
        p.scroll_rate = std::int16_t(le16(b, 2270));
        const std::uint16_t m1 = p.mode_word1, m2 = p.mode_word2, m3 = p.mode_word3;
        // The tests are ordered, and bit 0x0002 of the first word wins over the others. Words
        // 0x0002, 0x0001, 0x0010 give 0; with the first word 0 the same others give 2; clearing
        // 0x0010 as well gives 3; all zero gives 1.
        if ((m1 & 0x0002) != 0)
            p.emulation = 0;
        else if ((m2 & 0x0001) != 0)
            p.emulation = (m3 & 0x0010) != 0 ? 2 : 3;
        else
            p.emulation = 1;
        p.scan_code_mode = 0;
        set_field_text(p.terminal_type, "");
    }
    return c;
}

} // namespace

// Signature and exact size must both match, since the size is what keeps the fixed offsets of
// convert inside the bytes. A "QI" file of 2349 bytes is refused like an unknown one.
std::optional<ConvertedProfile> ProfileConvertOld(std::span<const std::uint8_t> bytes) {
    // The signature takes two bytes, so anything shorter must be turned away before le16 reads it.
    if (bytes.size() < 2) return std::nullopt;
    const std::uint16_t signature = le16(bytes, 0);
    if (signature == kFirstLayoutSignature && bytes.size() == kFirstLayoutSize)
        return convert(bytes, kFirst, true);
    if (signature == kSecondLayoutSignature && bytes.size() == kSecondLayoutSize)
        return convert(bytes, kSecond, false);
    return std::nullopt;
}

// Codes count from 1 and the table from 0: code 1 gives 0x0242, code 85 gives 0x012B. Codes 0 and
// 86 fall outside and give 0.
std::uint16_t OldFunctionEntry(int code) {
    return code >= 1 && code <= 85 ? kFunctionEntries[std::size_t(code - 1)] : 0;
}

// Searches the table from the start. Since 0 means "no key", index 0 can never be a target;
// position 0x0A, which is not listed, gives 0.
int OldKeyPosition(int position) {
    for (const PositionIndex& p : kPositions)
        if (p.position == position) return p.index;
    return 0;
}

// Writes only the entries it has a conversion for and does not clear the map first, so whatever
// the caller put there stays for the other keys. Positions run upwards, and where two share an
// index (0x4A and 0xBE both give 0x04A) the higher one wins if both hold a usable code.
void ConvertOldKeyMap(std::span<const std::uint8_t, 256> positions, std::span<std::uint16_t> map) {
    for (int p = 0; p < 256; ++p) {
        const int code = positions[std::size_t(p)];
        const std::uint16_t entry = OldFunctionEntry(code);
        const int index = OldKeyPosition(p);
        // Codes above 85 are dropped here through their zero entry. Entry 0x0D00, which code 2
        // gives, is not zero and is written.
        if (code == 0 || entry == 0 || index == 0) continue;
        // Table indexes reach 0x758; those beyond the end of a smaller map are left out without
        // notice.
        if (std::size_t(index) < map.size()) map[std::size_t(index)] = entry;
        // These two positions fill each other's index too, as 0x237 and 0x337 differ only in bit
        // 0x100. With both set, 0x96 comes later and decides both entries.
        if ((p == 0x37 || p == 0x96) && std::size_t(index ^ 0x100) < map.size())
            map[std::size_t(index ^ 0x100)] = entry;
    }
}

std::string SetFileExtension(std::string_view name, std::string_view extension) {
    // The dot itself is kept from the name: "MYMAP.WIN" has it at 5, so the first 6 characters
    // stay and "KQV" follows.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string(name) + "." + std::string(extension);
    return std::string(name.substr(0, dot + 1)) + std::string(extension);
}

} // namespace trmvue32
