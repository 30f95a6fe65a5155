// Files and directories by name: attributes, DeleteFile, MoveFile, CopyFile,
// CreateDirectory and RemoveDirectory, with Win32's error codes and share-mode checks.
#include "folded_names.h"
#include "dos_path.h"
#include "file_info.h"
#include "file_object.h"
#include "last_error.h"
#include "share_modes.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"
#include "win/kernel/handles.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvt {
namespace {

struct ExistingFile {
    DosPath dos;
    std::string linux_path;
    struct stat st; // of the entry itself (a symbolic link is not followed)
    // Of the directory the entry lies in, when the look-up took it a moment ago.
    std::optional<struct stat> directory_status;
};

// A link that leads nowhere is still an entry of its directory, though the look-up cannot
// tell where it would lead: found there, it can be removed, renamed or copied as the link it
// is. (One that leads out of every drive stays refused: what it leads to is not ours.)
std::optional<ExistingFile> link_entry(const DosPath& dos) {
    if (dos.components.empty()) return std::nullopt;
    DosPath parent = dos;
    parent.components.pop_back();
    std::optional<ResolvedDosPath> directory = resolve_dos_path(parent);
    if (!directory) return std::nullopt;
    std::optional<std::string> name =
        existing_name_in(directory->linux_path, dos.components.back());
    if (!name) return std::nullopt;
    ExistingFile out{dos, directory->linux_path + "/" + *name, {}, std::nullopt};
    struct stat target;
    if (::lstat(out.linux_path.c_str(), &out.st) != 0 || !S_ISLNK(out.st.st_mode) ||
        ::stat(out.linux_path.c_str(), &target) == 0)
        return std::nullopt;
    return out;
}

// Maps a DOS name that must exist: ERROR_FILE_NOT_FOUND for a missing last component,
// ERROR_PATH_NOT_FOUND for a missing directory.
std::optional<ExistingFile> existing_file(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::optional<DosPath> dos = parse_dos_path(name);
    if (!dos) return std::nullopt;
    std::optional<ResolvedDosPath> path = resolve_dos_path(*dos);
    if (!path && GetLastError() == ERROR_ACCESS_DENIED) {
        std::optional<ExistingFile> link = link_entry(*dos);
        if (link) return link;
        SetLastError(ERROR_ACCESS_DENIED);
    }
    if (!path) return std::nullopt;
    ExistingFile out{std::move(*dos), std::move(path->linux_path), {}, path->directory_status};
    if (::lstat(out.linux_path.c_str(), &out.st) != 0) {
        set_last_error_from_errno();
        return std::nullopt;
    }
    return out;
}

// The stat of what an entry leads to (a link's target), or of the link when it leads nowhere.
struct stat followed_stat(const ExistingFile& file) {
    if (!S_ISLNK(file.st.st_mode)) return file.st;
    struct stat st;
    if (::stat(file.linux_path.c_str(), &st) != 0) st = file.st;
    return st;
}

std::string_view dos_name_of(const ExistingFile& file) {
    return file.dos.components.empty() ? std::string_view() : file.dos.components.back();
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Copies an open file's data, mode and times to another; false with the last error set.
bool copy_contents(int from, int to, const struct stat& source) {
    std::array<char, 65536> buffer;
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            set_last_error_from_errno();
            return false;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                set_last_error_from_errno(w == 0 ? ENOSPC : errno);
                return false;
            }
            done += w;
        }
    }
    ::fchmod(to, source.st_mode & 07777);
    timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(to, times);
    return true;
}

// The copy of CopyFile and of MoveFile across devices: through CreateFile, so that share
// modes hold for both files and a refused destination is left untouched.
bool copy_file(LPCSTR existing, LPCSTR target, bool fail_if_exists) {
    HANDLE in = CreateFileA(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    HANDLE out =
        CreateFileA(target, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(in);
        return fail(error);
    }
    auto source = file_from_handle(in);
    auto destination = file_from_handle(out);
    struct stat st;
    bool copied = ::fstat(source->fd(), &st) == 0
                      ? copy_contents(source->fd(), destination->fd(), st)
                      : (set_last_error_from_errno(), false);
    DWORD error = GetLastError();
    if (!copied) ::unlink(destination->linux_path().c_str()); // no half-written copy stays
    destination.reset();
    source.reset();
    CloseHandle(out);
    CloseHandle(in);
    if (!copied) return fail(error);
    SetLastError(NO_ERROR);
    return true;
}

// The file's data on the disk; false with the last error set.
bool flush_file(const std::string& linux_path) {
    const int fd = ::open(linux_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (!flushed) set_last_error_from_errno();
    if (fd >= 0) ::close(fd);
    return flushed;
}

// The directory's entries on the disk, at the least cost: a file system that cannot flush a
// directory has nothing more to do.
void flush_directory_of(const std::string& linux_path) {
    const size_t slash = linux_path.rfind('/');
    const std::string directory = slash == 0 ? "/" : linux_path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

DWORD attributes_from_stat(const struct stat& st, std::string_view name) {
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (mode_is_read_only(st)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.starts_with('.') && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

} // namespace kvt

using namespace kvt;

extern "C" {

KVT_API DWORD WINAPI GetFileAttributesA(LPCSTR file_name) {
    std::optional<ExistingFile> file = existing_file(file_name);
    if (!file) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = attributes_from_stat(followed_stat(*file), dos_name_of(*file));
    // A symbolic link is a reparse point, as Win32 reports one.
    if (S_ISLNK(file->st.st_mode)) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

KVT_API BOOL WINAPI GetFileAttributesExA(LPCSTR file_name, GET_FILEEX_INFO_LEVELS level,
                                         LPVOID information) {
    if (level != GetFileExInfoStandard || !information) return fail(ERROR_INVALID_PARAMETER);
    std::optional<ExistingFile> file = existing_file(file_name);
    if (!file) return FALSE;
    struct stat st = followed_stat(*file);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    data->dwFileAttributes = attributes_from_stat(st, dos_name_of(*file));
    data->ftCreationTime = filetime_from_timespec(st.st_mtim);
    data->ftLastAccessTime = filetime_from_timespec(st.st_atim);
    data->ftLastWriteTime = filetime_from_timespec(st.st_mtim);
    data->nFileSizeHigh = S_ISDIR(st.st_mode) ? 0 : DWORD(ULONGLONG(st.st_size) >> 32);
    data->nFileSizeLow = S_ISDIR(st.st_mode) ? 0 : DWORD(ULONGLONG(st.st_size) & 0xFFFFFFFF);
    return TRUE;
}

KVT_API BOOL WINAPI SetFileAttributesA(LPCSTR file_name, DWORD attributes) {
    std::optional<ExistingFile> file = existing_file(file_name);
    if (!file) return FALSE;
    struct stat st = followed_stat(*file);
    // Hidden, system and archive have no Linux form; read-only is the write bits. A
    // read-only directory still takes new files under Win32, so directories keep theirs.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(0222);
    else if (mode_is_read_only(st))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(file->linux_path.c_str(), mode) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

KVT_API BOOL WINAPI DeleteFileA(LPCSTR file_name) {
    std::optional<ExistingFile> file = existing_file(file_name);
    if (!file) return FALSE;
    if (S_ISDIR(file->st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(file->st.st_mode) && mode_is_read_only(file->st)) return fail(ERROR_ACCESS_DENIED);
    struct stat target = followed_stat(*file);
    if (S_ISREG(target.st_mode) && delete_is_denied(target)) return FALSE;
    DirectoryChange change(file->linux_path,
                           file->directory_status ? &*file->directory_status : nullptr);
    if (::unlink(file->linux_path.c_str()) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    change.removed();
    return TRUE;
}

KVT_API BOOL WINAPI MoveFileExA(LPCSTR existing_name, LPCSTR new_name, DWORD flags) {
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) || !new_name) return fail(ERROR_INVALID_PARAMETER);
    std::optional<ExistingFile> source = existing_file(existing_name);
    if (!source) return FALSE;
    if (source->dos.components.empty() || is_drive_root(source->linux_path))
        return fail(ERROR_ACCESS_DENIED);
    std::optional<DosPath> target_dos = parse_dos_path(new_name);
    if (!target_dos) return FALSE;
    if (target_dos->components.empty()) return fail(ERROR_ACCESS_DENIED);
    std::optional<std::string> target = linux_path_from_dos(*target_dos);
    if (!target) return FALSE;

    bool source_is_directory = S_ISDIR(source->st.st_mode);
    struct stat source_target = followed_stat(*source);
    if (S_ISREG(source_target.st_mode) && delete_is_denied(source_target)) return FALSE;

    struct stat existing;
    bool target_exists = ::lstat(target->c_str(), &existing) == 0;
    if (target_exists && same_file(existing, source->st)) {
        // The same entry under another case: rename it to the name as given.
        std::string parent = target->substr(0, target->rfind('/'));
        std::string renamed = (parent.empty() ? "" : parent) + "/" + target_dos->components.back();
        if (renamed != source->linux_path) {
            RenameChange change(source->linux_path, renamed);
            if (::rename(source->linux_path.c_str(), renamed.c_str()) != 0) {
                set_last_error_from_errno();
                return FALSE;
            }
            change.done();
        }
        return TRUE;
    }
    if (target_exists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(existing.st_mode) || source_is_directory || mode_is_read_only(existing))
            return fail(ERROR_ACCESS_DENIED);
        if (S_ISREG(existing.st_mode) && delete_is_denied(existing)) return FALSE;
    }
    // Written through: the file's data is on the disk before any name leads to it.
    if ((flags & MOVEFILE_WRITE_THROUGH) && S_ISREG(source->st.st_mode) &&
        !flush_file(source->linux_path))
        return FALSE;
    RenameChange change(source->linux_path, *target);
    int result = target_exists ? ::rename(source->linux_path.c_str(), target->c_str())
                               : ::renameat2(AT_FDCWD, source->linux_path.c_str(), AT_FDCWD,
                                             target->c_str(), RENAME_NOREPLACE);
    if (result != 0 && !target_exists && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without no-replace renames: the target was absent a moment ago.
        result = ::rename(source->linux_path.c_str(), target->c_str());
    }
    if (result == 0) {
        change.done();
        if (flags & MOVEFILE_WRITE_THROUGH) flush_directory_of(*target);
        return TRUE;
    }
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV) {
        set_last_error_from_errno();
        return FALSE;
    }
    if (source_is_directory || !(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_NOT_SAME_DEVICE);
    if (!copy_file(existing_name, new_name, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    if (flags & MOVEFILE_WRITE_THROUGH) {
        if (!flush_file(*target)) return FALSE;
        flush_directory_of(*target);
    }
    if (::unlink(source->linux_path.c_str()) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

KVT_API BOOL WINAPI MoveFileA(LPCSTR existing_name, LPCSTR new_name) {
    return MoveFileExA(existing_name, new_name, MOVEFILE_COPY_ALLOWED);
}

KVT_API BOOL WINAPI CopySymbolicLinkKVT(LPCSTR existing_link, LPCSTR new_link) {
    std::optional<ExistingFile> link = existing_file(existing_link);
    if (!link) return FALSE;
    if (!S_ISLNK(link->st.st_mode)) return fail(ERROR_INVALID_PARAMETER);
    // The new name is looked for in its directory only: an entry there by any spelling of it
    // (a link too, wherever it leads) is in the way.
    std::optional<DosPath> new_dos = parse_dos_path(new_link ? new_link : "");
    if (!new_dos) return FALSE;
    if (new_dos->components.empty()) return fail(ERROR_ACCESS_DENIED);
    DosPath parent = *new_dos;
    parent.components.pop_back();
    std::optional<ResolvedDosPath> directory = resolve_dos_path(parent);
    if (!directory) return FALSE;
    if (existing_name_in(directory->linux_path, new_dos->components.back()))
        return fail(ERROR_ALREADY_EXISTS);
    std::optional<std::string> target_path =
        directory->linux_path + "/" + new_dos->components.back();
    std::vector<char> target(size_t(link->st.st_size) + 1);
    const ssize_t length = ::readlink(link->linux_path.c_str(), target.data(), target.size());
    if (length < 0 || size_t(length) >= target.size()) {
        set_last_error_from_errno();
        return FALSE;
    }
    target[size_t(length)] = 0;
    DirectoryChange change(*target_path);
    if (::symlink(target.data(), target_path->c_str()) != 0) {
        if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        set_last_error_from_errno();
        return FALSE;
    }
    change.added();
    return TRUE;
}

// The replacement takes the replaced file's name and its permissions, as if the file had been
// rewritten where it stood; this layer keeps no backup copy.
KVT_API BOOL WINAPI ReplaceFileA(LPCSTR replaced_name, LPCSTR replacement_name, LPCSTR backup_name,
                                 DWORD, LPVOID exclude, LPVOID reserved) {
    if (backup_name || exclude || reserved) return fail(ERROR_INVALID_PARAMETER);
    std::optional<ExistingFile> replaced = existing_file(replaced_name);
    if (!replaced) return FALSE;
    std::optional<ExistingFile> replacement = existing_file(replacement_name);
    if (!replacement) return FALSE;
    if (S_ISREG(replaced->st.st_mode) && S_ISREG(replacement->st.st_mode) &&
        ::chmod(replacement->linux_path.c_str(), replaced->st.st_mode & 07777) != 0) {
        set_last_error_from_errno();
        return FALSE;
    }
    return MoveFileExA(replacement_name, replaced_name, MOVEFILE_REPLACE_EXISTING);
}

KVT_API BOOL WINAPI CopyFileA(LPCSTR existing_name, LPCSTR new_name, BOOL fail_if_exists) {
    if (!existing_name || !new_name) return fail(ERROR_INVALID_PARAMETER);
    return copy_file(existing_name, new_name, fail_if_exists);
}

KVT_API BOOL WINAPI CreateDirectoryA(LPCSTR path_name, LPSECURITY_ATTRIBUTES security) {
    if (!path_name) return fail(ERROR_INVALID_PARAMETER);
    std::optional<std::string> path = linux_path_from_dos(path_name);
    if (!path) return FALSE;
    struct stat st;
    if (::lstat(path->c_str(), &st) == 0) return fail(ERROR_ALREADY_EXISTS);
    DirectoryChange change(*path);
    if (::mkdir(path->c_str(), 0777) != 0) {
        if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        set_last_error_from_errno();
        return FALSE;
    }
    change.added();
    return TRUE;
}

KVT_API BOOL WINAPI RemoveDirectoryA(LPCSTR path_name) {
    std::optional<ExistingFile> directory = existing_file(path_name);
    if (!directory) return FALSE;
    if (!S_ISDIR(directory->st.st_mode)) return fail(ERROR_DIRECTORY);
    if (directory->dos.components.empty() || is_drive_root(directory->linux_path))
        return fail(ERROR_ACCESS_DENIED);
    // The current directory is in use by the process, as under Win32.
    std::optional<std::string> current = linux_path_from_dos(current_directory());
    struct stat current_st;
    if (current && ::stat(current->c_str(), &current_st) == 0 &&
        same_file(current_st, directory->st))
        return fail(ERROR_SHARING_VIOLATION);
    DirectoryChange change(directory->linux_path);
    if (::rmdir(directory->linux_path.c_str()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST) return fail(ERROR_DIR_NOT_EMPTY);
        set_last_error_from_errno();
        return FALSE;
    }
    change.removed();
    return TRUE;
}

} // extern "C"
