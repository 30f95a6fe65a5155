// File mappings: a named page-file mapping written by another process and gone after its
// last handle closes, views that outlive their handle, Win32's checks of offsets, sizes,
// access and names.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr DWORD block_size = 672;

KVT_CHILD_MAIN(mapping_writer) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, args.at(0).c_str());
    if (!mapping) return 2;
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!view) return 3;
    std::strcpy(view, "written by the child");
    view[block_size - 1] = 'Z';
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return 0;
}

KVT_CHILD_MAIN(mapping_creator) {
    // Creates a mapping and ends while holding it: the mapping dies with the process.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                        args.at(0).c_str());
    return mapping ? 0 : 2;
}

TEST(NamedMapping, WrittenByAChildReadByTheParentGoneAfterTheLastHandle) {
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, block_size, "LPT1Q");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(kvt::testing::run_child("mapping_writer", {"LPT1Q"}), 0);

    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, block_size));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view, "written by the child");
    EXPECT_EQ(view[block_size - 1], 'Z');

    // A second create of the name opens the same object.
    HANDLE again =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 99999, "LPT1Q");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(again);

    CloseHandle(mapping);
    EXPECT_STREQ(view, "written by the child"); // views outlive the handle
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "LPT1Q"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(kvt::testing::run_child("mapping_writer", {"LPT1Q"}), 2);
}

TEST(NamedMapping, DiesWithItsLastHoldingProcess) {
    ASSERT_EQ(kvt::testing::run_child("mapping_creator", {"Orphan"}), 0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Orphan"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The name is free again, for any kind of object.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "Orphan");
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
}

TEST(Mapping, ChecksOfArguments) {
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x30000, nullptr);
    ASSERT_NE(mapping, nullptr);
    struct ViewCase {
        DWORD offset;
        SIZE_T bytes;
        DWORD error; // 0: the view is made
    } cases[] = {
        {0, 0, 0},
        {0x10000, 0x20000, 0},
        {0x20000, 0, 0},
        {0x1000, 16, ERROR_MAPPED_ALIGNMENT},    // offsets are multiples of 64 KiB
        {0x20000, 0x10001, ERROR_ACCESS_DENIED}, // beyond the mapping's end
        {0x30000, 0, ERROR_ACCESS_DENIED},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.offset);
        SetLastError(0);
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, c.offset, c.bytes);
        if (c.error == 0) {
            ASSERT_NE(view, nullptr);
            static_cast<char*>(view)[0] = 1;
            EXPECT_TRUE(UnmapViewOfFile(view));
        } else {
            EXPECT_EQ(view, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    CloseHandle(mapping);

    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                 std::string(MAX_PATH + 1, 'n').c_str()),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(uintptr_t(0x1234)), FILE_MAP_READ, 0, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Mapping, ReadOnlyMappingsRefuseWriting) {
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, "ReadOnly");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The handle may ask for writing; the protection is what refuses the view.
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "ReadOnly");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    void* view = MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0);
    EXPECT_NE(view, nullptr);
    UnmapViewOfFile(view);
    CloseHandle(opened);

    // A handle opened for reading only cannot make a writable view of a writable mapping.
    HANDLE writable =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Writable");
    HANDLE reader = OpenFileMappingA(FILE_MAP_READ, FALSE, "Writable");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(MapViewOfFile(reader, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writable);

    // One namespace for every named object: a mapping's name is not an event's.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "ReadOnly"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(mapping);
}

TEST(Mapping, OfAnOpenFile) {
    kvt::testing::write_root_file("c/DATA.BIN", std::string(100, 'a'));
    HANDLE file = CreateFileA("C:\\DATA.BIN", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    CloseHandle(file); // the mapping keeps the file
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[99], 'a');
    std::memcpy(view, "XYZ", 3);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/DATA.BIN").substr(0, 4),
              "XYZa");
}

} // namespace
