// The byte codings of the copy paths.
#include "copy/transfer_coding.h"

#include <algorithm>
#include <array>

namespace ftpdrv {

namespace {

// One bit per byte value: set for the bytes that do not occur in text.
constexpr std::array<std::uint8_t, 32> make_binary_set() {
    std::array<std::uint8_t, 32> set{};
    // Byte b lives in bit b % 8 of element b / 8, so 26 sets bit 2 of set[3]; is_binary must index
    // the same way.
    const auto mark = [&set](int from, int to) {
        for (int b = from; b <= to; ++b) set[b / 8] |= static_cast<std::uint8_t>(1 << (b % 8));
    };
    mark(0, 8);
    // Starting at 14 leaves 9 to 13 (tab, LF, VT, FF, CR) out of the set, so line ends and tabs
    // never make a block binary.
    mark(14, 31);
    mark(127, 144);
    mark(149, 149);
    mark(152, 159);
    return set;
}

constexpr auto kBinarySet = make_binary_set();

constexpr bool is_binary(unsigned char b) {
    return kBinarySet[b / 8] & (1 << (b % 8));
}

// These checks pin the edges of the ranges at compile time, so a wrong bound in make_binary_set
// stops the build.
static_assert(!is_binary('\t') && !is_binary('\n') && !is_binary('\f') && !is_binary('\r'));
static_assert(is_binary(0) && is_binary(26) && is_binary(127) && is_binary(149));
static_assert(!is_binary(145) && !is_binary(150) && !is_binary(160) && !is_binary(255));

constexpr char kFF = '\xff';

} // namespace

bool has_binary_byte(std::string_view block) {
    for (const char c : block)
        if (is_binary(static_cast<unsigned char>(c))) return true;
    return false;
}

int guess_file_type(std::string_view block) {
    // The binary test comes first because image data often holds CR or LF bytes too. An empty
    // block falls through to 0, which relay puts to the user only when bytes were received.
    if (has_binary_byte(block)) return 3;
    if (block.find_first_of("\r\n") == std::string_view::npos) return 0;
    return 1;
}

namespace {

// The line ends of VMS text: LF alone, or CR, CR LF and FF. 0 when both or neither occur.
int vms_line_end_kind(std::string_view block) {
    bool bare_lf = false;
    bool cr_or_ff = false;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // An LF at index 0 counts as bare, since the byte before it is unknown. The LF of a CR LF
        // pair is skipped here and its CR counts below, so "a\nb\r\n" sets both flags and gives 0.
        if (block[i] == '\n' && (i == 0 || block[i - 1] != '\r')) bare_lf = true;
        if (block[i] == '\r' || block[i] == '\f') cr_or_ff = true;
    }
    if (bare_lf == cr_or_ff) return 0;
    return bare_lf ? 6 : 7;
}

constexpr std::size_t kLongestVmsRecord = 512;

// Walks the block as variable-length records: a 16-bit little-endian length, the data and a
// pad byte after odd lengths. The last complete record decides between text and binary.
int vms_record_kind(std::string_view block) {
    int kind = 0;
    std::size_t at = 0;
    // The subtraction cannot wrap: at grows only by records that fit in the block.
    while (block.size() - at >= 2) {
        const std::size_t length =
            static_cast<unsigned char>(block[at]) |
            static_cast<std::size_t>(static_cast<unsigned char>(block[at + 1])) << 8;
        if (length > kLongestVmsRecord) return 16;
        // The bytes 05 00 give length 5 and a whole of 2 + 5 + 1 = 8.
        const std::size_t whole = 2 + length + (length & 1);
        // A record cut off by the end of the block is not judged; the last complete one keeps its
        // say.
        if (whole > block.size() - at) break;
        kind = has_binary_byte(block.substr(at + 2, length)) ? 9 : 8;
        at += whole;
    }
    // Binary data in which not even one record fits is not in records: it must not be taken
    // for text and have its line ends rewritten.
    return kind == 0 ? 16 : kind;
}

} // namespace

int guess_vms_file_type(std::string_view block) {
    // Records of up to 512 bytes have 0, 1 or 2 as the high length byte, all in the binary set, so
    // a block with a complete length field of that kind reaches the record walk even when its data
    // is text.
    if (!has_binary_byte(block)) return vms_line_end_kind(block);
    return vms_record_kind(block);
}

void VmsConverter::convert(std::string_view in, std::string& out) {
    switch (kind_) {
    case 6:
        for (const char c : in) {
            if (c == '\n')
                out += "\r\n";
            else if (c == '\r' && relay_)
                out.append("\r\0", 2);
            else
                out += c;
        }
        return;
    case 7:
        for (const char c : in) {
            // A CR is held until the next byte shows whether an LF belongs to it, even across
            // blocks. Any other byte goes on to the tests below, so "\r\r" holds the second CR and
            // ends two lines.
            if (held_cr_) {
                held_cr_ = false;
                out += "\r\n";
                if (c == '\n') continue;
            }
            if (c == '\r')
                held_cr_ = true;
            else if (c == '\f')
                out += "\r\n\f";
            else
                out += c;
        }
        return;
    case 8:
        // Length bytes are taken singly and data in runs, with the position kept in record_ and
        // remaining_, so a block may end anywhere in a record. 03 00 "abc" and a pad byte become
        // "abc\r\n".
        for (std::size_t i = 0; i < in.size();) {
            const auto byte = static_cast<unsigned char>(in[i]);
            switch (record_) {
            case Record::length_low:
                remaining_ = byte;
                record_ = Record::length_high;
                ++i;
                break;
            case Record::length_high:
                remaining_ = static_cast<std::uint16_t>(remaining_ | byte << 8);
                // The parity is saved now because remaining_ counts down to 0 before the pad is
                // due.
                odd_ = remaining_ & 1;
                record_ = Record::data;
                ++i;
                break;
            case Record::data: {
                const std::size_t take = std::min<std::size_t>(remaining_, in.size() - i);
                out.append(in.substr(i, take));
                i += take;
                remaining_ = static_cast<std::uint16_t>(remaining_ - take);
                break;
            }
            case Record::pad:
                record_ = Record::length_low;
                ++i;
                break;
            }
            // A record ends when its data is complete, also an empty one.
            if (record_ == Record::data && remaining_ == 0) {
                out += "\r\n";
                record_ = odd_ ? Record::pad : Record::length_low;
            }
        }
        return;
    default:
        out.append(in);
    }
}

void VmsConverter::finish(std::string& out) {
    if (held_cr_) out += "\r\n";
    held_cr_ = false;
}

void encode_nvt_text(std::string_view in, bool& after_cr, std::string& out) {
    for (const char c : in) {
        // The NUL waits for the byte after the CR, because an LF there would make it a line end:
        // "a\rb" goes out as a, CR, NUL, b.
        if (after_cr && c != '\n') out += '\0';
        if (c == '\n' && !after_cr) out += '\r';
        // A dropped Ctrl-Z still counts as the previous byte, so CR, Ctrl-Z, LF goes out as CR NUL
        // CR LF.
        after_cr = c == '\r';
        if (c != '\x1a') out += c;
    }
}

void decode_nvt_text(std::string_view in, bool& held_cr, std::string& out) {
    for (const char c : in) {
        if (held_cr) {
            held_cr = false;
            if (c == '\n') {
                out += '\n';
                continue;
            }
            // The held CR was a bare one. A NUL after it is swallowed, while another CR is held in
            // turn, so CR CR LF becomes CR LF.
            out += '\r';
            if (c == '\0') continue;
        }
        if (c == '\r')
            held_cr = true;
        else
            out += c;
    }
}

void end_nvt_text(bool& held_cr, std::string& out) {
    if (held_cr) out += '\r';
    held_cr = false;
}

void encode_records(std::string_view in, bool& pending_cr, std::string& out) {
    for (const char c : in) {
        if (pending_cr) {
            pending_cr = false;
            if (c == '\n') {
                out += kFF;
                out += '\x01';
                continue;
            }
            out += '\r';
        }
        if (c == '\r')
            pending_cr = true;
        else
            out += c;
    }
}

void end_records(bool& pending_cr, std::string& out) {
    pending_cr = false;
    // Each call adds the end marker, even for an empty file, so it is called once, after the last
    // block.
    out += kFF;
    out += '\x02';
}

void decode_records_to_text(std::string_view in, bool& held_ff, std::string& out) {
    for (const char c : in) {
        if (held_ff) {
            held_ff = false;
            if (c == '\x01' || c == '\x02') {
                out += "\r\n";
                continue;
            }
            out += kFF;
        }
        if (c == kFF)
            held_ff = true;
        else
            out += c;
    }
}

void end_record_download(bool& held_ff, std::string& out) {
    if (held_ff) out += kFF;
    held_ff = false;
}

void lf_to_crlf(std::string_view in, bool& after_cr, std::string& out) {
    for (const char c : in) {
        // Unlike encode_nvt_text, this leaves bare CRs and Ctrl-Z alone; after_cr keeps a CR LF
        // split between blocks from gaining a second CR.
        if (c == '\n' && !after_cr) out += '\r';
        out += c;
        after_cr = c == '\r';
    }
}

} // namespace ftpdrv
