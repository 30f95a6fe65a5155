// The keyboard drawings. Each row is written as the key codes from left to right: "0Fw35" is a
// key 35 pixels wide, "h37" a key two rows high, "@458" moves on to a key group at that x.
#include "keyboard_layout.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace kbdlay32 {
namespace {

// Turns the written rows of each drawing into a table of key slots with place, size and
// neighbours, and answers questions about keys from it. Build reads the rows from top to bottom,
// numbering keys from slot 1, and then links each key to its neighbours in a second pass, since up
// and down need the finished rows. Layouts builds all the tables once, on first use, and the
// lookups share them. Slot 0 is left empty, so 0 can mean that no key was found.
struct Row {
    int y;
    std::string_view keys;
};

// 84 keys: function keys at the left, the typing keys, the numeric pad.
constexpr Row rows_84[] = {
    {0, "@0 3B 3C @60 29 02 03 04 05 06 07 08 09 0A 0B 0C 0D 2B 0E @458 01 45 46 54"},
    {19, "@0 3D 3E @60 0Fw35 10 11 12 13 14 15 16 17 18 19 1A 1B 1Cw41h37 @458 47 48 49 37"},
    {38, "@0 3F 40 @60 1Dw47 1Ew26 1Fw26 20w26 21w26 22w26 23w26 24w26 25w26 26w27 27w27 28w27 "
         "@458 4B 4C 4D 4A"},
    {56, "@458 4F"},
    {57, "@0 41 42 @60 2Aw53 2C 2D 2E 2F 30 31 32 33 34 35 36w75 @484 50 51 4Eh37"},
    {76, "@0 43 44 @60 38w42 39w252 3Aw41 @458 52w51 53"},
};

constexpr Row rows_101[] = {
    {0, "@0 01 @52 3B 3C 3D 3E @169 3F 40 41 42 @286 43 44 57 58 @398 74 46 45"},
    {25, "@0 29 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0Ew51 @398 72 67 69 @484 65 59 37 4A"},
    {44, "@0 0Fw37 10 11 12 13 14 15 16 17 18 19 1A 1B 2Bw39 @398 73 6F 71 @484 47 48 49 4Eh37"},
    {63, "@0 3Aw41 1E 1F 20 21 22 23 24 25 26 27 28 1Cw61 @484 4B 4C 4D"},
    {82, "@0 2Aw55 2C 2D 2E 2F 30 31 32 33 34 35 36w73 @424 68 @484 4F 50 51 7Ch37"},
    {101, "@0 1Dw41 38w41 39w169 5Cw41 7Dw41 @398 6B 70 6D @484 52w51 53"},
};

constexpr Row rows_102[] = {
    {0, "@0 01 @52 3B 3C 3D 3E @169 3F 40 41 42 @286 43 44 57 58 @398 74 46 45"},
    {25, "@0 29 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0Ew51 @398 72 67 69 @484 65 59 37 4A"},
    {44, "@0 0Fw37 10 11 12 13 14 15 16 17 18 19 1A 1Bw29 1Cw35h37 @398 73 6F 71 "
         "@484 47 48 49 4Eh37"},
    {63, "@0 3Aw41 1E 1F 20 21 22 23 24 25 26 27 28 2B @484 4B 4C 4D"},
    {82, "@0 2Aw32 56 2C 2D 2E 2F 30 31 32 33 34 35 36w70 @424 68 @484 4F 50 51 7Ch37"},
    {101, "@0 1Dw41 38w41 39w169 5Cw41 7Dw41 @398 6B 70 6D @484 52w51 53"},
};

constexpr Row rows_106[] = {
    {0, "@0 01 @52 3B 3C 3D 3E @169 3F 40 41 42 @286 43 44 57 58 @398 74 46 45"},
    {25, "@0 29 02 03 04 05 06 07 08 09 0A 0B 0C 0D 7D 0E @398 6E 63 65 @484 61 59 37 4A"},
    {44, "@0 0Fw37 10 11 12 13 14 15 16 17 18 19 1A 1Bw29 1Cw35h37 @398 6F 6B 6D "
         "@484 47 48 49 4Eh37"},
    {63, "@0 3Aw41 1E 1F 20 21 22 23 24 25 26 27 28 2B @484 4B 4C 4D"},
    {82, "@0 2Aw55 2C 2D 2E 2F 30 31 32 33 34 35 73 36w47 @424 64 @484 4F 50 51 75h37"},
    {101, "@0 1Dw41 38w39 7Bw39 39w53 79w39 70w39 5Cw39 76w41 @398 67 6C 69 @484 52w51 53"},
};

// The 122-key keyboard has narrower keys: 24 pixels on a pitch of 25.
constexpr Row rows_122[] = {
    {0, "@58 64 65 66 67 68 69 6A 6B 6C 6D 6E 76"},
    {19, "@58 3B 3C 3D 3E 3F 40 41 42 43 44 62 63"},
    {44, "@0 58 59 @58 29 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0Ew49 @441 7B 7F 6F "
         "@524 01 45 46 54"},
    {63, "@0 5A 5B @58 0Fw36 10 11 12 13 14 15 16 17 18 19w25 1Aw25 2Bw25 1Cw33h37 "
         "@441 7E 7A 79 @524 47 48 49 5E"},
    {82, "@0 5C 5D @58 3Aw40 1E 1F 20 21 22 23 24 25 26 27 28 1B @466 78 @524 4B 4C 4D 4A"},
    {101, "@0 37 5F @58 2Aw36 70 2C 2D 2E 2F 30 31 32 33 34 35 36w62 @441 56 77 7D "
          "@524 4F 50 51 4Eh37"},
    {120, "@0 57 1D @58 71w40 38w40 39w158 38w40 75w40 @466 55 @524 52w51 53"},
};

// Reads digits from at and leaves at on the first character that is not one. Hex digits count only
// as capitals, so the small w and h end a key code: "0Fw35" gives 0x0F and stops at the w.
int ParseNumber(std::string_view text, size_t& at, int base) {
    int value = 0;
    while (at < text.size()) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) break;
        value = value * base + digit;
        ++at;
    }
    return value;
}

// Up and down go to the key of the next row whose middle lies nearest.
int NearestInRow(const KeyboardLayoutTable& table, const std::vector<int>& row, int from) {
    const int middle = table[from].x + table[from].width / 2;
    // The start distance is larger than any in a drawing, so the first key is always taken. On a
    // tie the key earlier in the row's list stays.
    int best = 0, best_distance = 1 << 30;
    for (int slot : row) {
        const int distance = std::abs(table[slot].x + table[slot].width / 2 - middle);
        if (distance < best_distance) {
            best = slot;
            best_distance = distance;
        }
    }
    return best;
}

// key_width applies to keys written without a w of their own; a key without an h is 18 high.
KeyboardLayoutTable Build(std::span<const Row> rows, int key_width) {
    KeyboardLayoutTable table{};
    std::vector<std::vector<int>> row_slots;
    int slot = 1;
    for (const Row& row : rows) {
        int x = 0;
        std::vector<int> this_row;
        size_t at = 0;
        const std::string_view keys = row.keys;
        // The second condition keeps slot inside the table however many keys the rows name.
        while (at < keys.size() && slot < key_slot_count) {
            if (keys[at] == ' ') {
                ++at;
                continue;
            }
            if (keys[at] == '@') {
                ++at;
                // The number is an absolute x for the next key, not a distance from the last one.
                x = ParseNumber(keys, at, 10);
                continue;
            }
            KeyLayoutSlot& key = table[size_t(slot)];
            key.key_code = ParseNumber(keys, at, 16);
            key.width = key_width;
            key.height = 18;
            // Steps over the letter before reading the number. The width must be written before
            // the height, as in "1Cw41h37", 41 wide and 37 high; 37 is two rows of 18 and the
            // pixel between them.
            if (at < keys.size() && keys[at] == 'w') key.width = ParseNumber(keys, ++at, 10);
            if (at < keys.size() && keys[at] == 'h') key.height = ParseNumber(keys, ++at, 10);
            key.x = x;
            key.y = row.y;
            // One pixel is left between keys: in the second row of the 84 keys, 0F starts at 60
            // and is 35 wide, so the next key starts at 96.
            x += key.width + 1;
            this_row.push_back(slot++);
        }
        // A row of a single key a pixel above the next one (84 keys) joins that row.
        if (!row_slots.empty() && !this_row.empty() &&
            row.y - table[size_t(row_slots.back().front())].y <= 2)
            row_slots.back().insert(row_slots.back().end(), this_row.begin(), this_row.end());
        else if (!this_row.empty())
            row_slots.push_back(this_row);
    }
    for (size_t r = 0; r < row_slots.size(); ++r) {
        auto& row = row_slots[r];
        // A joined row lists its keys in slot order, not from left to right: the single 4F at x
        // 458 comes before 41 at x 0. Sorting puts them in order before the row's ends and
        // neighbours are read off.
        std::sort(row.begin(), row.end(), [&](int a, int b) { return table[a].x < table[b].x; });
        for (size_t i = 0; i < row.size(); ++i) {
            KeyLayoutSlot& key = table[size_t(row[i])];
            key.row_start = row.front();
            key.row_end = row.back();
            // The end keys are their own neighbours, as are the keys of the top row going up and
            // of the bottom row going down, so a move there stays on the key and does not wrap.
            key.left = i > 0 ? row[i - 1] : row[i];
            key.right = i + 1 < row.size() ? row[i + 1] : row[i];
            key.up = r > 0 ? NearestInRow(table, row_slots[r - 1], row[i]) : row[i];
            key.down =
                r + 1 < row_slots.size() ? NearestInRow(table, row_slots[r + 1], row[i]) : row[i];
        }
    }
    return table;
}

// The second argument is the usual key width; with the one-pixel gap it gives a pitch of 26, or 25
// for the 122 keys.
struct AllLayouts {
    KeyboardLayoutTable k84 = Build(rows_84, 25);
    KeyboardLayoutTable k101 = Build(rows_101, 25);
    KeyboardLayoutTable k102 = Build(rows_102, 25);
    KeyboardLayoutTable k106 = Build(rows_106, 25);
    KeyboardLayoutTable k122 = Build(rows_122, 24);
};

const AllLayouts& Layouts() {
    // A local static is built on the first call and lives until the program ends, so the
    // references KeyboardLayout hands out stay valid.
    static const AllLayouts layouts;
    return layouts;
}

} // namespace

const KeyboardLayoutTable& KeyboardLayout(int keyboard_size) {
    const AllLayouts& all = Layouts();
    switch (keyboard_size) {
    case 84:
        return all.k84;
    case 102:
        return all.k102;
    case 106:
        return all.k106;
    case 122:
        return all.k122;
    // 101 and every size not named here get the 101-key drawing.
    default:
        return all.k101;
    }
}

// The right and bottom edges of the outermost keys, measured from the drawing's origin. For 84
// keys the last pad key starts at 536 and is 25 wide, so the width is 561; the bottom row at 76
// plus 18 gives the height 94.
KeyboardExtent KeyboardLayoutExtent(int keyboard_size) {
    KeyboardExtent extent;
    for (const auto& key : KeyboardLayout(keyboard_size)) {
        if (!key.width) continue;
        extent.width = std::max(extent.width, key.x + key.width);
        extent.height = std::max(extent.height, key.y + key.height);
    }
    return extent;
}

// 0 for 122 keys means no fixed Num Lock key; there the edit commands let any key take the Num
// Lock entry.
int NumLockKeyCode(int keyboard_size) {
    switch (keyboard_size) {
    case 84:
        return 0x45;
    case 106:
        return 0x61;
    case 122:
        return 0;
    default:
        return 0x65;
    }
}

// 0 means that the drawing has no such key, which IsProtectedKey tests before comparing codes.
int PrintScreenKeyCode(int keyboard_size) {
    return keyboard_size == 101 || keyboard_size == 102 || keyboard_size == 106 ? 0x74 : 0;
}

// Gives the first slot with that code, or 0 if the drawing lacks it. Slots without a width are
// passed over, so an unused one cannot match code 0.
int SlotOfKeyCode(int keyboard_size, int key_code) {
    const auto& table = KeyboardLayout(keyboard_size);
    for (int slot = 1; slot < key_slot_count; ++slot)
        if (table[size_t(slot)].width && table[size_t(slot)].key_code == key_code) return slot;
    return 0;
}

} // namespace kbdlay32
