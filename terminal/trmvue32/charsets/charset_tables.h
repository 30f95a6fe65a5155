// CharsetTables: the terminal's table service. It holds the PC-to-host table of the current
// national set, read from PCTOHOST.MAP, and a cache of the host-to-PC tables the engine's
// character sets use, read from HOSTTOPC.MAP on first use. Both files are found through the
// KVT_CFG directory list, else in the session keyboard map's directory.
#pragma once

#include "national_tables.h"

#include "win/types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace trmvue32 {

inline constexpr const char kPcToHostFileName[] = "PCTOHOST.MAP";
inline constexpr const char kHostToPcFileName[] = "HOSTTOPC.MAP";

class CharsetTables {
  public:
    CharsetTables();
    ~CharsetTables();
    CharsetTables(const CharsetTables&) = delete;
    CharsetTables& operator=(const CharsetTables&) = delete;

    // The directory of the session's keyboard-map file, searched when KVT_CFG holds no file.
    void set_key_file_directory(std::string directory) {
        key_file_directory_ = std::move(directory);
    }

    // Reads the PC-to-host table of a national set: 1 read, 0 when no directory is known.
    // A file missing from the directory found is created empty; a short read leaves the rest
    // of the table as it was.
    int LoadPcToHostTable(int national_set);
    // Host-to-PC table n (0..14), read once and then kept; null when it cannot be had.
    const std::uint8_t* LoadHostToPcTable(int n);
    const std::uint8_t* GetHostToPcTable(int n) { return LoadHostToPcTable(n); }
    // The same as a span for the engine's site; empty when the table cannot be had.
    std::span<const std::uint8_t> host_to_pc_table(int n);
    // Frees the cached host-to-PC tables (with the session record).
    void FreeHostToPcTables();

    const std::array<std::uint8_t, 256>& pc_to_host_table() const { return pc_to_host_; }
    std::uint8_t pc_to_host(std::uint8_t c) const { return pc_to_host_[c]; }
    int pc_to_host_code_page_index() const { return code_page_index_; }
    int host_to_pc_family() const { return kWindowsFamily; }

  private:
    struct CachedTable {
        HGLOBAL block = nullptr;
        std::uint8_t* bytes = nullptr;
    };

    // Directory holding the file (without a trailing backslash), or empty when none is known.
    std::string locate(const char* file_name) const;
    // Reads count bytes at offset into out; false when the file cannot be opened.
    bool read_table(const std::string& directory, const char* file_name, long offset,
                    std::uint8_t* out, std::size_t count) const;

    std::array<std::uint8_t, 256> pc_to_host_{};
    int code_page_index_;
    std::array<CachedTable, kHostToPcTablesPerFamily> cache_{};
    std::string key_file_directory_;
};

} // namespace trmvue32
