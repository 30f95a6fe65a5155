// Encoding, decoding and checking the FTP and local profile records.
#include "profile_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zlkfmg32 {

namespace {

// The fixed byte the text fields are combined with; readers and writers share it.
constexpr BYTE kScrambleByte = 0xB7;

// Neither signature has a terminating NUL, so both are compared and copied at a fixed length of 6;
// a string function would read past the end.
constexpr char kFtpSignature[6] = {'F', 'T', 'P', 'P', 'F', 'X'};
constexpr char kDosSignature[6] = {'D', 'O', 'S', 'P', 'F', 'X'};

// The memset leaves NULs behind the text, and copying at most N - 1 bytes keeps the last one as
// terminator: a 40-character host in a 32-byte field becomes 31 characters and a NUL.
template <std::size_t N> void put_text(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// strnlen stops at N, so a field without a terminator yields N characters instead of running into
// the next field.
template <std::size_t N> std::string get_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Meaningful only on unscrambled text, since a scrambled NUL is not zero.
template <std::size_t N> bool terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

template <std::size_t N> void xor_field(char (&field)[N]) {
    for (char& c : field) c = char(BYTE(c) ^ kScrambleByte);
}

} // namespace

// The numeric fields stay untouched, so fields_of can read them straight from a scrambled record.
void scramble_text_fields(FTP_PROFILE& record) {
    xor_field(record.szHost);
    xor_field(record.szUser);
    xor_field(record.szPassword);
    xor_field(record.szAccount);
    xor_field(record.szDirectory);
}

FtpProfileCheck decode_ftp_profile(std::span<const BYTE> bytes, FTP_PROFILE& record) {
    FtpProfileCheck check;
    // Zeroing first gives a short file defined contents: the tests below see zeros where the file
    // held no bytes.
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    // The signature fills bytes 1 to 6, so fewer than 7 bytes cannot hold it. There is no return
    // here because the length test must still run and be counted separately.
    if (bytes.size() < 7 || std::memcmp(record.achSignature, kFtpSignature, 6) != 0)
        check.bad_signature = true;
    if ((record.bVersion == 3 && bytes.size() != kFtpProfileSize) ||
        (record.bVersion == 2 && bytes.size() != kFtpProfileV2Size))
        check.bad_length = true;
    if (!check.ok()) return check;

    // The terminators show only in clear text, so a copy is unscrambled and the caller's record
    // stays scrambled.
    FTP_PROFILE clear = record;
    scramble_text_fields(clear);
    check.bad_text = !terminated(clear.szHost) || !terminated(clear.szUser) ||
                     !terminated(clear.szPassword) || !terminated(clear.szAccount) ||
                     !terminated(clear.szDirectory);
    if (!check.ok()) return check;

    // The 222 bytes of version 2 end just before bCodeSet, so the fields behind it have no stored
    // values and are set here.
    if (record.bVersion == 2) {
        record.bVersion = 3;
        record.bCodeSet = 0;
        record.wPort = kDefaultFtpPort;
        record.bZero = 0;
        record.dwOptions |= FTPOPT_DEFAULTPORT;
    }
    return check;
}

FTP_PROFILE encode_ftp_profile(const FtpProfileFields& fields) {
    FTP_PROFILE record{};
    record.bVersion = 3;
    std::memcpy(record.achSignature, kFtpSignature, 6);
    put_text(record.szHost, fields.host);
    put_text(record.szUser, fields.user);
    put_text(record.szPassword, fields.password);
    put_text(record.szAccount, fields.account);
    put_text(record.szDirectory, fields.directory);
    // Scrambling follows all five texts, so the padding and empty fields are scrambled too; the
    // decoder would otherwise find no terminators.
    scramble_text_fields(record);
    record.wRemoteOs = fields.remote_os_bit;
    record.dwOptions = fields.options;
    record.bConnectOnly = fields.connect_only ? 1 : 0;
    record.bCodeSet = fields.code_set;
    record.wPort = fields.port;
    return record;
}

FtpProfileFields fields_of(const FTP_PROFILE& record) {
    FTP_PROFILE clear = record;
    scramble_text_fields(clear);
    FtpProfileFields fields;
    fields.host = get_text(clear.szHost);
    fields.user = get_text(clear.szUser);
    fields.password = get_text(clear.szPassword);
    fields.account = get_text(clear.szAccount);
    fields.directory = get_text(clear.szDirectory);
    fields.remote_os_bit = record.wRemoteOs;
    fields.options = record.dwOptions;
    fields.connect_only = record.bConnectOnly != 0;
    fields.code_set = record.bCodeSet;
    fields.port = record.wPort;
    return fields;
}

std::optional<DOS_PROFILE> decode_dos_profile(std::span<const BYTE> bytes) {
    DOS_PROFILE record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    const bool signature_ok =
        bytes.size() >= 7 && std::memcmp(record.achSignature, kDosSignature, 6) == 0;
    if (!signature_ok && bytes.size() != kDosProfileSize) return std::nullopt;
    // A short or damaged file must not make the reader take bytes it does not hold, nor a
    // drive that is no letter.
    const std::size_t held = bytes.size() > 8 ? std::min<std::size_t>(bytes.size() - 8, 26) : 0;
    // The smaller of the two counts wins: a 12-byte file that claims 20 drives holds only 12 - 8 =
    // 4 letters, so 4 are examined.
    std::size_t count = std::min<std::size_t>(record.bCount, held);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(record.achDrives[i]);
        // Letters are packed towards the front in the same array. kept never exceeds i, so no
        // unread letter is overwritten.
        if (std::isalpha(c)) record.achDrives[kept++] = char(std::tolower(c));
    }
    record.bCount = BYTE(kept);
    return record;
}

DOS_PROFILE encode_dos_profile(std::string_view drive_letters) {
    DOS_PROFILE record{};
    record.bVersion = 3;
    std::memcpy(record.achSignature, kDosSignature, 6);
    const std::size_t count = std::min<std::size_t>(drive_letters.size(), 26);
    record.bCount = BYTE(count);
    std::memcpy(record.achDrives, drive_letters.data(), count);
    return record;
}

std::string drive_letters_of(const DOS_PROFILE& record) {
    // achDrives has no terminator, so bCount sets the length, capped at 26 for records that did
    // not come from the decoder.
    return std::string(record.achDrives, std::min<std::size_t>(record.bCount, 26));
}

// Compares bit values, so the table's order does not matter: 0x0104 gives Auto-Detect (0x0100)
// here and UNIX (0x0004) from lowest_os_bit.
const RemoteOsBit* highest_os_bit(WORD bits) {
    const RemoteOsBit* found = nullptr;
    for (const auto& entry : kRemoteOsBits)
        if ((bits & entry.bit) && (!found || entry.bit > found->bit)) found = &entry;
    return found;
}

const RemoteOsBit* lowest_os_bit(WORD bits) {
    const RemoteOsBit* found = nullptr;
    for (const auto& entry : kRemoteOsBits)
        if ((bits & entry.bit) && (!found || entry.bit < found->bit)) found = &entry;
    return found;
}

WORD os_bit_of_type(int type) {
    for (const auto& entry : kRemoteOsBits)
        if (entry.type == type) return entry.bit;
    return 0;
}

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid.
const RemoteOsBit* os_bit_of_text(std::string_view list_text) {
    for (const auto& entry : kRemoteOsBits)
        if (list_text == entry.text) return &entry;
    return nullptr;
}

} // namespace zlkfmg32
