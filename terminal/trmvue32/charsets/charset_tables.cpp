// Reading the two character-table files into the table service.
#include "charset_tables.h"

#include "table_indexes.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <cstdio>

namespace trmvue32 {

namespace {

// Finds the two table files, reads fixed-size tables from computed offsets and keeps the results
// in memory. Both loaders take a directory from locate() and pass it to read_table(). The
// PC-to-host table is a single array, replaced at each load; host-to-PC tables are loaded on
// demand into locked global blocks and cached. Pointers and spans to cached tables stay valid
// until FreeHostToPcTables() or destruction.
constexpr int kLocationBytes = 100;
constexpr int kWindowsCodePage = 999;
constexpr char kApplicationTitle[] = "Telnet Termora";
constexpr char kNoMemoryFormat[] = "Unable to allocate memory for %s";

void report_no_memory() {
    char text[128];
    std::snprintf(text, sizeof text, kNoMemoryFormat, "Character Set");
    MessageBoxA(nullptr, text, kApplicationTitle, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// Until a table is read (or when the file holds none) typed bytes go out unchanged.
CharsetTables::CharsetTables() : code_page_index_(CodePageIndex(kWindowsCodePage)) {
    for (std::size_t i = 0; i < pc_to_host_.size(); ++i)
        pc_to_host_[i] = static_cast<std::uint8_t>(i);
}

CharsetTables::~CharsetTables() {
    FreeHostToPcTables();
}

std::string CharsetTables::locate(const char* file_name) const {
    char directory[kLocationBytes] = {};
    if (GetFileLocationKVT(file_name, "KVT_CFG", directory, sizeof directory) >= 0 &&
        directory[0] != '\0')
        return directory;
    // Trailing separators go because read_table() adds its own: "C:\" becomes "C:" and then
    // "C:\PCTOHOST.MAP". A name made only of separators ends up empty, which means no directory.
    std::string fallback = key_file_directory_;
    while (!fallback.empty() && (fallback.back() == '\\' || fallback.back() == '/'))
        fallback.pop_back();
    return fallback;
}

// True means that the file was opened, not that count bytes arrived. Callers therefore fill out
// beforehand with what should remain after a short read.
bool CharsetTables::read_table(const std::string& directory, const char* file_name, long offset,
                               std::uint8_t* out, std::size_t count) const {
    const std::string path = directory + "\\" + file_name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        DWORD got = 0;
        ReadFile(file, out, DWORD(count), &got, nullptr);
    }
    CloseHandle(file);
    return true;
}

int CharsetTables::LoadPcToHostTable(int national_set) {
    const int index = PcToHostSetIndex(national_set);
    const std::string directory = locate(kPcToHostFileName);
    if (directory.empty()) return 0;
    // Tables lie code page by code page, 13 to each: code page index 5 and set index 6 give (5 *
    // 13 + 6) * 256 = 18176.
    const long offset = long(code_page_index_ * kPcToHostTablesPerCodePage + index) * 256;
    // A short read must leave the rest as it was: read into a copy of the current table.
    std::array<std::uint8_t, 256> table = pc_to_host_;
    if (read_table(directory, kPcToHostFileName, offset, table.data(), table.size()))
        pc_to_host_ = table;
    return 1;
}

const std::uint8_t* CharsetTables::LoadHostToPcTable(int n) {
    if (n < 0 || n >= kHostToPcTablesPerFamily) return nullptr;
    CachedTable& cached = cache_[std::size_t(n)];
    if (cached.bytes) return cached.bytes;
    // Zeroed, so that bytes a short read does not deliver are 0. The block stays locked while
    // cached, since a moveable block's address holds only under a lock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 128);
    auto* bytes = block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block) GlobalFree(block);
        report_no_memory();
        return nullptr;
    }
    const std::string directory = locate(kHostToPcFileName);
    // Table 2 starts at (5 * 15 + 2) * 128 = 9856.
    const long offset = long(kWindowsFamily * kHostToPcTablesPerFamily + n) * 128;
    // A failure is not cached, so the next call for this table tries the file again.
    if (directory.empty() || !read_table(directory, kHostToPcFileName, offset, bytes, 128)) {
        GlobalUnlock(block);
        GlobalFree(block);
        return nullptr;
    }
    cached = {block, bytes};
    return bytes;
}

std::span<const std::uint8_t> CharsetTables::host_to_pc_table(int n) {
    const std::uint8_t* bytes = LoadHostToPcTable(n);
    if (!bytes) return {};
    return {bytes, 128};
}

void CharsetTables::FreeHostToPcTables() {
    for (CachedTable& cached : cache_) {
        if (!cached.block) continue;
        GlobalUnlock(cached.block);
        GlobalFree(cached.block);
        // Clearing the entry makes a second call harmless and lets the next request read the table
        // afresh.
        cached = {};
    }
}

} // namespace trmvue32
