// The current drive and directory with DOS drive letters: reading them, changing them (a failed
// change puts the previous directory back) and testing drives and directories by changing into
// them and back.
#include "cmkvt32.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Reads and moves the process's current directory and answers questions about drives and
// directories from it. The tests work by going there: they note the present directory, try the
// change, put the noted directory back and report whether the change worked. ChangePathKVT is
// built from ChangeCurrentDriveKVT and ChangeDirKVT, and DirectoryExistsKVT from ChangePathKVT.
// The current directory belongs to the whole process, so other threads see each temporary change.
constexpr int drive_count = 26;
constexpr size_t directory_limit = 255;

std::optional<std::string> current_directory() {
    std::array<char, MAX_PATH + 1> text{};
    DWORD length = GetCurrentDirectoryA(DWORD(text.size()), text.data());
    // On success the count leaves out the terminator; for a buffer that is too small it is the
    // size needed. A count at or above the buffer size therefore means the text was not delivered.
    if (length == 0 || length >= text.size()) return std::nullopt;
    return std::string(text.data(), length);
}

bool has_drive_letter(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The directory part of a current directory: no drive, no leading backslash.
std::string without_drive(const std::string& path) {
    // "C:\DOCS" becomes "DOCS", and the root "C:\" becomes an empty string.
    size_t start = has_drive_letter(path) ? 2 : 0;
    while (start < path.size() && path[start] == '\\') ++start;
    return path.substr(start);
}

// Puts the process back in a directory it was in; a failure changes nothing further.
void restore_directory(const std::optional<std::string>& directory) {
    // Empty when the directory could not be read beforehand, so there is nothing to go back to.
    if (directory) SetCurrentDirectoryA(directory->c_str());
}

std::string drive_text(int drive) {
    return std::string(1, char('A' + drive)) + ":";
}

} // namespace

extern "C" {

int WINAPI GetCurrentDriveKVT(void) {
    std::optional<std::string> directory = current_directory();
    if (!directory || !has_drive_letter(*directory)) return -1;
    // Index 0 is A, so "c:\docs" gives 2.
    return std::toupper(static_cast<unsigned char>((*directory)[0])) - 'A';
}

int WINAPI ChangeCurrentDriveKVT(int nDrive) {
    if (nDrive < 0 || nDrive >= drive_count) return -1;
    return SetCurrentDirectoryA(drive_text(nDrive).c_str()) ? 0 : -1;
}

int WINAPI DriveExistsKVT(int nDrive) {
    std::optional<std::string> remembered = current_directory();
    int changed = ChangeCurrentDriveKVT(nDrive);
    restore_directory(remembered);
    return changed == 0 ? 1 : 0;
}

LONG WINAPI GetDiskSizeKVT(int nDrive) {
    if (nDrive < 0 || nDrive >= drive_count) return -1;
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
    std::string root = drive_text(nDrive) + "\\";
    if (!GetDiskFreeSpaceA(root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                           &total_clusters))
        return -1;
    // Counts free clusters, so the answer is the space left: 512 bytes * 8 sectors * 1000 clusters
    // gives 4096000.
    return LONG(bytes_per_sector * sectors_per_cluster * free_clusters);
}

int WINAPI GetWorkingDirectoryKVT(LPSTR lpOut) {
    std::array<char, MAX_PATH + 1> text{};
    DWORD length = GetCurrentDirectoryA(DWORD(text.size()), text.data());
    if (length == 0) return ErrorHandler();
    if (length >= text.size()) {
        // Too long a path is not a platform failure, so the error is set by hand for ErrorHandler
        // to read. It lies beyond that table, which gives -1.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return ErrorHandler();
    }
    if (lpOut) {
        std::string directory = without_drive(std::string(text.data(), length));
        // No buffer size is passed in, so the caller must provide 256 bytes: at most 255
        // characters and the terminator.
        directory.resize(std::min(directory.size(), directory_limit));
        std::memcpy(lpOut, directory.c_str(), directory.size() + 1);
    }
    // Counts the full path, not the text copied: "C:\DOCS" copies "DOCS" and returns 7.
    return int(length);
}

int WINAPI GetCurrentDirKVT(LPSTR lpOut, int nSize) {
    std::optional<std::string> current = current_directory();
    int drive = GetCurrentDriveKVT();
    // A directory reached by a network name has no letter to put in front.
    if (!current || drive < 0 || !lpOut) return -1;
    // For "C:\DOCS" this leaves 4 characters, so 8 bytes are needed; "c:\docs" is written and 7
    // returned.
    std::string directory = without_drive(*current);
    // The letter, the colon, the backslash and the terminator all need their byte.
    if (nSize < int(directory.size()) + 4) return -1;
    std::string text = std::string(1, char('a' + drive)) + ":\\" + directory;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::memcpy(lpOut, text.c_str(), text.size() + 1);
    return int(text.size());
}

int WINAPI ChangeDirKVT(LPCSTR lpDirectory) {
    std::optional<std::string> remembered = current_directory();
    if (SetCurrentDirectoryA(lpDirectory)) return 1;
    // Taken before the restore, whose own platform call could replace the last error.
    int code = ErrorHandler();
    restore_directory(remembered);
    return code;
}

int WINAPI ChangePathKVT(LPCSTR lpPath) {
    if (!lpPath) return -1;
    std::optional<std::string> remembered = current_directory();
    int remembered_drive = GetCurrentDriveKVT();
    std::string_view rest(lpPath);
    if (rest.size() >= 2 && rest[1] == ':') {
        // A character that is no letter falls outside 0 to 25 and is refused by the drive change:
        // '1' gives -16.
        int drive = std::toupper(static_cast<unsigned char>(rest[0])) - 'A';
        if (ChangeCurrentDriveKVT(drive) != 0) {
            restore_directory(remembered);
            return -1;
        }
        // The drive is already current, so the rest of "D:\WORK", "\WORK", is resolved on D.
        rest.remove_prefix(2);
    }
    // Nothing is left after "D:" or for an empty string, which counts as success. ChangeDirKVT
    // reports success as 1, while this function returns 0.
    if (!rest.empty() && ChangeDirKVT(std::string(rest).c_str()) != 1) {
        // ChangeDirKVT has only gone back to the directory on the new drive, so the old drive and
        // then the old directory are restored here.
        if (remembered_drive >= 0) ChangeCurrentDriveKVT(remembered_drive);
        restore_directory(remembered);
        return -1;
    }
    return 0;
}

int WINAPI DirectoryExistsKVT(LPCSTR lpPath) {
    if (!lpPath) return 0;
    std::optional<std::string> remembered = current_directory();
    int changed = ChangePathKVT(lpPath);
    // Matters after a success; a failed ChangePathKVT has already gone back by itself.
    restore_directory(remembered);
    return changed == 0 ? 1 : 0;
}

} // extern "C"
