// The local time zone as the C library knows it (TZ): the offset from UTC at an instant.
#pragma once

#include <cstdint>

namespace kvt {

// Seconds to add to UTC to get local time at the given instant (seconds since 1970).
int64_t zone_offset_seconds(int64_t unix_seconds);

// The instant of a FILETIME value in seconds since 1970.
int64_t unix_seconds_of_file_time(uint64_t file_time);

} // namespace kvt
