// The face and size lists the Setup window offers: the system's fixed-pitch faces (no vertical
// faces), the cell sizes of one face (a fixed list for scalable faces), the size matching of a
// requested cell size, stepping through the sizes, and the size that fits a window.
#pragma once

#include "win/gdi.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

struct FontFaceRecord {
    std::string name; // at most 31 characters
    std::uint8_t charset = 0;
};

inline constexpr std::size_t kMaxFaces = 81;
inline constexpr std::size_t kMaxSizes = 81;

// A cell size as the profile keeps it: height in the high byte, width in the low.
constexpr std::uint16_t cell_size(int height, int width) {
    return static_cast<std::uint16_t>((height & 0xFF) << 8 | (width & 0xFF));
}
constexpr int size_height(std::uint16_t size) {
    return size >> 8;
}
constexpr int size_width(std::uint16_t size) {
    return size & 0xFF;
}

class FontLists {
  public:
    // Enumeration of one font: mode 0 lists faces, mode 1 sizes. Returns 0 to stop.
    int OnFont(const LOGFONTA& font, const TEXTMETRICA& metrics, DWORD type, int mode);

    void EnumFaces(HDC dc);
    void FreeFaces() { faces_.clear(); }
    void EnumSizes(HDC dc, std::string_view face);
    void SortSizes();

    int FindFace(std::string_view name) const;
    int FindFaceByCharset(std::uint8_t charset) const;

    // The listed size for a request (and the size index).
    std::uint16_t MatchSize(std::uint16_t requested);
    // The largest listed size whose cells fit columns x rows into the client size.
    std::uint16_t FitSize(int client_width, int client_height, int columns, int rows) const;
    // One size up or down; false at the ends.
    bool NextSize();
    bool PrevSize();

    const std::vector<FontFaceRecord>& faces() const { return faces_; }
    std::vector<FontFaceRecord>& faces() { return faces_; }
    const std::vector<std::uint16_t>& sizes() const { return sizes_; }
    std::vector<std::uint16_t>& sizes() { return sizes_; }
    int size_index() const { return size_index_; }
    void set_size_index(int index) { size_index_ = index; }
    std::uint16_t current_size() const;

  private:
    std::vector<FontFaceRecord> faces_;
    std::vector<std::uint16_t> sizes_;
    int size_index_ = 0;
};

// What the enumeration callback is given: the lists and the mode (0 faces, 1 sizes).
struct FontEnumContext {
    FontLists* lists;
    int mode;
};

// The font enumeration callback over a FontEnumContext; 0 stops the enumeration.
extern "C" int CALLBACK EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                     LPARAM data);

} // namespace trmvue32
