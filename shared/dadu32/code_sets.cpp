// The code sets' records and the single-byte tables, each byte read through iconv once.
#include "code_sets.h"

#include <iconv.h>

#include <memory>
#include <mutex>

namespace dadu32 {

namespace {

constexpr std::array<netutil::CodeSetRecord, kCodeSetCount> make_records() {
    std::array<netutil::CodeSetRecord, kCodeSetCount> records{};
    for (int i = 0; i < kCodeSetCount; ++i)
        records[size_t(i)] = {28, kCodeSets[size_t(i)].name, 0, 0, 1, 0, 0};
    return records;
}

// One byte of a code set as its character through iconv; nullopt where iconv has none.
std::optional<char32_t> iconv_decode(iconv_t cd, unsigned char byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {char(byte)};
    unsigned char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == size_t(-1) || in_left != 0 ||
        sizeof out - out_left != 4)
        return std::nullopt;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | char32_t(out[3]) << 24);
}

} // namespace

const std::array<netutil::CodeSetRecord, kCodeSetCount> kRecords = make_records();

int local_code_set() {
#ifdef DADU32_LOCAL_OEM
    return kPc437;
#else
    return kWindowsLatin1;
#endif
}

bool valid_code_set(int id) {
    return id >= 0 && id < kCodeSetCount;
}

int effective_code_set(int id) {
    return id == kNoConversion ? local_code_set() : id;
}

ByteTable::ByteTable(const char* iconv_name) {
    iconv_t cd = iconv_open("UTF-32LE", iconv_name);
    if (cd == iconv_t(-1)) return;
    for (int byte = 0; byte < 256; ++byte) decoded_[size_t(byte)] = iconv_decode(cd, byte);
    iconv_close(cd);
    ascii_based_ = decoded_['A'] == U'A';
    // Windows' own rule for the holes of a code page: a byte that stands for nothing passes as
    // the control character of its value, so C1 controls cross between the ASCII-based sets.
    if (ascii_based_)
        for (int byte = 0x80; byte < 0xA0; ++byte)
            if (!decoded_[size_t(byte)]) decoded_[size_t(byte)] = char32_t(byte);
    // The first byte for each character wins, as a round trip expects of the lower one.
    for (int byte = 255; byte >= 0; --byte)
        if (decoded_[size_t(byte)]) encoded_[*decoded_[size_t(byte)]] = (unsigned char)(byte);
    if (auto question = encode(U'?')) substitute_ = *question;
}

std::optional<unsigned char> ByteTable::encode(char32_t ch) const {
    if (auto found = encoded_.find(ch); found != encoded_.end()) return found->second;
    // C1 controls keep their value in an ASCII-based set that has other characters there.
    if (ascii_based_ && ch >= 0x80 && ch < 0xA0) return (unsigned char)(ch);
    return std::nullopt;
}

const ByteTable* byte_table(int id) {
    static std::array<std::once_flag, kCodeSetCount> once;
    static std::array<std::unique_ptr<ByteTable>, kCodeSetCount> tables;
    const int code_set = effective_code_set(id);
    if (!valid_code_set(code_set) || code_set == kUtf8) return nullptr;
    std::call_once(once[size_t(code_set)], [code_set] {
        tables[size_t(code_set)] =
            std::make_unique<ByteTable>(kCodeSets[size_t(code_set)].iconv_name);
    });
    return tables[size_t(code_set)].get();
}

} // namespace dadu32
