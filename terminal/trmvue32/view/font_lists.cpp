// Face and size lists of the font setup.
#include "font_lists.h"

#include <algorithm>
#include <array>
#include <strings.h>

namespace trmvue32 {

namespace {

// Scalable faces offer these cells, height x width.
constexpr std::array<std::uint16_t, 14> kScalableSizes = {
    cell_size(8, 4),   cell_size(10, 5),  cell_size(12, 6),  cell_size(14, 7),  cell_size(16, 8),
    cell_size(18, 9),  cell_size(20, 10), cell_size(22, 11), cell_size(24, 12), cell_size(26, 13),
    cell_size(28, 14), cell_size(36, 18), cell_size(48, 24), cell_size(72, 36),
};

// OnFont treats any other mode as size enumeration; EnumSizes passes 1.
constexpr int kFaceMode = 0;

// Compares without regard to case. The lengths are checked first because a string_view need not
// end in a null, and strncasecmp must not read past either one.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

extern "C" int CALLBACK EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                     LPARAM data) {
    // The context lives on the stack of EnumFaces or EnumSizes, which is enough because Windows
    // makes these calls before EnumFontFamiliesA returns.
    auto* context = reinterpret_cast<FontEnumContext*>(data);
    if (context == nullptr || context->lists == nullptr || font == nullptr || metrics == nullptr)
        return 0;
    return context->lists->OnFont(*font, *metrics, type, context->mode);
}

int FontLists::OnFont(const LOGFONTA& font, const TEXTMETRICA& metrics, DWORD type, int mode) {
    if (mode == kFaceMode) {
        // A full list returns 0, which ends the enumeration; the skips below return 1 so that it
        // goes on with the next font.
        if (faces_.size() > kMaxFaces - 1) return 0;
        // The low two bits hold the pitch; proportional faces do not suit a character grid.
        if ((font.lfPitchAndFamily & 0x03) == VARIABLE_PITCH) return 1;
        const std::string_view name(font.lfFaceName);
        // Windows marks the vertical variants of a face with a leading '@'.
        if (name.empty() || name.front() == '@') return 1;
        // The first record of a name wins, so its character set is the one kept.
        if (FindFace(name) >= 0) return 1;
        faces_.push_back({std::string(name.substr(0, 31)), font.lfCharSet});
        return 1;
    }
    if (sizes_.size() >= kMaxSizes) return 0;
    // Vector and TrueType faces scale to any cell: they offer the fixed list.
    if ((type & RASTER_FONTTYPE) == 0) {
        // Replaces whatever was gathered so far and stops, since further fonts of a scalable face
        // would add nothing.
        sizes_.assign(kScalableSizes.begin(), kScalableSizes.end());
        return 0;
    }
    (void)metrics;
    // Height 16 and width 8 pack to 0x1008, so comparing packed values compares height first and
    // width second.
    const std::uint16_t size = cell_size(font.lfHeight, font.lfWidth);
    if (std::find(sizes_.begin(), sizes_.end(), size) == sizes_.end()) sizes_.push_back(size);
    return 1;
}

void FontLists::EnumFaces(HDC dc) {
    faces_.clear();
    FontEnumContext context{this, kFaceMode};
    EnumFontFamiliesA(dc, nullptr, EnumFontProc, reinterpret_cast<LPARAM>(&context));
}

void FontLists::EnumSizes(HDC dc, std::string_view face) {
    sizes_.clear();
    // Copied because EnumFontFamiliesA needs a null-terminated name.
    const std::string name(face);
    FontEnumContext context{this, 1};
    EnumFontFamiliesA(dc, name.c_str(), EnumFontProc, reinterpret_cast<LPARAM>(&context));
    // MatchSize, FitSize and the stepping methods all rely on ascending order.
    SortSizes();
}

// A shell sort with gaps halving from half the count: height first, then width.
void FontLists::SortSizes() {
    // Fourteen entries are sorted with gaps 7, 3 and 1. The last pass, at gap 1, is a plain
    // insertion sort and guarantees the order. The indices are signed because j drops below zero
    // at the front.
    const int n = static_cast<int>(sizes_.size());
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && sizes_[std::size_t(j)] > sizes_[std::size_t(j + gap)];
                 j -= gap)
                std::swap(sizes_[std::size_t(j)], sizes_[std::size_t(j + gap)]);
}

int FontLists::FindFace(std::string_view name) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (same_name(faces_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int FontLists::FindFaceByCharset(std::uint8_t charset) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].charset == charset) return static_cast<int>(i);
    return -1;
}

std::uint16_t FontLists::current_size() const {
    if (sizes_.empty()) return 0;
    // Clamped because enumerating another face can leave the index beyond a shorter list.
    return sizes_[std::size_t(std::clamp(size_index_, 0, int(sizes_.size()) - 1))];
}

// An exact match wins; otherwise the last entry that is no taller than the request and roughly
// keeps its proportions. With 12x6, 16x8 and 20x10 listed (height x width), a request for 18x9 has
// ratio 0.5: 12x6 and 16x8 qualify, 20x10 is too tall, so 16x8 is returned with index 1.
std::uint16_t FontLists::MatchSize(std::uint16_t requested) {
    if (sizes_.empty()) return requested;
    const int height = size_height(requested);
    const int width = size_width(requested);
    // Testing for a zero height here also protects the division below.
    if (requested < sizes_.front() || sizes_.size() == 1 || height == 0 || width == 0) {
        size_index_ = 0;
        return sizes_.front();
    }
    const double ratio = static_cast<double>(width) / height;
    int candidate = -1;
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        const std::uint16_t entry = sizes_[i];
        if (entry == requested) {
            size_index_ = static_cast<int>(i);
            return entry;
        }
        const int entry_height = size_height(entry);
        // The extra 1 allows for rounding: at ratio 0.5 a height of 10 accepts widths up to 6.
        if (entry_height <= height &&
            size_width(entry) <= static_cast<int>(entry_height * ratio + 1))
            candidate = static_cast<int>(i);
    }
    if (candidate < 0) return sizes_.front();
    size_index_ = candidate;
    return sizes_[std::size_t(candidate)];
}

std::uint16_t FontLists::FitSize(int client_width, int client_height, int columns, int rows) const {
    if (sizes_.empty()) return 0;
    // A client of 480x400 with 80 columns and 25 rows gives cells 6 wide and 16 high. From the
    // scalable list 16x8 is the first height that fits, 16x8 and 14x7 are too wide, and 12x6 is
    // returned. A zero column or row count gives a target of 0.
    const int target_width = columns > 0 ? client_width / columns : 0;
    const int target_height = rows > 0 ? client_height / rows : 0;
    // From the largest down: the first height that fits, then below it the first width.
    for (std::size_t i = sizes_.size(); i-- > 0;) {
        if (size_height(sizes_[i]) > target_height) continue;
        for (std::size_t j = i + 1; j-- > 0;)
            if (size_width(sizes_[j]) <= target_width) return sizes_[j];
        // Smaller heights need no new scan, as the inner loop has already tried the widths of all
        // entries below.
        break;
    }
    return sizes_.front();
}

bool FontLists::NextSize() {
    if (size_index_ + 1 >= static_cast<int>(sizes_.size())) return false;
    ++size_index_;
    return true;
}

bool FontLists::PrevSize() {
    if (size_index_ < 1) return false;
    --size_index_;
    return true;
}

} // namespace trmvue32
