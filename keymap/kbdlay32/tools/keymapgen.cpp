// keymapgen: writes the shipped default maps (a .KQV for every layout, keyboard size and family,
// and the keypads STD.DQV and STDPC.DQV) into a directory, through the library's own encoder.
// Usage: keymapgen OUTPUT-DIRECTORY
#include "key_map_model.h"
#include "map_file_format.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kbdlay32;

namespace {

// Builds key maps and keypad maps in memory from constant tables and writes each one to a file in
// the directory named on the command line. main walks the layouts, sizes and families; for each
// combination default_map lays down the typing keys, then the common keys, then the family's own,
// so a later binding replaces an earlier one at the same index. A map is a flat array indexed by
// plane offset plus key code. The layout number reaches only the map's layout field and the file
// name, so for a given size and family the entries are the same in all layouts.
constexpr std::array keyboard_sizes{84, 101, 102, 106, 122};

// The character is also the test for a letter: default_map treats a plain value from 'a' to 'z' as
// one, which adds the Caps Lock flag and the Ctrl entries. Letters must therefore be listed in
// lower case as plain.
struct CharacterKey {
    int scan_code;
    char plain;
    char shifted;
};

// The typing keys of the base layout by set-1 scan code.
constexpr CharacterKey character_keys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'},  {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('},  {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'},  {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},  {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'},  {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'},  {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'},  {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '}, {0x56, '\\', '|'},
};

// A key bound to one entry in every plane unless a plane list says otherwise.
struct Binding {
    int scan_code;
    // Tells apart two keys that share a scan code: 0x1D appears twice in common_keys, once with
    // each value. Bindings with this flag set are left out on the 84-key size.
    bool extended;
    KEYMAPENTRY plain;
    KEYMAPENTRY shifted; // 0: as plain
};

// These small makers are constexpr because the binding tables below are constants built from them.
// Function numbers belong to a family: function 50 is on the keypad key 0x4C in vt_keys but on
// 0x48 in pc_keys.
constexpr KEYMAPENTRY fn(int value) {
    return KME_MAKE(KMK_FUNCTION, value);
}
constexpr KEYMAPENTRY ch(int value) {
    return KME_MAKE(KMK_CHARACTER, value);
}
constexpr KEYMAPENTRY modifier(int value) {
    return KME_MAKE(KMK_MODIFIER, value);
}
constexpr KEYMAPENTRY lock(int value) {
    return KME_MAKE(KMK_LOCK, value);
}

// Keys common to both families.
constexpr Binding common_keys[] = {
    {0x2A, false, modifier(0), 0}, {0x36, false, modifier(0), 0}, {0x38, false, modifier(1), 0},
    {0x1D, false, modifier(2), 0}, {0x1D, true, modifier(2), 0},  {0x38, true, modifier(3), 0},
    {0x3A, false, lock(0), 0},     {0x46, false, lock(2), 0},     {0x01, false, ch(27), 0},
};

// The VT family: editing keys, PF keys and the numeric keypad as terminal functions.
constexpr Binding vt_keys[] = {
    {0x1C, false, fn(64), 0},     {0x0E, false, fn(60), 0},     {0x0F, false, fn(63), 0},
    {0x3B, false, fn(66), 0},     {0x3F, false, fn(67), 0},     {0x40, false, fn(1), fn(16)},
    {0x41, false, fn(2), fn(17)}, {0x42, false, fn(3), fn(18)}, {0x43, false, fn(4), fn(19)},
    {0x44, false, fn(5), fn(20)}, {0x57, false, fn(6), fn(21)}, {0x58, false, fn(7), fn(22)},
    {0x48, true, fn(37), 0},      {0x50, true, fn(38), 0},      {0x4D, true, fn(39), 0},
    {0x4B, true, fn(40), 0},      {0x47, true, fn(31), 0},      {0x52, true, fn(32), 0},
    {0x53, true, fn(33), 0},      {0x4F, true, fn(34), 0},      {0x49, true, fn(35), 0},
    {0x51, true, fn(36), 0},      {0x45, true, fn(41), 0},      {0x35, true, fn(42), 0},
    {0x37, false, fn(43), 0},     {0x4A, false, fn(44), 0},     {0x52, false, fn(45), 0},
    {0x4F, false, fn(46), 0},     {0x50, false, fn(47), 0},     {0x51, false, fn(48), 0},
    {0x4B, false, fn(49), 0},     {0x4C, false, fn(50), 0},     {0x4D, false, fn(51), 0},
    {0x47, false, fn(52), 0},     {0x48, false, fn(53), 0},     {0x49, false, fn(54), 0},
    {0x53, false, fn(55), 0},     {0x4E, false, fn(56), 0},     {0x1C, true, fn(58), 0},
};

// The PC ANSI family: function keys and the cursor keys as its functions, the keypad's digits
// on the Shift plane that Num Lock selects.
constexpr Binding pc_keys[] = {
    {0x1C, false, ch(13), 0},       {0x0E, false, ch(8), 0},         {0x0F, false, ch(9), 0},
    {0x47, true, fn(49), 0},        {0x48, true, fn(50), 0},         {0x49, true, fn(51), 0},
    {0x4B, true, fn(53), 0},        {0x4D, true, fn(55), 0},         {0x4F, true, fn(57), 0},
    {0x50, true, fn(58), 0},        {0x51, true, fn(59), 0},         {0x52, true, fn(60), 0},
    {0x53, true, ch(127), 0},       {0x45, true, lock(1), 0},        {0x35, true, ch('/'), 0},
    {0x37, false, ch('*'), 0},      {0x4A, false, ch('-'), 0},       {0x4E, false, ch('+'), 0},
    {0x47, false, fn(49), ch('7')}, {0x48, false, fn(50), ch('8')},  {0x49, false, fn(51), ch('9')},
    {0x4B, false, fn(53), ch('4')}, {0x4C, false, fn(54), ch('5')},  {0x4D, false, fn(55), ch('6')},
    {0x4F, false, fn(57), ch('1')}, {0x50, false, fn(58), ch('2')},  {0x51, false, fn(59), ch('3')},
    {0x52, false, fn(60), ch('0')}, {0x53, false, ch(127), ch('.')}, {0x1C, true, ch(13), 0},
};

// Offsets of the ten planes, each 0x100 entries long, so a key code must stay below 0x100 or it
// would land in the next plane.
constexpr int planes[] = {0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900};

void bind_all_planes(std::vector<KEYMAPENTRY>& map, int key, KEYMAPENTRY plain,
                     KEYMAPENTRY shifted) {
    // The shifted entry goes to each plane whose offset has the Shift bit, whatever other bits are
    // set. The VT binding of 0x40, for example, puts function 16 in those planes and function 1 in
    // the rest. A shifted value of 0 means there is none, and the plain entry fills all ten
    // planes.
    for (int plane : planes) {
        const bool shift_plane = plane & KMP_SHIFT;
        map[plane + key] = shift_plane && shifted ? shifted : plain;
    }
}

// The order of the steps matters: characters first, then the common keys, then the family keys,
// and last the 84-key Num Lock, which has to win over whatever was put at 0x45 before.
KeyMapFileContents default_map(int layout, int size, int family) {
    KeyMapFileContents map;
    map.layout = static_cast<uint16_t>(layout);
    map.national_set = 0;
    map.keyboard_size = static_cast<uint16_t>(size);
    map.family = static_cast<uint16_t>(family);
    auto& entries = map.entries;
    for (const CharacterKey& key : character_keys) {
        const bool letter = key.plain >= 'a' && key.plain <= 'z';
        // Both the plain and the shifted entry of a letter carry the flag; digits and punctuation
        // do not, so the flag marks exactly the keys that Caps Lock concerns.
        const KEYMAPENTRY caps = letter ? KME_CAPS : 0;
        entries[key.scan_code] = ch(key.plain) | caps;
        entries[KMP_SHIFT + key.scan_code] = ch(key.shifted) | caps;
        if (letter) {
            // Gives the control codes 1 to 26: 'a' yields 1, 'c' yields 3 and 'z' yields 26. Ctrl
            // with Shift gets the same code, and keys that are not letters get no Ctrl entry from
            // this loop.
            const KEYMAPENTRY control = ch(key.plain - 'a' + 1);
            entries[KMP_CTRL + key.scan_code] = control;
            entries[KMP_CTRL + KMP_SHIFT + key.scan_code] = control;
        }
    }
    auto apply = [&](std::span<const Binding> bindings) {
        for (const Binding& b : bindings) {
            // The 84-key size takes only the plain codes, so its keypad keys are bound through the
            // unextended rows of the same tables.
            if (size == 84 && b.extended) continue;
            // MoveExtendedKey turns the scan code and extended flag into the key's place for this
            // size. The mask keeps only the low byte, because bind_all_planes adds the plane
            // offsets itself.
            bind_all_planes(entries, MoveExtendedKey(b.scan_code, b.extended, size) & 0xFF, b.plain,
                            b.shifted);
        }
    };
    apply(common_keys);
    if (family == KM_FAMILY_PCANSI) {
        apply(pc_keys);
        // Twelve function keys in four groups of twelve: plain 1 to 12, Shift 13 to 24, Ctrl 25 to
        // 36, and Ctrl with Shift 37 to 48. The cursor keys in pc_keys carry on from 49. Only
        // these four planes are written, unlike the bindings made through apply.
        for (int f = 0; f < 12; ++f) {
            // The scan codes are not contiguous: the first ten keys run from 0x3B to 0x44, and the
            // last two are 0x57 and 0x58. For f = 10 the key is 0x57, with functions 11, 23, 35
            // and 47.
            const int key = f < 10 ? 0x3B + f : 0x57 + (f - 10);
            entries[key] = fn(1 + f);
            entries[KMP_SHIFT + key] = fn(13 + f);
            entries[KMP_CTRL + key] = fn(25 + f);
            entries[KMP_CTRL + KMP_SHIFT + key] = fn(37 + f);
        }
    } else {
        apply(vt_keys);
    }
    // The Num Lock key of each size: the extended code on the enhanced keyboards, the plain
    // code on the 84-key one; on PC ANSI it stays a Num Lock key, on VT it is PF1 above.
    if (size == 84) bind_all_planes(entries, 0x45, lock(1), 0);
    return map;
}

// Cells are stored row by row, four to a row, so the position of an entry in the lists below
// decides where its button stands.
KeypadFileContents default_keypad(int family) {
    KeypadFileContents pad;
    pad.family = static_cast<uint16_t>(family);
    pad.buttons_per_row = 4;
    if (family == KM_FAMILY_PCANSI) {
        pad.rows = 3;
        // Three full rows of four, using the same function numbers 49 to 60 that pc_keys gives to
        // the cursor and keypad keys.
        const KEYMAPENTRY cells[] = {fn(49), fn(50), fn(51), fn(52), fn(53), fn(54),
                                     fn(55), fn(56), fn(57), fn(58), fn(59), fn(60)};
        std::copy(std::begin(cells), std::end(cells), pad.cells.begin());
    } else {
        pad.rows = 5;
        // Eighteen entries are copied for five rows of four, so the last two positions keep the
        // value they had in a new KeypadFileContents. Function 57 is reachable from this pad
        // although vt_keys binds no key to it.
        const KEYMAPENTRY cells[] = {fn(41), fn(42), fn(43), fn(44), fn(52), fn(53),
                                     fn(54), fn(57), fn(49), fn(50), fn(51), fn(56),
                                     fn(46), fn(47), fn(48), fn(58), fn(45), fn(55)};
        std::copy(std::begin(cells), std::end(cells), pad.cells.begin());
    }
    return pad;
}

// Replaces an existing file of the same name. A failed open leaves the stream in an error state in
// which the write does nothing, so the one test after the write covers both failures.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "keymapgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keymapgen OUTPUT-DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    // The overload with an error code does not throw, and the code is not looked at: a directory
    // that could not be made shows up as failed writes below.
    std::filesystem::create_directories(directory, error);
    bool ok = true;
    for (int layout = 0; layout < layout_count; ++layout) {
        for (int size : keyboard_sizes) {
            for (int family : {KM_FAMILY_VT, KM_FAMILY_PCANSI}) {
                char name[16];
                ConvertKeyFileName(family, size, layout, name);
                // The result is combined with &=, which still calls write_file after an earlier
                // failure, so one bad file does not keep the others from being written. The exit
                // code is then 1; 2 is kept for wrong usage.
                ok &= write_file(directory / name,
                                 EncodeKeyMapFile(default_map(layout, size, family)));
            }
        }
    }
    ok &= write_file(directory / "STD.DQV", EncodeKeypadFile(default_keypad(KM_FAMILY_VT)));
    ok &= write_file(directory / "STDPC.DQV", EncodeKeypadFile(default_keypad(KM_FAMILY_PCANSI)));
    return ok ? 0 : 1;
}
