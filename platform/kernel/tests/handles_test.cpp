// Handle tables: ids are positive 32-bit values, stale handles are refused.
#include "handle_table.h"
#include "kernel_object.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

namespace {

// A minimal object to put behind a handle, of no more specific kind than Other.
struct Dummy : kvt::KernelObject {
    kvt::ObjectKind kind() const override { return kvt::ObjectKind::Other; }
};

TEST(HandleTable, IdsArePositiveAndStaleIdsAreRefused) {
    kvt::HandleTable<int> table;
    uint32_t a = table.insert(std::make_shared<int>(1));
    ASSERT_NE(a, 0u);
    EXPECT_GE(a, 32u);
    EXPECT_GT(int32_t(a), 0);
    EXPECT_EQ(*table.get(a), 1);
    table.remove(a);
    EXPECT_EQ(table.get(a), nullptr);
    // Reusing the slot must still yield a new id, or the stale a would reach the value 2.
    uint32_t b = table.insert(std::make_shared<int>(2)); // reuses the slot
    EXPECT_NE(a, b);
    EXPECT_EQ(table.get(a), nullptr);
    EXPECT_EQ(*table.get(b), 2);
    EXPECT_EQ(table.get(0), nullptr);
    // All 64 bits set: the table must refuse an id wider than the 32 bits it hands out.
    EXPECT_EQ(table.get(uint64_t(-1)), nullptr);
    EXPECT_EQ(table.get(b + 1), nullptr);
}

TEST(HandleTable, CloseKernelHandles) {
    HANDLE h = kvt::insert_handle(std::make_shared<Dummy>());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // GetCurrentProcess returns a pseudo handle, so closing it succeeds without ending anything.
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

} // namespace
