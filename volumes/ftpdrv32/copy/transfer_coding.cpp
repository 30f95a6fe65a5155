// The byte codings of the copy paths.
#include "copy/transfer_coding.h"

#include <array>

namespace ftpdrv {

namespace {

// One bit per byte value: set for the bytes that do not occur in text.
constexpr std::array<std::uint8_t, 32> make_binary_set() {
    std::array<std::uint8_t, 32> set{};
    const auto mark = [&set](int from, int to) {
        for (int b = from; b <= to; ++b) set[b / 8] |= static_cast<std::uint8_t>(1 << (b % 8));
    };
    mark(0, 8);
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
    if (has_binary_byte(block)) return 3;
    if (block.find_first_of("\r\n") == std::string_view::npos) return 0;
    return 1;
}

void encode_nvt_text(std::string_view in, bool& after_cr, std::string& out) {
    for (const char c : in) {
        if (after_cr && c != '\n') out += '\0';
        after_cr = c == '\r';
        if (c != '\x1a') out += c;
    }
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
        if (c == '\n' && !after_cr) out += '\r';
        out += c;
        after_cr = c == '\r';
    }
}

} // namespace ftpdrv
