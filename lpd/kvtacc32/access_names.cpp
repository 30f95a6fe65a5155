// The exports that read and change names, access bits, passwords and directory rights. Queries
// open the file read-only and changes write it back; a file that cannot be read fails them all.
#include "access_file.h"
#include "access_home.h"
#include "kvtacc32.h"

#include <cstring>
#include <functional>

namespace kvtacc32 {
namespace {

// Runs a query on the loaded file; `failed` when it cannot be read.
template <typename Query> int query(int failed, Query&& ask) {
    // The AccessFile is a temporary that lives until `ask` returns, so views of its bytes are
    // valid inside the callback only and results must be copied out there.
    auto bytes = load_file(access_file_path());
    if (!bytes) return failed;
    return ask(AccessFile(std::move(*bytes)));
}

// Runs a change: `edit` returns its result; a nonzero result is written back, and a failed
// write turns it into 0.
template <typename Edit> int change(Edit&& edit) {
    // The path is resolved once so that the load and the save use the same file.
    std::string path = access_file_path();
    auto bytes = load_file(path);
    if (!bytes) return 0;
    AccessFile file(std::move(*bytes));
    int result = edit(file);
    // A result of 0 discards the edited bytes and leaves the file as it was; any other result
    // saves, even when the edit changed nothing.
    if (result && !save_file(path, file.bytes())) return 0;
    return result;
}

// Needed wherever a missing name may lead to a new record. Exports that only look up a name check
// just for null, as an unusable one simply is not found.
bool usable_name(LPCSTR name) {
    return name && *name && is_storable(name, longest_name);
}

// Cuts the text to fit and always terminates it: "printer" into 5 bytes gives "prin". With a null
// buffer or no size it does nothing, and the caller's result does not show it.
void copy_out(std::string_view text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t length = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The pointer leads into record.entries, so it is valid only while that record lives. The first
// match wins, regardless of case.
const DirectoryEntry* find_entry(const Record& record, std::string_view directory) {
    for (const DirectoryEntry& entry : record.entries)
        if (same_text(entry.directory, directory)) return &entry;
    return nullptr;
}

std::string entry_bytes(std::string_view directory, uint16_t rights) {
    return std::string(directory) + end_of_directory + four_hex_digits(rights) + end_of_rights;
}

// Adds the rights to a directory entry (or replaces them): in place when the entry exists, at the
// end of a rewritten record when not, in a new record when the name has none.
int give_rights(LPCSTR name, int rights, LPCSTR directory, bool replace) {
    if (!usable_name(name) || !directory || !is_storable(directory, MAX_PATH)) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(name);
        if (!record) {
            file.append_record(name, 0, "", directory, uint16_t(rights));
            return 1;
        }
        if (const DirectoryEntry* entry = find_entry(*record, directory)) {
            // With 0001 stored and rights 2, adding gives 0003 and replacing gives 0002.
            uint16_t stored = replace ? 0 : parse_bits(entry->rights_text);
            file.set_field(entry->rights_at, entry->rights_text.size(),
                           uint16_t(stored | uint16_t(rights)));
            return 1;
        }
        // This is the offset of the end-of-record byte. An empty range there makes the rewrite a
        // plain insertion, placing the new entry after the others, so the first entry, which
        // counts as home, stays first.
        size_t end = record->end - 1;
        file.rewrite_to_end(*record, end, end, entry_bytes(directory, uint16_t(rights)));
        return 1;
    });
}

} // namespace
} // namespace kvtacc32

using namespace kvtacc32;

// Reads the header as a hexadecimal number: "1A" gives 26, an empty header 0. An unreadable file
// or a header above six characters gives -1; six digits still fit an int.
extern "C" int WINAPI GetFileVersion(void) {
    return query(-1, [](const AccessFile& file) {
        std::string header(file.header());
        if (header.size() > 6) return -1;
        return header.empty() ? 0 : int(std::strtol(header.c_str(), nullptr, 16));
    });
}

extern "C" int WINAPI DoesNameExist(LPCSTR lpName) {
    if (!lpName) return 0;
    return query(0, [&](const AccessFile& file) { return file.find(lpName) ? 1 : 0; });
}

// Numbers start at 0 and follow file order. They do not stay with a name: deleting a record or
// rewriting one to the end renumbers those after it.
extern "C" int WINAPI GetNameByNumber(LPSTR lpBuffer, int nSize, int n) {
    if (!lpBuffer || nSize <= 0 || n < 0) return 0;
    return query(0, [&](const AccessFile& file) {
        auto all = file.records();
        if (size_t(n) >= all.size()) return 0;
        copy_out(all[size_t(n)].name, lpBuffer, nSize);
        return 1;
    });
}

// Uses the same scan as GetNameByNumber, so valid numbers run from 0 to this count less one as
// long as the file does not change.
extern "C" int WINAPI GetNumberOfNames(void) {
    return query(0, [](const AccessFile& file) { return int(file.records().size()); });
}

extern "C" int WINAPI DeleteNameEntry(LPCSTR lpName) {
    if (!lpName) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        // The range includes the end-of-record byte, so the next record moves up to where this one
        // began.
        file.cut(record->start, record->end);
        return 1;
    });
}

// Merges the bits into those already held, keeping the low 16 of nBits. A missing name gets a new
// record with no password and an empty home entry, even when nBits is 0.
extern "C" int WINAPI AddAccessToName(LPCSTR lpName, int nBits) {
    if (!usable_name(lpName)) return 0;
    return change([&](AccessFile& file) {
        if (auto record = file.find(lpName))
            file.set_field(record->access_at, record->access_text.size(),
                           uint16_t(parse_bits(record->access_text) | uint16_t(nBits)));
        else
            file.append_record(lpName, uint16_t(nBits), "", "", 0);
        return 1;
    });
}

extern "C" int WINAPI RemoveNameAccess(LPCSTR lpName, int nBits) {
    if (!lpName) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        uint16_t stored = parse_bits(record->access_text);
        // When the name holds none of these bits the field stays as it is, yet the call still
        // reports 1; only a missing name or a file failure gives 0.
        if (stored & uint16_t(nBits))
            file.set_field(record->access_at, record->access_text.size(),
                           uint16_t(stored ^ uint16_t(nBits)));
        return 1;
    });
}

// One shared bit is enough: stored 0005 with mask 0004 gives 1. A mask of 0 never matches.
extern "C" int WINAPI IsNameAllowedAccess(LPCSTR lpName, int nMask) {
    if (!lpName) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        return record && (parse_bits(record->access_text) & uint16_t(nMask)) ? 1 : 0;
    });
}

// A result of 0 can mean no bits, no such name or an unreadable file; DoesNameExist tells the
// first from the others.
extern "C" int WINAPI GetNameAccess(LPCSTR lpName) {
    if (!lpName) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        return record ? int(parse_bits(record->access_text)) : 0;
    });
}

extern "C" int WINAPI AddNameRightsToDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory) {
    return give_rights(lpName, nRights, lpDirectory, false);
}

extern "C" int WINAPI SetNameRightsToDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory) {
    return give_rights(lpName, nRights, lpDirectory, true);
}

extern "C" int WINAPI RemoveNameRightFromDir(LPCSTR lpName, int nRights, LPCSTR lpDirectory) {
    if (!lpName || !lpDirectory) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        const DirectoryEntry* entry = find_entry(*record, lpDirectory);
        if (!entry) return 0;
        uint16_t stored = parse_bits(entry->rights_text);
        // Unlike RemoveNameAccess, this reports 0 when the entry holds none of the given rights,
        // and nothing is saved.
        if (!(stored & uint16_t(nRights))) return 0;
        file.set_field(entry->rights_at, entry->rights_text.size(),
                       uint16_t(stored ^ uint16_t(nRights)));
        return 1;
    });
}

// Only an entry for this very directory counts; rights given to a parent directory are not
// consulted.
extern "C" int WINAPI GetNameRightsForDir(LPCSTR lpName, LPCSTR lpDirectory) {
    if (!lpName || !lpDirectory) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        const DirectoryEntry* entry = record ? find_entry(*record, lpDirectory) : nullptr;
        return entry ? int(parse_bits(entry->rights_text)) : 0;
    });
}

extern "C" int WINAPI RemoveDirectoryFromName(LPCSTR lpName, LPCSTR lpDirectory) {
    if (!lpName || !lpDirectory) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        const DirectoryEntry* entry = find_entry(*record, lpDirectory);
        if (!entry) return 0;
        if (record->entries.size() == 1) {
            // A record keeps at least its empty home entry.
            file.cut(entry->start, entry->end);
            // The entry's offsets are plain numbers, so its start still marks the right spot after
            // the cut. The two separators recreate what append_record writes for an empty
            // directory.
            file.insert(entry->start, std::string{end_of_directory, end_of_rights});
        } else {
            file.cut(entry->start, entry->end);
        }
        return 1;
    });
}

extern "C" int WINAPI RemoveNamePassword(LPCSTR lpName) {
    if (!lpName) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        // Cuts just the text between the separators, so the record keeps its place in the file. A
        // password that is already empty still gives 1.
        file.cut(record->password_at, record->password_at + record->password.size());
        return 1;
    });
}

extern "C" int WINAPI SetNamePassword(LPCSTR lpName, LPCSTR lpPassword) {
    if (!usable_name(lpName) || !lpPassword || !is_storable(lpPassword, longest_password)) return 0;
    // Scrambling keeps the length and yields no separator bytes, so the result can be stored as a
    // field as it is.
    std::string scrambled = scramble_password(lpPassword);
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) {
            file.append_record(lpName, 0, scrambled, "", 0);
            return 1;
        }
        // Setting a password moves the record to the end of the file, which changes the numbers
        // GetNameByNumber uses.
        file.rewrite_to_end(*record, record->password_at,
                            record->password_at + record->password.size(), scrambled);
        return 1;
    });
}

// No buffer size is passed, so lpBuffer must have room for 65 bytes: up to 64 characters and the
// terminator.
extern "C" int WINAPI GetNamePassword(LPCSTR lpName, LPSTR lpBuffer) {
    if (!lpName || !lpBuffer) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        copy_out(unscramble_password(record->password.substr(0, longest_password)), lpBuffer,
                 int(longest_password + 1));
        return 1;
    });
}

// Home is simply the first entry, so this builds a new list with lpDirectory in front. Entries A,
// B with home set to B become B, A. The given rights replace any that B had, and a missing name is
// not created.
extern "C" int WINAPI SetHomeDirectoryRights(LPCSTR lpName, int nRights, LPCSTR lpDirectory) {
    if (!lpName || !lpDirectory || !is_storable(lpDirectory, MAX_PATH)) return 0;
    return change([&](AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        std::string entries = entry_bytes(lpDirectory, uint16_t(nRights));
        // The others are copied byte for byte in their old order. The old entry for the same
        // directory is left out to avoid a duplicate, and empty ones are dropped because a real
        // home now exists.
        for (const DirectoryEntry& entry : record->entries)
            if (!same_text(entry.directory, lpDirectory) && !entry.directory.empty())
                entries += file.bytes().substr(entry.start, entry.end - entry.start);
        file.rewrite_to_end(*record, record->entries_at, record->end - 1, entries);
        return 1;
    });
}

extern "C" int WINAPI GetHomeDirectory(LPCSTR lpName, LPSTR lpBuffer, int nSize) {
    if (!lpName) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        if (!record) return 0;
        // A name whose home entry is empty yields an empty string and still 1; 0 is left for a
        // missing name or an unreadable file.
        copy_out(record->entries.empty() ? "" : record->entries.front().directory, lpBuffer, nSize);
        return 1;
    });
}

extern "C" int WINAPI GetNumberOfNamesWithPassAccess(int nMask) {
    return query(0, [&](const AccessFile& file) {
        int count = 0;
        for (const Record& record : file.records()) {
            uint16_t bits = parse_bits(record.access_text);
            // The login bit is required on top of any one bit of the mask, so a mask of 0 counts
            // nobody.
            if ((bits & ACCESS_PASSWORD_LOGIN) && (bits & uint16_t(nMask))) ++count;
        }
        return count;
    });
}

// An empty home entry counts too: a name just created by AddAccessToName reports 1.
extern "C" int WINAPI GetNumberOfDirsForName(LPCSTR lpName) {
    if (!lpName) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        return record ? int(record->entries.size()) : 0;
    });
}

// Number 0 is the home entry. lpBuffer and lpRights may each be null when the caller wants only
// the other value.
extern "C" int WINAPI GetDirByNumber(LPCSTR lpName, LPSTR lpBuffer, int nSize, LPWORD lpRights,
                                     int n) {
    if (!lpName || n < 0) return 0;
    return query(0, [&](const AccessFile& file) {
        auto record = file.find(lpName);
        if (!record || size_t(n) >= record->entries.size()) return 0;
        const DirectoryEntry& entry = record->entries[size_t(n)];
        copy_out(entry.directory, lpBuffer, nSize);
        if (lpRights) *lpRights = parse_bits(entry.rights_text);
        return 1;
    });
}
