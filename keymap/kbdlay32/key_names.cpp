// The name tables of scripts and macros: adding, fetching and purging records, and the locked
// movable blocks that every record of the model points to.
#include "key_map_model.h"

#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

namespace kbdlay32 {
namespace {

// Keeps a table of name records in one global memory block that stays locked, so callers hold
// plain pointers while the handle is looked up again whenever the block is resized or freed.
// AddName fills the first free slot and grows the block by this many records when there is none.
// Map entries refer to records by index, so purging marks a slot free and moves nothing. GetName
// copies a record out by that same index.
constexpr int names_per_block = 8;

// Data beyond the record's size is cut off. The record is cleared before the copy, so data must
// not point into it.
void store(KEYNAMERECORD& record, std::span<const BYTE> data, int kind, int format) {
    const size_t length = std::min(data.size(), sizeof record.data);
    record = KEYNAMERECORD{};
    record.kind = static_cast<BYTE>(kind);
    record.format = static_cast<BYTE>(format);
    record.length = static_cast<WORD>(length);
    std::memcpy(record.data, data.data(), length);
}

void keyboard_error(const char* text) {
    MessageBoxA(nullptr, text, "Keyboard Error", MB_OK | MB_ICONEXCLAMATION);
}

// Collects the indexes that script and macro entries refer to, then frees the slots outside that
// set; the bytes of a freed record stay until store reuses it.
void purge(std::span<const KEYMAPENTRY> entries, KEYNAMETABLE& table) {
    std::bitset<KN_MAX_NAMES> used;
    for (KEYMAPENTRY entry : entries) {
        const int kind = KME_KIND(entry);
        if (kind == KMK_SCRIPT || kind == KMK_MACRO) used.set(KME_VALUE(entry));
    }
    for (int i = 0; i < table.count && i < KN_MAX_NAMES; ++i) {
        if (!used.test(i)) table.records[i].kind = KNK_FREE;
    }
}

} // namespace

void* AllocLocked(size_t bytes) {
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block) return nullptr;
    void* memory = GlobalLock(block);
    if (!memory) GlobalFree(block);
    return memory;
}

// The block is unlocked first because a locked one cannot be moved to grow. After success the old
// pointer must not be used.
void* ReAllocLocked(void* memory, size_t bytes) {
    HGLOBAL block = GlobalHandle(memory);
    if (!block) return nullptr;
    GlobalUnlock(block);
    HGLOBAL grown = GlobalReAlloc(block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) {
        // The old block stays as it was, locked again for its owner.
        GlobalLock(block);
        return nullptr;
    }
    return GlobalLock(grown);
}

void FreeLocked(void* memory) {
    if (!memory) return;
    HGLOBAL block = GlobalHandle(memory);
    if (!block) return;
    GlobalUnlock(block);
    GlobalFree(block);
}

void FreeNames(KEYNAMETABLE& table) {
    FreeLocked(table.records);
    table.records = nullptr;
    table.count = 0;
}

// Returns the record's index, -1 when the table is full or -2 when memory runs out. With eight
// used slots the block grows to sixteen and the result is 8.
int AddName(KEYNAMETABLE& table, std::span<const BYTE> data, int kind, int format) {
    if (table.count == 0 || !table.records) {
        auto* records =
            static_cast<KEYNAMERECORD*>(AllocLocked(names_per_block * sizeof(KEYNAMERECORD)));
        if (!records) {
            keyboard_error("Cannot allocate memory");
            return -2;
        }
        table.records = records;
        table.count = names_per_block;
        store(table.records[0], data, kind, format);
        return 0;
    }
    for (int i = 0; i < table.count; ++i) {
        if (table.records[i].kind == KNK_FREE) {
            store(table.records[i], data, kind, format);
            return i;
        }
    }
    if (table.count >= KN_MAX_NAMES) {
        char text[96];
        std::snprintf(text, sizeof text, "Cannot add name. Maximum limit of %d exceeded",
                      KN_MAX_NAMES);
        keyboard_error(text);
        return -1;
    }
    const int first_new = table.count;
    auto* grown = static_cast<KEYNAMERECORD*>(
        ReAllocLocked(table.records, (first_new + names_per_block) * sizeof(KEYNAMERECORD)));
    if (!grown) {
        keyboard_error("Cannot allocate memory");
        return -2;
    }
    std::memset(grown + first_new, 0, names_per_block * sizeof(KEYNAMERECORD));
    // Only a successful resize reaches the table, which otherwise keeps its old block and count.
    table.records = grown;
    table.count = static_cast<WORD>(first_new + names_per_block);
    store(table.records[first_new], data, kind, format);
    return first_new;
}

void PurgeKeyNames(const KEYMAPRECORD& record, KEYNAMETABLE& table) {
    // Without a map every name would look unused, so nothing is purged.
    if (!record.key_map || !table.records) return;
    purge(std::span(record.key_map, KM_KEY_COUNT), table);
}

void PurgeKeypadNames(const KEYPADRECORD& keypad, KEYNAMETABLE& table) {
    if (!keypad.pad_map || !table.records) return;
    purge(std::span(keypad.pad_map, KM_PAD_CELLS), table);
}

} // namespace kbdlay32

extern "C" KBDLAY32_API int WINAPI GetName(LPKEYNAMETABLE names, int index, LPSTR buffer,
                                           int bufferSize, int* kind, int* format) {
    // An index from a damaged map may point past the table: it names nothing.
    if (!names || !names->records || index < 0 || index >= names->count) return 0;
    const KEYNAMERECORD& record = names->records[index];
    if (record.kind == KNK_FREE) return 0;
    // The smallest of the three wins, so a damaged length cannot read past the record. No
    // terminating zero is added.
    const int length =
        std::min({static_cast<int>(record.length), static_cast<int>(KN_DATA_SIZE), bufferSize});
    if (length > 0 && buffer) std::memcpy(buffer, record.data, length);
    // Going through signed char brings back a negative kind: -1 is stored as 0xFF and comes out as
    // -1.
    if (kind) *kind = static_cast<signed char>(record.kind);
    if (format) *format = static_cast<signed char>(record.format);
    return length > 0 ? length : 0;
}
