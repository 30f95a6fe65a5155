// The position-independent copy of a module's resources that the resource compiler places in
// the ELF section ".kvtrsrc", so that a library can be read as data without being loaded.
// Everything is little-endian and addressed by offsets from the start of the image.
#pragma once

#include <cstdint>

namespace kvt::resource_image {

inline constexpr const char* section_name = ".kvtrsrc";
inline constexpr uint32_t magic = 0x5253564B; // "KVSR"
inline constexpr uint32_t version = 1;

// The image opens with a header, then `count` entries, then the pool of names and data.
struct Header {
    uint32_t magic;
    uint32_t version;
    uint32_t count;
    uint32_t size; // of the whole image
};

// A name offset of 0 means the type or name is the ordinal beside it; a name is a
// NUL-terminated UTF-8 string in the pool.
struct Entry {
    uint32_t type_name;
    uint32_t type_id;
    uint32_t name_name;
    uint32_t name_id;
    uint32_t language;
    uint32_t data_offset;
    uint32_t data_size;
};

static_assert(sizeof(Header) == 16 && sizeof(Entry) == 28);

} // namespace kvt::resource_image
