// Cutting a session record's keyboard-map name to its file name.
#include "session_record.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstring>

namespace kvtlib {

NameRepair cut_keyboard_map_name(SessionRecord& record) {
    uint8_t* name = record.data() + keyboard_map_offset;
    const uint8_t* end = std::find(name, name + keyboard_map_size, 0);
    if (end == name + keyboard_map_size) return NameRepair::unterminated;
    // Stepping by characters keeps a double-byte character's trail byte from reading as a
    // backslash.
    const uint8_t* last_backslash = nullptr;
    for (const uint8_t* p = name; p < end; ++p) {
        if (*p == '\\')
            last_backslash = p;
        else if (IsDBCSLeadByte(*p) && p + 1 < end)
            ++p;
    }
    if (!last_backslash) return NameRepair::unchanged;
    size_t kept = size_t(end - last_backslash - 1);
    std::memmove(name, last_backslash + 1, kept);
    // The rest of the field is cleared, so no piece of the old directory stays behind.
    std::memset(name + kept, 0, keyboard_map_size - kept);
    return NameRepair::changed;
}

} // namespace kvtlib
