// The two 128-byte host-to-PC tables of a session, read from HOSTTOPC.MAP for its national set.
#include "key_map_model.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <string>

namespace kbdlay32 {
namespace {

constexpr int table_bytes = 128;
constexpr int tables_per_family = 15;

// Table numbers by national set 0..16: first and second (-1: none).
constexpr std::array<HostToPcTables, 17> tables_by_set{{
    {0, 1},
    {3, -1},
    {6, -1},
    {7, -1},
    {10, -1},
    {5, -1},
    {8, -1},
    {4, -1},
    {9, -1},
    {13, -1},
    {13, -1},
    {12, -1},
    {10, -1},
    {6, -1},
    {11, -1},
    {0, 1},
    {0, 14},
}};

// A missing or short file leaves what it cannot fill as it was: the caller's zeroes.
void read_table(int family, int number, LPBYTE table) {
    if (!table || family < 0) return;
    char directory[MAX_PATH] = {};
    if (GetFileLocationKVT("HOSTTOPC.MAP", "KVT_CFG", directory, sizeof directory) < 0) return;
    std::string path = directory;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += "HOSTTOPC.MAP";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const LONG offset = table_bytes * (tables_per_family * family + number);
    if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        DWORD got = 0;
        ReadFile(file, table, table_bytes, &got, nullptr);
    }
    CloseHandle(file);
}

} // namespace

HostToPcTables HostToPcTableNumbers(int national_set) {
    if (national_set < 0 || national_set >= static_cast<int>(tables_by_set.size())) return {0, -1};
    return tables_by_set[national_set];
}

void LoadHostToPcTables(KEYMAPRECORD& record) {
    const HostToPcTables tables = HostToPcTableNumbers(record.national_set);
    record.second_table_wanted = tables.second >= 0 ? 1 : 0;
    read_table(record.host_to_pc_family, tables.first, record.host_to_pc_left);
    if (record.second_table_wanted) {
        read_table(record.host_to_pc_family, tables.second, record.host_to_pc_right);
    }
}

} // namespace kbdlay32
