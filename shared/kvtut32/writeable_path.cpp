// Finding the first directory of a Paths list in which a file can be created, by creating and
// deleting the probe file "Zomek001.999" there. The probe is created exclusively and never through
// a link, so a planted link cannot make the library write or truncate a file elsewhere.
#include "kvtut32.h"
#include "path_entry.h"

#include "win/kernel.h"

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr char probe_file_name[] = "Zomek001.999";
constexpr int directory_too_long = -63;

enum class DriveScope { any, remote_only };

HANDLE create_probe(const std::string& path) {
    // CREATE_NEW fails on any name that exists, a link included, so nothing is opened through one.
    return CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
}

// A file left behind by an earlier probe. A directory, or a link that leads nowhere, is left
// alone; deleting a name removes a link itself, never what it points to.
bool is_stale_probe(const std::string& path) {
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool directory_is_writeable(const std::string& directory) {
    std::string probe = directory;
    if (probe.empty() || probe.back() != '\\') probe += '\\';
    probe += probe_file_name;
    HANDLE file = create_probe(probe);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || !is_stale_probe(probe))
            return false;
        DeleteFile(probe.c_str());
        file = create_probe(probe);
        if (file == INVALID_HANDLE_VALUE) return false;
    }
    CloseHandle(file);
    DeleteFile(probe.c_str()); // one that cannot be deleted is left behind
    return true;
}

// The root of the drive or share a directory lies on, for the platform's drive-type test.
std::string drive_root(std::string directory) {
    CharLower(directory.data());
    if (directory.size() >= 2 && directory[1] == ':') return directory.substr(0, 2) + '\\';
    if (directory.rfind("\\\\", 0) == 0) {
        size_t server_end = directory.find('\\', 2);
        size_t share_end =
            server_end == std::string::npos ? server_end : directory.find('\\', server_end + 1);
        return share_end == std::string::npos ? directory + '\\'
                                              : directory.substr(0, share_end + 1);
    }
    return directory;
}

bool on_remote_drive(const std::string& directory) {
    return GetDriveType(drive_root(directory).c_str()) == DRIVE_REMOTE;
}

int first_writeable_path(LPCSTR key, LPSTR out, int size, DriveScope scope) {
    for (const std::string& entry : kvtut32::lookup_path_entries(key)) {
        auto directory = kvtut32::convert_path_entry(entry);
        if (!directory) continue;
        if (scope == DriveScope::remote_only && !on_remote_drive(*directory)) continue;
        if (!directory_is_writeable(*directory)) continue;
        if (!out || size <= 0 || directory->size() >= size_t(size)) return directory_too_long;
        std::memcpy(out, directory->c_str(), directory->size() + 1);
        return int(directory->size());
    }
    return -1;
}

} // namespace

extern "C" int WINAPI GetFirstWriteablePathKVT(LPCSTR lpKey, LPSTR lpOut, int nSize) {
    return first_writeable_path(lpKey, lpOut, nSize, DriveScope::any);
}

extern "C" int WINAPI Get1stWrtNetPathKVT(LPCSTR lpKey, LPSTR lpOut, int nSize) {
    return first_writeable_path(lpKey, lpOut, nSize, DriveScope::remote_only);
}
