// The archive library's one entry point, on zip archives. Operation 3 lists an archive:
// the argument (an HGLOBAL*) receives a movable block of 26-byte entries; operation 1
// extracts the members whose names the argument lists (a null-terminated array of name
// pointers) into the current directory. The result is the count of entries listed or
// members extracted, -1 when the archive cannot be read.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kompak_extract = 1;
inline constexpr int kompak_list = 3;

// One listed member: its size and DOS date and time, then its name (cut to 12 characters).
#pragma pack(push, 1)
struct KompakEntry {
    std::uint32_t size;
    std::uint16_t dos_date;
    std::uint16_t dos_time;
    std::uint8_t reserved[5];
    char name[13];
};
#pragma pack(pop)
static_assert(sizeof(KompakEntry) == 26);
static_assert(offsetof(KompakEntry, name) == 13);

extern "C" {
typedef int(WINAPI* KOMPAKARCHIVEPROC)(int operation, LPCSTR archive, void* argument);
}
