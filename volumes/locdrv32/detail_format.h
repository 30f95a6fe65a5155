// The detail line's format, read from the resources and taken apart once: a listing writes
// a line an entry, and a large directory is read in full whenever it is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace locdrv32 {

// What a detail line shows, in the order its format takes it.
struct DetailFields {
    std::string_view short_name, size;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::string_view letters, long_name;
};

class DetailFormat {
  public:
    explicit DetailFormat(std::string format = {});

    // The line as snprintf writes it into 256 bytes. The format's pieces are written here
    // when they are the conversions a detail format uses (%s with '-', a width and a
    // precision; %d with '-', '0' and a width); any other format goes to snprintf itself.
    std::string line(const DetailFields& fields) const;

    bool empty() const { return format_.empty(); }

  private:
    // Literal text (offset and length in the format) when field is none, else a conversion.
    struct Piece {
        size_t offset = 0, length = 0;
        size_t field = none;
        bool left = false, zero = false;
        int width = 0, precision = -1;
    };
    static constexpr size_t none = size_t(-1);

    bool compile();
    std::string formatted_by_snprintf(const DetailFields& fields) const;

    std::string format_;
    std::vector<Piece> pieces_;
    bool compiled_ = false;
};

} // namespace locdrv32
