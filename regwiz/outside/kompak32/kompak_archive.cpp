// Listing and extracting zip archives through libarchive. Extraction writes only members
// asked for by name, and only plain names, into the current directory: a member that
// names a directory, a drive or a parent is never written.
#include "kompak32.h"

#include "win/kernel.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Serves one exported call that reads the whole archive into a byte vector, then passes it to the
// listing or the extracting path. Both paths open their own Reader over those bytes and walk the
// headers in order until libarchive reports the end, so an archive that breaks off midway gives
// -1, not a partial count. The Reader owns the libarchive handle and frees it on return. It reads
// the vector in place, so the bytes must outlive it.
struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

// The archive opened through the platform's files, read whole: its DOS path names it.
bool read_whole(LPCSTR path, std::vector<char>& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    // A successful read of zero bytes is the end of the file; a failed read leaves ok false, and
    // the caller then gives up the archive.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    return ok;
}

Reader open_zip(const std::vector<char>& bytes) {
    Reader reader(archive_read_new());
    if (!reader) return nullptr;
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// Names such as "..", "SUB\A.TXT" and "C:A.TXT" are refused, as are names holding control
// characters.
bool plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

void dos_stamp(time_t when, KompakEntry& entry) {
    std::tm local{};
    localtime_r(&when, &local);
    int year = local.tm_year + 1900 < 1980 ? 0 : local.tm_year + 1900 - 1980;
    // Year since 1980, month and day are packed from the high bits down: 15 March 1998 gives 18 <<
    // 9 | 3 << 5 | 15 = 9327. Seconds are kept in steps of two, so 14:30:20 gives 14 << 11 | 30 <<
    // 5 | 10 = 29642.
    entry.dos_date =
        static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry.dos_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                (local.tm_sec / 2));
}

int list(const std::vector<char>& bytes, HGLOBAL* out) {
    Reader reader = open_zip(bytes);
    if (!reader) return -1;
    std::vector<KompakEntry> entries;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        KompakEntry listed{};
        const char* name = archive_entry_pathname(entry);
        // The record starts zeroed and the copy stops one short of the field, so the name stays
        // terminated.
        std::strncpy(listed.name, name ? name : "", sizeof listed.name - 1);
        listed.size = static_cast<std::uint32_t>(archive_entry_size(entry));
        dos_stamp(archive_entry_mtime(entry), listed);
        entries.push_back(listed);
        archive_read_data_skip(reader.get());
    }
    if (status != ARCHIVE_EOF) return -1;
    // An empty archive leaves the caller's handle untouched, so it may be used only when the count
    // is above zero.
    if (entries.empty()) return 0;
    HGLOBAL block = GlobalAlloc(GHND, entries.size() * sizeof(KompakEntry));
    if (!block) return -1;
    std::memcpy(GlobalLock(block), entries.data(), entries.size() * sizeof(KompakEntry));
    GlobalUnlock(block);
    *out = block;
    return static_cast<int>(entries.size());
}

bool write_member(archive* reader, const std::string& name) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[16384];
    la_ssize_t got = 0;
    bool ok = true;
    while (ok && (got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
        DWORD written = 0;
        ok = WriteFile(file, buffer, DWORD(got), &written, nullptr) && written == DWORD(got);
    }
    // The file was opened without sharing, so it must be closed before a partly written one can be
    // deleted.
    CloseHandle(file);
    if (!ok || got < 0) {
        DeleteFileA(name.c_str());
        return false;
    }
    return true;
}

int extract(const std::vector<char>& bytes, const char* const* names) {
    std::set<std::string> wanted;
    for (; names && *names; ++names)
        if (plain_name(*names)) wanted.insert(*names);
    Reader reader = open_zip(bytes);
    if (!reader) return -1;
    int extracted = 0;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        // The erase both tests that the name was asked for and strikes it off, so a second member
        // of the same name is skipped and cannot overwrite the first.
        if (name && archive_entry_filetype(entry) == AE_IFREG && wanted.erase(name) == 1) {
            // A member that cannot be written ends the whole call with -1; those extracted before
            // it stay on disk.
            if (!write_member(reader.get(), name)) return -1;
            ++extracted;
        } else {
            archive_read_data_skip(reader.get());
        }
    }
    return status == ARCHIVE_EOF ? extracted : -1;
}

} // namespace

extern "C" KVT_API int WINAPI KompakArchive(int operation, LPCSTR archive_path, void* argument) {
    if (!archive_path || !argument) return -1;
    std::vector<char> bytes;
    if (!read_whole(archive_path, bytes)) return -1;
    switch (operation) {
    case kompak_list:
        return list(bytes, static_cast<HGLOBAL*>(argument));
    case kompak_extract:
        return extract(bytes, static_cast<const char* const*>(argument));
    default:
        return -1;
    }
}
