// The emulation-mode table: each mode's name, its telnet terminal-type list (most capable
// first) and the setup choices it offers.
#include "emu_facade.h"

#include <array>

namespace {

struct EmulationMode {
    const char* name;
    const char* terminal_types;
    int features; // 1 terminal-ID choice, 2 colour palette, 4 PC ANSI scan codes
};

constexpr std::array<EmulationMode, 5> kModes = {{
    {"VT52", "DEC-VT52,DEC_VT52", 0},
    {"VT100", "DEC-VT100,DEC_VT100,DEC-VT52,DEC_VT52", 1},
    {"VT220-7bit", "DEC-VT220,DEC_VT220,DEC-VT100,DEC_VT100,DEC-VT52,DEC_VT52", 1 | 2},
    {"VT220-8bit", "DEC-VT220,DEC_VT220,DEC-VT100,DEC_VT100,DEC-VT52,DEC_VT52", 1 | 2},
    {"PC ANSI", "ansi,ansi", 2 | 4},
}};

const EmulationMode* find_mode(int mode) {
    if (mode < 0 || mode >= static_cast<int>(kModes.size())) return nullptr;
    return &kModes[static_cast<std::size_t>(mode)];
}

} // namespace

int EmuModeCount() {
    return static_cast<int>(kModes.size());
}

const char* EmuModeName(int mode) {
    const EmulationMode* m = find_mode(mode);
    return m != nullptr ? m->name : nullptr;
}

const char* EmuTermTypes(int mode) {
    const EmulationMode* m = find_mode(mode);
    return m != nullptr ? m->terminal_types : nullptr;
}

int EmuModeFeatures(int mode, int mask) {
    const EmulationMode* m = find_mode(mode);
    return m != nullptr ? m->features & mask : 0;
}
