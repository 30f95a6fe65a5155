// The OEM families' host-to-PC tables, converted from the Windows family's through the C
// library's character-set conversion.
#include "oem_tables.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>

namespace trmvue32 {
namespace {

constexpr int kFirstLineCell = 141; // `j`, the lower-right corner
constexpr int kDiamondCell = 0x81;
constexpr std::uint8_t kOemDiamond = 0x04;

// The box-drawing characters of the line-drawing cells 141 (`j`) to 155 (`x`); the four scan
// lines that OEM pages lack become the middle one.
constexpr std::array<char32_t, 15> kLineCells = {
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x2500, 0x2500, 0x2500,
    0x2500, 0x2500, 0x251C, 0x2524, 0x2534, 0x252C, 0x2502,
};

// One conversion direction, open for the life of the object.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts exactly one unit of `in_size` bytes into exactly `out_size` bytes, or fails.
    bool convert(const void* in, size_t in_size, void* out, size_t out_size) {
        if (!ok()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in_at = static_cast<char*>(const_cast<void*>(in));
        char* out_at = static_cast<char*>(out);
        size_t in_left = in_size;
        size_t out_left = out_size;
        const size_t done = iconv(cd_, &in_at, &in_left, &out_at, &out_left);
        return done != size_t(-1) && in_left == 0 && out_left == 0;
    }

  private:
    iconv_t cd_;
};

// The character a Windows-family cell code stands for, or 0 when none.
char32_t windows_character(std::uint8_t cell, Converter& from_windows) {
    if (cell < 0x80) return cell;
    if (cell >= kFirstLineCell && cell < kFirstLineCell + int(kLineCells.size()))
        return kLineCells[std::size_t(cell - kFirstLineCell)];
    char32_t character = 0;
    return from_windows.convert(&cell, 1, &character, sizeof character) ? character : 0;
}

} // namespace

HostToPcBytes OemHostToPcTable(int family, int n) {
    const HostToPcBytes windows = WindowsHostToPcTable(n);
    if (family < 0 || family >= int(std::size(kOemCodePages))) return windows;
    const std::string page = "IBM" + std::to_string(kOemCodePages[family]);
    Converter from_windows("UTF-32LE", "CP1252");
    Converter to_oem(page.c_str(), "UTF-32LE");
    const bool right_half = n == 1 || n == 14;
    HostToPcBytes table{};
    for (std::size_t host = 0; host < table.size(); ++host) {
        const std::uint8_t cell = windows[host];
        std::uint8_t& oem = table[host];
        oem = right_half ? std::uint8_t('?') : std::uint8_t(host);
        if (cell == kDiamondCell) {
            oem = kOemDiamond;
            continue;
        }
        const char32_t character = windows_character(cell, from_windows);
        if (character < 0x80 && character != 0) {
            oem = std::uint8_t(character); // the OEM pages keep ASCII where it is
            continue;
        }
        std::uint8_t converted = 0;
        if (character != 0 && to_oem.convert(&character, sizeof character, &converted, 1))
            oem = converted;
    }
    return table;
}

} // namespace trmvue32
