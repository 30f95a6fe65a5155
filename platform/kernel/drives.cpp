// The drives: which letters are mapped, their type (fixed, remote), free space and volume
// information.
#include "dos_path.h"
#include "file_info.h"
#include "last_error.h"
#include "mount_table.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace kvt {
namespace {

// Answers the Win32 drive queries from the drive table. A letter or path is first turned into a
// drive, the drive into its Linux root directory, and that directory is then asked for its mount
// type, statvfs figures or device number. Nothing is cached here, so each call sees the table and
// the disk as they are at that moment. The free space calls accept paths deeper than a root, while
// the type and volume calls accept just a root.
constexpr DWORD bytes_per_sector = 512;
// The old GetDiskFreeSpace could not report more than 2 GB; programs of its time expect that.
constexpr ULONGLONG old_api_byte_cap = 0x7FFFFFFF;

// File system types of /proc/self/mountinfo that are network file systems.
constexpr std::array<std::string_view, 14> network_file_systems{
    "nfs",  "nfs4",      "cifs",       "smb3",      "smbfs",       "ncpfs", "afs",
    "ceph", "glusterfs", "fuse.sshfs", "fuse.s3fs", "fuse.rclone", "davfs", "fuse.glusterfs",
};

// statfs magic numbers of the same, for when mountinfo cannot be read.
constexpr std::array<long, 5> network_magics{0x6969, 0x517B, long(0xFF534D42), long(0xFE534D42),
                                             0x564c};

// The type a drive's root directory has from the mount that holds it.
// `real` is the root with its links resolved when the drive table has it.
UINT mounted_drive_type(const std::string& root, std::optional<std::string> real) {
    char resolved[4096];
    // When realpath fails, the unresolved root stands in, so the mount look-up still has a path to
    // work on.
    if (!real) real = ::realpath(root.c_str(), resolved) ? std::string(resolved) : root;
    std::string type = mount_type_of(*real);
    // An empty type means the mount table gave no answer; the magic number from statfs then
    // decides, and this route can tell only remote from fixed. If statfs fails too, the drive
    // counts as fixed.
    if (type.empty()) {
        struct statfs fs;
        if (::statfs(root.c_str(), &fs) != 0) return DRIVE_FIXED;
        bool network = std::find(network_magics.begin(), network_magics.end(), long(fs.f_type)) !=
                       network_magics.end();
        return network ? DRIVE_REMOTE : DRIVE_FIXED;
    }
    if (std::find(network_file_systems.begin(), network_file_systems.end(), type) !=
        network_file_systems.end())
        return DRIVE_REMOTE;
    if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
    return DRIVE_FIXED;
}

// The letter a root path names: null is the current drive; else "X:", "X:\" or "X:/".
// With require_separator only the last two forms.
std::optional<char> drive_letter_of_root(LPCSTR root, bool require_separator) {
    // Null is accepted even with require_separator, since there is no text whose form could be
    // checked.
    if (!root) return current_directory()[0];
    std::string_view text = root;
    // The test below 0x80 keeps out bytes that a locale's isalpha would accept, so the letter is
    // always within A to Z once upper-cased.
    bool letter = text.size() >= 2 && text[1] == ':' &&
                  std::isalpha(static_cast<unsigned char>(text[0])) &&
                  static_cast<unsigned char>(text[0]) < 0x80;
    if (!letter) return std::nullopt;
    if (text.size() == 2) {
        // So "C:" passes for GetDriveTypeA but not for GetVolumeInformationA, which needs "C:\";
        // "C:\DIR" fails for both.
        if (require_separator) return std::nullopt;
    } else if (text.size() != 3 || (text[2] != '\\' && text[2] != '/')) {
        return std::nullopt;
    }
    return char(std::toupper(static_cast<unsigned char>(text[0])));
}

// The Linux directory for a path on a drive (any path, not only its root); null is the
// current drive's root.
std::optional<std::string> drive_directory_of(LPCSTR path) {
    if (!path) return drive_root(current_directory()[0]);
    // Only the drive of the parsed path is used: "C:\NOSUCH\X" still yields the root of C:, as the
    // parse doesn't touch the disk.
    std::optional<DosPath> parsed = parse_dos_path(path);
    if (!parsed) return std::nullopt;
    return drive_root(parsed->drive);
}

} // namespace

// Folds the upper half of the device number into the lower before multiplying, because the DWORD
// cast keeps the low 32 bits, which the upper half would otherwise not reach. The odd multiplier
// maps distinct folded values to distinct serials. Device 1 gives 2654435761, and the same device
// gives the same serial on each call.
DWORD volume_serial(dev_t device) {
    ULONGLONG value = ULONGLONG(device);
    return DWORD((value ^ (value >> 32)) * 2654435761u);
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API DWORD WINAPI GetLogicalDrives(void) {
    SetLastError(NO_ERROR);
    return mapped_drives();
}

KVT_API DWORD WINAPI GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
    std::string strings;
    DWORD mask = mapped_drives();
    for (int d = 0; d < 26; ++d) {
        if (!(mask & (DWORD(1) << d))) continue;
        strings += char('A' + d);
        strings += ":\\";
        // Appended as a char so that the NUL is stored in the string and counted in its size.
        strings += '\0';
    }
    // With C: and Z: mapped the list is 8 characters. A null buffer or a size of 8 or less returns
    // 9, the room needed with the closing NUL; success returns 8, without it. A caller tells the
    // two apart by comparing the result with its size.
    if (!buffer || size <= strings.size()) return DWORD(strings.size() + 1);
    std::memcpy(buffer, strings.data(), strings.size());
    buffer[strings.size()] = '\0';
    return DWORD(strings.size());
}

KVT_API UINT WINAPI GetDriveTypeA(LPCSTR root_path) {
    std::optional<char> letter = drive_letter_of_root(root_path, false);
    if (!letter) return DRIVE_NO_ROOT_DIR;
    std::optional<std::string> root = drive_root(*letter);
    struct stat st;
    if (!root || ::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
    return mounted_drive_type(*root, drive_real_root(*letter));
}

KVT_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root_path, LPDWORD sectors_per_cluster,
                                      LPDWORD sector_bytes, LPDWORD free_clusters,
                                      LPDWORD total_clusters) {
    std::optional<std::string> root = drive_directory_of(root_path);
    if (!root) {
        // The parse reports an unmapped drive as ERROR_INVALID_DRIVE, but this call reports it as
        // a path not found; other errors pass through unchanged.
        if (GetLastError() == ERROR_INVALID_DRIVE) SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct statvfs fs;
    if (::statvfs(root->c_str(), &fs) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    // A cluster is at least one sector, so the sectors per cluster can't come out as zero and the
    // divisions below are sound.
    ULONGLONG cluster_bytes = std::max<ULONGLONG>(unit, bytes_per_sector);
    // The cap is applied to bytes, before dividing into clusters. With 4096-byte units a large
    // disk shows 8 sectors per cluster and 2147483647 / 4096 = 524287 clusters.
    ULONGLONG total = std::min<ULONGLONG>(ULONGLONG(fs.f_blocks) * unit, old_api_byte_cap);
    ULONGLONG available = std::min<ULONGLONG>(ULONGLONG(fs.f_bavail) * unit, old_api_byte_cap);
    if (sectors_per_cluster) *sectors_per_cluster = DWORD(cluster_bytes / bytes_per_sector);
    if (sector_bytes) *sector_bytes = bytes_per_sector;
    if (free_clusters) *free_clusters = DWORD(available / cluster_bytes);
    if (total_clusters) *total_clusters = DWORD(total / cluster_bytes);
    return TRUE;
}

KVT_API BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER available_to_caller,
                                        PULARGE_INTEGER total_bytes, PULARGE_INTEGER free_bytes) {
    std::optional<std::string> path =
        directory ? linux_path_from_dos(directory) : drive_directory_of(nullptr);
    if (!path) return FALSE;
    struct statvfs fs;
    if (::statvfs(path->c_str(), &fs) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
    // so the two figures can differ. No cap applies here, as the results are 64-bit.
    if (available_to_caller) available_to_caller->QuadPart = ULONGLONG(fs.f_bavail) * unit;
    if (total_bytes) total_bytes->QuadPart = ULONGLONG(fs.f_blocks) * unit;
    if (free_bytes) free_bytes->QuadPart = ULONGLONG(fs.f_bfree) * unit;
    return TRUE;
}

KVT_API BOOL WINAPI GetVolumeInformationA(LPCSTR root_path, LPSTR volume_name, DWORD volume_size,
                                          LPDWORD serial_number, LPDWORD max_component_length,
                                          LPDWORD file_system_flags, LPSTR file_system_name,
                                          DWORD file_system_size) {
    std::optional<char> letter = drive_letter_of_root(root_path, true);
    if (!letter) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::optional<std::string> root = drive_root(*letter);
    struct stat st;
    if (!root || ::stat(root->c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string label = std::string("DRIVE_") + *letter;
    constexpr std::string_view file_system = "FAT";
    // Both buffers are checked before anything is written, so a failed call leaves all outputs
    // untouched. The label, such as "DRIVE_C", needs 8 bytes with its NUL and "FAT" needs 4.
    if ((volume_name && volume_size <= label.size()) ||
        (file_system_name && file_system_size <= file_system.size())) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (volume_name) copy_path_out(label, volume_name, volume_size);
    if (file_system_name) copy_path_out(file_system, file_system_name, file_system_size);
    // Drives whose roots lie on the same Linux device get the same serial number.
    if (serial_number) *serial_number = volume_serial(st.st_dev);
    if (max_component_length) *max_component_length = 255;
    if (file_system_flags) *file_system_flags = FS_CASE_IS_PRESERVED;
    return TRUE;
}

} // extern "C"
