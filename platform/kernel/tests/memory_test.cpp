// Global and local memory: lock counts of moveable blocks, GlobalHandle, resizing that
// moves or keeps a block, GMEM_MODIFY, discarding, and the error returns.
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Writes a pattern that depends only on the offset, so a prefix can be checked after a resize. The
// bytes run 1, 8, 15 and so on, modulo 256; the first zero comes at offset 73, so cleared memory
// can't pass for the 40-byte blocks used below.
void fill(void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
}

// Must use the same formula as fill. A size of 0 counts as filled.
bool filled(const void* data, size_t size) {
    auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
    return true;
}

// Two locks take three unlocks to run through every answer: TRUE while one lock remains, FALSE
// with NO_ERROR when the count reaches zero, then FALSE with ERROR_NOT_LOCKED. Since FALSE covers
// both of the last two, callers must read the last error to tell them apart.
TEST(GlobalMemory, MoveableBlockCountsItsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h) << "a moveable handle is not the address";
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(std::count(p, p + 100, 0), 100) << "GMEM_ZEROINIT";

    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    // A leftover value here proves that the unlock itself sets NO_ERROR.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR)) << "unlocked now: FALSE without an error";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

// With no lock count, unlocking returns TRUE however often the block was locked, unlike the last
// unlock of a moveable block.
TEST(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalFlags(h), 0u) << "fixed blocks count no locks";
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

struct ReAllocCase {
    const char* name;
    UINT alloc_flags;
    // Matters only for moveable blocks; fixed ones have no lock to hold.
    bool locked;
    SIZE_T new_size;
    UINT realloc_flags;
    bool succeeds;
    // Whether the data's address changes; not looked at when succeeds is false.
    bool moves;
};

void PrintTo(const ReAllocCase& c, std::ostream* os) {
    *os << c.name;
}

class GlobalReAllocTest : public ::testing::TestWithParam<ReAllocCase> {};

// Fills a 40-byte block, resizes it as the case says, then compares address, size and contents.
// The handle and the data address are checked apart, because a moveable block may move while its
// handle stays the same.
TEST_P(GlobalReAllocTest, MovesOnlyWhereAllowed) {
    const ReAllocCase& c = GetParam();
    constexpr SIZE_T old_size = 40;
    HGLOBAL h = GlobalAlloc(c.alloc_flags, old_size);
    ASSERT_NE(h, nullptr);
    void* before = GlobalLock(h);
    fill(before, old_size);
    // The lock was needed to learn the address and fill the block. It is kept only in the locked
    // cases, where it pins the data.
    if (!c.locked && (c.alloc_flags & GMEM_MOVEABLE)) GlobalUnlock(h);

    SetLastError(0);
    HGLOBAL result = GlobalReAlloc(h, c.new_size, c.realloc_flags);
    // On refusal the old block still belongs to the caller, with its size and bytes intact, so it
    // must still be freed here.
    if (!c.succeeds) {
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(GlobalSize(h), old_size);
        EXPECT_TRUE(filled(before, old_size)) << "a failed resize leaves the block alone";
        GlobalFree(h);
        return;
    }
    ASSERT_NE(result, nullptr);
    if (c.alloc_flags & GMEM_MOVEABLE) {
        EXPECT_EQ(result, h) << "a moveable handle stays";
    }
    void* after = GlobalLock(result);
    EXPECT_EQ(after != before, c.moves);
    EXPECT_EQ(GlobalSize(result), c.new_size);
    // Only the shorter of the two lengths can survive: 8 bytes after shrinking, 40 after growing
    // to 4096.
    EXPECT_TRUE(filled(after, std::min(old_size, c.new_size)));
    // With GMEM_ZEROINIT just the added part is cleared, here offsets 40 to 4095, which is 4056
    // bytes.
    if (c.new_size > old_size && (c.realloc_flags & GMEM_ZEROINIT)) {
        auto* bytes = static_cast<unsigned char*>(after);
        EXPECT_EQ(std::count(bytes + old_size, bytes + c.new_size, 0), long(c.new_size - old_size));
    }
    EXPECT_EQ(GlobalFree(result), nullptr);
}

// GMEM_MOVEABLE among the resize flags permits a move for locked and fixed blocks; an unlocked
// moveable block may move without it. Shrinking to 8 bytes stays in place in each case. The lambda
// turns the names into test name suffixes, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalReAllocTest,
    ::testing::Values(
        ReAllocCase{"MoveableUnlockedGrows", GMEM_MOVEABLE, false, 4096, GMEM_ZEROINIT, true, true},
        ReAllocCase{"MoveableUnlockedShrinks", GMEM_MOVEABLE, false, 8, 0, true, false},
        ReAllocCase{"MoveableLockedCannotMove", GMEM_MOVEABLE, true, 4096, 0, false, false},
        ReAllocCase{"MoveableLockedMovesWhenAllowed", GMEM_MOVEABLE, true, 4096, GMEM_MOVEABLE,
                    true, true},
        ReAllocCase{"MoveableLockedShrinksInPlace", GMEM_MOVEABLE, true, 8, 0, true, false},
        ReAllocCase{"FixedCannotMove", GMEM_FIXED, false, 4096, 0, false, false},
        ReAllocCase{"FixedMovesWhenAllowed", GMEM_FIXED, false, 4096, GMEM_MOVEABLE, true, true},
        ReAllocCase{"FixedShrinksInPlace", GMEM_FIXED, false, 8, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A block grown a little at a time may take its new bytes from room it already has: what it
// held stays, and bytes asked for zeroed are zero whether they were room or new memory.
TEST(GlobalMemory, GrowingStepByStepKeepsTheDataAndZeroesWhatIsAskedFor) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_NE(h, nullptr);
    fill(GlobalLock(h), 1);
    GlobalUnlock(h);
    // At size 2 the first byte must still be 1 and the second 0; fill then writes 8 into the
    // second, which the pass for size 3 expects to find.
    for (SIZE_T size = 2; size <= 3000; ++size) {
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
        ASSERT_EQ(GlobalSize(h), size);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_TRUE(filled(bytes, size - 1)) << size;
        ASSERT_EQ(bytes[size - 1], 0) << size;
        fill(bytes, size);
        // Lets the block move again in the next pass and keeps the lock count from growing.
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ModifyChangesFlagsAndMakesFixedMoveable) {
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_EQ(GlobalReAlloc(moveable, 0, GMEM_MODIFY | GMEM_DISCARDABLE), moveable);
    EXPECT_EQ(GlobalFlags(moveable) & GMEM_DISCARDABLE, UINT(GMEM_DISCARDABLE));
    EXPECT_EQ(GlobalSize(moveable), 16u) << "GMEM_MODIFY ignores the size";
    GlobalFree(moveable);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
    // GMEM_MODIFY with GMEM_MOVEABLE gives the fixed block a separate handle. Its old address
    // stays valid as data, but from here on the block is freed through the new handle.
    HGLOBAL handle = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle, fixed);
    EXPECT_EQ(GlobalLock(handle), fixed) << "the data stays where it was";
    EXPECT_EQ(GlobalHandle(fixed), handle);
    EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST(GlobalMemory, DiscardedBlockKeepsItsHandle) {
    // A moveable block of zero bytes starts out discarded: it has a handle but no memory to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, UINT(GMEM_DISCARDED));
    EXPECT_EQ(GlobalLock(empty), nullptr);
    GlobalFree(empty);

    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
    GlobalLock(h);
    EXPECT_EQ(GlobalDiscard(h), nullptr) << "a locked block is not discarded";
    GlobalUnlock(h);
    EXPECT_EQ(GlobalDiscard(h), h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISCARDED));
    // Refilling gives the same handle new memory and clears the discarded flag, so holders of the
    // handle needn't be told.
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h) << "a discarded block can be refilled";
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, 0u);
    GlobalFree(h);
}

// Freeing ignores the outstanding lock, so p dangles afterwards. It is used only as a value to
// look up, never read through.
TEST(GlobalMemory, FreeingALockedBlockStillFrees) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    void* p = GlobalLock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalHandle(p), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr) << "the freed handle is stale";
}

TEST(GlobalMemory, BadHandlesAndFlagsFail) {
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalFree(freed);
    int local = 0;
    // Three ways to be wrong: a handle already freed, a made-up number, and the address of a
    // variable that is not on the heap.
    for (HGLOBAL bad : {freed, HGLOBAL(uintptr_t(0x12345678)), HGLOBAL(&local)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalFree(bad), bad) << "GlobalFree returns the handle it could not free";
        EXPECT_EQ(GlobalFlags(bad), UINT(GMEM_INVALID_HANDLE));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalReAlloc(bad, 10, GMEM_MOVEABLE), nullptr);
    }
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    // Null in, null out: for GlobalFree, null is also the success value.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(0x80000000u, 8), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalAlloc(GMEM_SHARE, 8), nullptr) << "not a local flag";
    // Asks for 2 to the power 50 bytes. The cast widens the 1 first, since an int can't be shifted
    // that far.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(1) << 50), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(LocalMemory, SharesTheHeapWithGlobalMemory) {
    HLOCAL h = LocalAlloc(LHND | LMEM_DISCARDABLE, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDABLE, UINT(GMEM_DISCARDABLE));
    void* p = LocalLock(h);
    EXPECT_EQ(GlobalHandle(p), h);
    // FALSE here means the count fell from one to zero, so both families work on the same count.
    EXPECT_FALSE(GlobalUnlock(h)) << "one lock, released through the Global family";
    EXPECT_EQ(LocalReAlloc(h, 100, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
    EXPECT_EQ(LocalFree(h), nullptr);
}

// Four threads each run 500 rounds of allocating, writing, growing and freeing. Each round stores
// its own number, such as 2037 for thread 2 in round 37; rounds stay below 1000, so no two threads
// share a value and a mixed-up block shows.
TEST(GlobalMemory, ThreadsShareTheHeapSafely) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16 + (i % 64));
                auto* p = static_cast<int*>(GlobalLock(h));
                *p = t * 1000 + i;
                GlobalUnlock(h);
                // Works with no flags because the block was unlocked just before; a locked one
                // could not move to grow.
                h = GlobalReAlloc(h, 256, 0);
                p = static_cast<int*>(GlobalLock(h));
                if (!p || *p != t * 1000 + i || GlobalHandle(p) != h) ++failures;
                if (GlobalFree(h) != nullptr) ++failures;
            }
        });
    // Joining comes before the check so that the count is final, and before the vector goes, since
    // destroying a running std::thread ends the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
