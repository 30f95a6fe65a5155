// File mappings: page-file mappings (a memfd when unnamed, a file in the desktop directory
// when named, so that other processes of the desktop can open it), mappings of open files,
// and their views, which outlive the mapping handle as in Win32.
#include "file_object.h"
#include "kernel_object.h"
#include "last_error.h"
#include "sync_objects.h"

#include "win/kernel/errors.h"
#include "win/kernel/handles.h"
#include "win/kernel/mapping.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

// Implements Win32 file mappings on mmap: a mapping object owns a descriptor with its size,
// protection and rights, and a view is an mmap of that descriptor. create_mapping gets the
// descriptor from create_backing or file_backing; for a named mapping it also stores a backing id
// in the shared entry, by which later callers find and open the same file. map_view checks rights,
// alignment and range, then records the view's length by its base address for UnmapViewOfFile.
// Views keep no reference to the mapping object, so either may be released first.
constexpr uint64_t view_alignment = 0x10000; // Win32's allocation granularity

class MappingObject final : public KernelObject {
  public:
    MappingObject(int fd, uint64_t size, DWORD protect, DWORD access,
                  std::unique_ptr<NamedHold> hold)
        : fd_(fd), size_(size), protect_(protect), access_(access), hold_(std::move(hold)) {}
    // Views already made stay valid, because mmap does not need the descriptor once it has
    // returned.
    ~MappingObject() override { ::close(fd_); }
    // The object owns its descriptor; a copy would close it a second time.
    MappingObject(const MappingObject&) = delete;
    MappingObject& operator=(const MappingObject&) = delete;

    ObjectKind kind() const override { return ObjectKind::Mapping; }

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    DWORD protect() const { return protect_; }
    // The FILE_MAP_* rights the handle grants.
    DWORD access() const { return access_; }

  private:
    int fd_;
    // In bytes and never zero: create_mapping refuses a zero size or replaces it with the file's
    // length.
    uint64_t size_;
    DWORD protect_;
    DWORD access_;
    // Null for an unnamed mapping; otherwise released together with the object.
    std::unique_ptr<NamedHold> hold_;
};

// The views a mapping's protection allows; a handle may grant more, as in Win32, where
// the handle's rights come from the object's security and the protection is checked when a
// view is made.
DWORD rights_of(DWORD protect) {
    // Copy views are allowed even on a read-only mapping, since their writes go to private pages
    // and never reach the file.
    return protect == PAGE_READWRITE ? FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY
                                     : FILE_MAP_READ | FILE_MAP_COPY;
}

constexpr DWORD all_view_rights = FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY;

// The views of the process: base address -> length.
struct Views {
    std::mutex mutex;
    std::map<uintptr_t, size_t> by_base;
};

Views& views() {
    static auto* v = new Views; // lives for the process
    return *v;
}

// A new page-file mapping's backing file; -1 with the last error set.
int create_backing(uint64_t size, const std::string* path) {
    constexpr int create_flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    // O_EXCL makes the open fail rather than take over a file that is already there, whose
    // contents would show up in a mapping that must start zeroed.
    int fd = path ? ::open(path->c_str(), create_flags, 0600)
                  : ::memfd_create("kvt-mapping", MFD_CLOEXEC);
    if (fd < 0 && path && errno == EEXIST) {
        // Left by a desktop whose table was removed under it: no entry names it any more.
        ::unlink(path->c_str());
        fd = ::open(path->c_str(), create_flags, 0600);
    }
    if (fd < 0) {
        set_last_error_from_errno();
        return -1;
    }
    // The new file is empty; extending it gives the mapping its length, and the added bytes read
    // as zero.
    if (::ftruncate(fd, off_t(size)) != 0) {
        // Saved first, because close and unlink may overwrite errno.
        int error = errno;
        ::close(fd);
        if (path) ::unlink(path->c_str());
        set_last_error_from_errno(error);
        // To its caller a page-file mapping is memory, so a size the file system refuses is
        // reported as lack of memory. This replaces the disk-full or invalid-parameter code set
        // just above.
        if (error == EFBIG || error == EINVAL || error == ENOSPC)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    return fd;
}

// The descriptor and size of a mapping of an open file; -1 with the last error set.
int file_backing(HANDLE file, DWORD protect, uint64_t& size) {
    int fd = file_descriptor(file);
    if (fd < 0) return -1;
    int flags = ::fcntl(fd, F_GETFL);
    // A shared writable mmap needs a descriptor open for both reading and writing, so a mismatch
    // is reported here and not when the first view is made.
    if (protect == PAGE_READWRITE && (flags & O_ACCMODE) != O_RDWR) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        set_last_error_from_errno();
        return -1;
    }
    uint64_t file_size = uint64_t(st.st_size);
    // Zero asks for the whole file. size is passed by reference, so the caller then stores the
    // real length; an empty file has nothing to map and is refused.
    if (size == 0) {
        if (file_size == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return -1;
        }
        size = file_size;
    } else if (size > file_size) {
        // A writable mapping larger than its file grows the file, as Win32 does.
        if (protect != PAGE_READWRITE) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        if (::ftruncate(fd, off_t(size)) != 0) {
            set_last_error_from_errno();
            return -1;
        }
    }
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // the mapping outlives the file handle
    if (copy < 0) set_last_error_from_errno();
    return copy;
}

HANDLE create_mapping(HANDLE file, DWORD protect, uint64_t size, LPCSTR name_text) {
    // The low byte holds the page protection and the SEC_ flags above it are dropped: SEC_COMMIT |
    // PAGE_READWRITE, 0x08000004, becomes 0x04.
    DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool page_file = file == INVALID_HANDLE_VALUE;
    // Without a file there is no length to fall back on.
    if (page_file && size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // off_t is signed, so a larger size would turn negative in the ftruncate calls.
    if (size > uint64_t(LLONG_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // No value means the name was refused; an empty one means the mapping is unnamed.
    auto name = parse_object_name(name_text);
    if (!name) return nullptr;

    if (name->empty()) {
        int fd = page_file ? create_backing(size, nullptr) : file_backing(file, page, size);
        if (fd < 0) return nullptr;
        return publish_sync_object(
            std::make_shared<MappingObject>(fd, size, page, all_view_rights, nullptr), false);
    }

    // A named mapping: its entry names a file that every process of the desktop can open. For
    // a mapping of an open file that is a link to the file itself.
    int fd = -1;
    bool created = false;
    auto hold =
        hold_named(*name, NamedKind::Mapping, true, created, [&](NamedEntry& entry) -> DWORD {
            NamedTable* table = named_table();
            // The file's path follows from this id alone, so the id is all the entry must store
            // for other processes to find the file.
            uint64_t id = table->next_backing_id++;
            std::string path = mapping_backing_path(id);
            if (page_file) {
                fd = create_backing(size, &path);
            } else {
                fd = file_backing(file, page, size);
                std::string target = "/proc/self/fd/" + std::to_string(fd);
                char real[PATH_MAX];
                ssize_t n = fd >= 0 ? ::readlink(target.c_str(), real, sizeof real - 1) : -1;
                // When file_backing has failed, both tests are skipped and its error code stands.
                // readlink does not terminate its result, so the zero is written once n is known
                // to be positive; the buffer keeps a byte free for it.
                if (fd >= 0 && (n <= 0 || (real[n] = 0, ::symlink(real, path.c_str()) != 0))) {
                    ::close(fd);
                    fd = -1;
                    set_last_error_from_errno();
                }
            }
            // Both helpers leave the thread's last error set, and it becomes the callback's
            // failure code.
            if (fd < 0) return GetLastError();
            entry.mapping.backing_id = id;
            entry.mapping.size = size;
            entry.mapping.protect = page;
            return 0;
        });
    if (!hold) return nullptr;
    if (!created) {
        // Win32 gives the existing object, whatever size and protection were asked.
        const MappingState& state = hold->entry()->mapping;
        // The mode follows the existing mapping's protection, not the one asked for. Opening the
        // path follows the symbolic link when the mapping is of an ordinary file.
        int flags = (state.protect == PAGE_READWRITE ? O_RDWR : O_RDONLY) | O_CLOEXEC;
        fd = ::open(mapping_backing_path(state.backing_id).c_str(), flags);
        if (fd < 0) {
            set_last_error_from_errno();
            return nullptr;
        }
        size = state.size;
        page = state.protect;
    }
    return publish_sync_object(
        std::make_shared<MappingObject>(fd, size, page, all_view_rights, std::move(hold)),
        !created);
}

HANDLE open_mapping(DWORD access, LPCSTR name_text) {
    auto name = parse_object_name(name_text);
    if (!name) return nullptr;
    if (name->empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool created = false;
    auto hold = hold_named(*name, NamedKind::Mapping, false, created);
    if (!hold) return nullptr;
    const MappingState& state = hold->entry()->mapping;
    DWORD wanted = access == FILE_MAP_ALL_ACCESS ? all_view_rights : access & all_view_rights;
    // map_view maps write views readable as well, so a handle with write access also grants read
    // views.
    if (wanted & FILE_MAP_WRITE) wanted |= FILE_MAP_READ;
    // Asking to write to a mapping that is not PAGE_READWRITE does not fail here. The file is
    // opened read-only, and map_view later refuses the write view through rights_of.
    bool writable = (wanted & FILE_MAP_WRITE) && state.protect == PAGE_READWRITE;
    int fd = ::open(mapping_backing_path(state.backing_id).c_str(),
                    (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    return insert_handle(std::make_shared<MappingObject>(fd, state.size, DWORD(state.protect),
                                                         wanted, std::move(hold)));
}

LPVOID map_view(HANDLE handle, DWORD access, uint64_t offset, SIZE_T bytes, LPVOID base) {
    // The reference keeps the descriptor open until mmap is done, even if another thread closes
    // the handle meanwhile.
    auto mapping = std::dynamic_pointer_cast<MappingObject>(object_from_handle(handle));
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Write wins over copy and copy over read, so FILE_MAP_WRITE | FILE_MAP_COPY gives a shared
    // writable view. With neither bit set the view is read-only.
    bool write = access & FILE_MAP_WRITE;
    bool copy = !write && (access & FILE_MAP_COPY);
    DWORD needed = write ? FILE_MAP_WRITE : copy ? FILE_MAP_COPY : FILE_MAP_READ;
    // needed is a single bit that both the handle and the protection must allow. A write view of a
    // PAGE_READONLY mapping gives zero here even if the handle grants all rights.
    if ((needed & mapping->access() & rights_of(mapping->protect())) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (offset % view_alignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Subtracting avoids the overflow that offset + bytes could have, and the first test keeps the
    // subtraction from wrapping. With size 0x18000 and offset 0x10000, 0x8000 bytes remain, so a
    // request for 0x9000 fails and one for 0 maps all 0x8000.
    if (offset >= mapping->size() || bytes > mapping->size() - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytes ? bytes : size_t(mapping->size() - offset);
    // A copy view is writable too, and MAP_PRIVATE lets that work on a read-only descriptor.
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    int flags = copy ? MAP_PRIVATE : MAP_SHARED;
    // Fails if the range is occupied, where plain MAP_FIXED would replace what is mapped there.
    // Kernels that do not know the flag treat base as a hint, hence the address check after the
    // call.
    if (base) flags |= MAP_FIXED_NOREPLACE;
    void* view = ::mmap(base, length, prot, flags, mapping->fd(), off_t(offset));
    if (view == MAP_FAILED || (base && view != base)) {
        if (view != MAP_FAILED) ::munmap(view, length);
        SetLastError(base ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(views().mutex);
    views().by_base[reinterpret_cast<uintptr_t>(view)] = length;
    return view;
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes,
                                         DWORD flProtect, DWORD dwMaximumSizeHigh,
                                         DWORD dwMaximumSizeLow, LPCSTR lpName) {
    // The two halves form one 64-bit size: high 1 and low 0 ask for 4 GB.
    uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    return kvt::create_mapping(hFile, flProtect, size, lpName);
}

KVT_API HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
    return kvt::open_mapping(dwDesiredAccess, lpName);
}

KVT_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                    DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                    SIZE_T dwNumberOfBytesToMap) {
    return MapViewOfFileEx(hFileMappingObject, dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow,
                           dwNumberOfBytesToMap, nullptr);
}

KVT_API LPVOID WINAPI MapViewOfFileEx(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                      DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                      SIZE_T dwNumberOfBytesToMap, LPVOID lpBaseAddress) {
    uint64_t offset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    return kvt::map_view(hFileMappingObject, dwDesiredAccess, offset, dwNumberOfBytesToMap,
                         lpBaseAddress);
}

KVT_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    auto base = reinterpret_cast<uintptr_t>(lpBaseAddress);
    size_t length;
    {
        std::lock_guard lock(kvt::views().mutex);
        // Only the exact base of a view is found; an address inside one is an error.
        auto it = kvt::views().by_base.find(base);
        if (it == kvt::views().by_base.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        length = it->second;
        // Erased before munmap: once the range is free, another thread's map_view may get the same
        // address, and a later erase would remove that new view's entry.
        kvt::views().by_base.erase(it);
    }
    ::munmap(const_cast<void*>(lpBaseAddress), length);
    return TRUE;
}
}
