// Open local files: the open modes, reading, writing and closing through the descriptor, and
// the local-to-local pump of the copy engine.
#include "kvtut32.h"
#include "local_driver.h"
#include "local_replacement.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace locdrv32 {
namespace {

constexpr DWORD pump_block_size = 1 << 19;
constexpr DWORD transfer_block_size = 1 << 23;

LOCAL_FILE_RECORD* file_of(OD* od) {
    if (!od || LOWORD(od->dwDriverTag) != file_tag) return nullptr;
    return static_cast<LOCAL_FILE_RECORD*>(od->lpDriverState);
}

bool open_file(const LOCAL_FILE_RECORD* file) {
    return file && file->hFile != INVALID_HANDLE_VALUE && file->hFile != nullptr;
}

// Why an open failed, told apart by what the system said and by probing the name.
// A link whose target cannot even be looked at: it leads nowhere (or out of every drive, which
// is nowhere to this program).
bool names_link_to_nothing(const std::string& name) {
    // The search reports the entry itself, where a look-up of the name would follow the link.
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    HANDLE target = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return true;
    CloseHandle(target);
    return false;
}

int open_failure(const std::string& name, DWORD error, bool read_only) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FSERR_EXIST;
    // No directory to make the file in (removed while a display still showed it), or a link
    // that leads nowhere to read: no other name would do better.
    if ((error == ERROR_PATH_NOT_FOUND && !read_only) || (read_only && names_link_to_nothing(name)))
        return FSERR_NOENT;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || read_only)
        return FSERR_ACCES;
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) return FSERR_EXIST;
    HANDLE probe = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return FSERR_BADNAME;
    CloseHandle(probe);
    DeleteFileA(name.c_str());
    return FSERR_IO;
}

} // namespace
} // namespace locdrv32

using namespace locdrv32;

extern "C" {

int WINAPI Dos_File_Open(OD* od, LPCSTR lpName, FS_RECORD* fs, int nMode, LPVOID) {
    if (!od || !lpName) return FSERR_INVAL;
    if (!state_of(fs)) return FSERR_BADF;
    bool read = nMode & FS_OPEN_READ, write = nMode & FS_OPEN_WRITE;
    if (write && (nMode & FS_OPEN_APPEND) && (nMode & FS_OPEN_REPLACE)) return FSERR_INVAL;
    if (!read && !write) return FSERR_INVAL;
    DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
    // A new file is created in one step, so that an existing one is never truncated on the
    // way to finding out that it exists.
    DWORD disposition = OPEN_EXISTING;
    if (write && (nMode & FS_OPEN_CREATE_NEW))
        disposition = CREATE_NEW;
    else if (write && (nMode & FS_OPEN_REPLACE))
        disposition = CREATE_ALWAYS;
    // A file that replaces an existing file, and a new one asked for so, is written beside its
    // name and takes it at the close (a symbolic link is replaced as a link: what it leads to
    // is never written).
    std::string temporary, replaced;
    bool replaces_old = false;
    const bool new_beside = nMode & FS_OPEN_BESIDE;
    auto open_as = [&](const std::string& name) {
        replaced = name;
        if (disposition != OPEN_EXISTING)
            return create_beside(name, access, disposition == CREATE_ALWAYS, new_beside, temporary,
                                 replaces_old);
        return CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    std::string name = to_oem(lpName);
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (name.find_first_of("\\:") == std::string::npos) {
        name = name.substr(0, 254);
        // A plain name is opened in the file system's directory named in full, which spares
        // the process's directory the back and forth between a copy's two sides; whatever
        // fails is tried again the long way, so that it fails as it always has.
        std::string directory = full_directory(fs);
        if (!directory.empty() && name.find('/') == std::string::npos)
            handle = open_as(directory + name);
        name = ".\\" + name;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        int result = restore(fs);
        if (result < 0) return result;
        handle = open_as(name);
    }
    if (handle == INVALID_HANDLE_VALUE) return open_failure(name, GetLastError(), !write);
    // The record and its copy of the name share one block: an open costs one, not two.
    const size_t name_size = std::strlen(lpName) + 1;
    auto* file = static_cast<LOCAL_FILE_RECORD*>(
        GetGlobalMemoryKVT(DWORD(sizeof(LOCAL_FILE_RECORD) + name_size)));
    if (!file) {
        CloseHandle(handle);
        if (!temporary.empty()) DeleteFileA(temporary.c_str());
        return FSERR_NOMEM;
    }
    if (!temporary.empty())
        remember_replacement(file, replaced, std::move(temporary), replaces_old);
    char* copy = reinterpret_cast<char*>(file + 1);
    std::memcpy(copy, lpName, name_size);
    file->hFile = handle;
    file->lpName = copy;
    file->wNameLength = WORD(std::strlen(lpName));
    od->dwDriverTag = file_tag;
    od->lpDriverState = file;
    return 0;
}

int WINAPI Dos_File_Read(OD* od, LPVOID buffer, int count) {
    LOCAL_FILE_RECORD* file = file_of(od);
    if (!open_file(file)) return FSERR_BADF;
    DWORD done = 0;
    if (!ReadFile(file->hFile, buffer, WORD(count), &done, nullptr)) return FSERR_IO;
    return int(done);
}

int WINAPI Dos_File_Write(OD* od, LPCVOID buffer, int count) {
    LOCAL_FILE_RECORD* file = file_of(od);
    if (!open_file(file)) return FSERR_BADF;
    DWORD done = 0;
    if (!WriteFile(file->hFile, buffer, WORD(count), &done, nullptr)) return FSERR_IO;
    return int(done);
}

// FS_IOCTL_COPY_RESULT: a file that replaces another answers 1, and keeps the old one when the
// copy failed.
int WINAPI Dos_File_Ioctl(OD* od, int code, LPARAM value) {
    LOCAL_FILE_RECORD* file = file_of(od);
    if (code != FS_IOCTL_COPY_RESULT || !file || !replaces(file)) return 0;
    set_copy_result(file, int(value));
    return 1;
}

int WINAPI Dos_File_Close(OD* od) {
    LOCAL_FILE_RECORD* file = file_of(od);
    if (!file) return FSERR_BADF;
    if (file->hFile != INVALID_HANDLE_VALUE) {
        if (!CloseHandle(file->hFile)) return FSERR_IO;
        file->hFile = INVALID_HANDLE_VALUE;
    }
    int result = finish_replacement(file);
    FreeGlobalMemoryKVT(file); // with the name it holds
    od->lpDriverState = nullptr;
    return result;
}

// Local to local: the system moves the data between the two files where it can, else blocks
// are read from the source and written to the destination; the running count is reported
// after each block, and a reply below zero stops the copy.
int WINAPI Dos_Passthru(OD* source, OD* destination, COPY_CONTEXT* context) {
    if (!context || !context->lpSource || !context->lpDestination) return FSERR_INVAL;
    if (context->lpSource->bKind != FS_KIND_LOCAL || context->lpDestination->bKind != FS_KIND_LOCAL)
        return FSERR_PROTONOSUPPORT;
    LOCAL_FILE_RECORD* from = file_of(source);
    LOCAL_FILE_RECORD* to = file_of(destination);
    if (!open_file(from) || !open_file(to)) return FSERR_BADF;
    auto progress = [context](DWORD written) {
        context->dwByteCount += written;
        if (!context->lpCallback) return 0;
        int reply =
            context->lpCallback(context->lUser, FSCB_PROGRESS, 0, LPARAM(context->dwByteCount));
        return reply < 0 ? reply : 0;
    };
    // The context's block takes small files; a file that fills it goes on in larger blocks,
    // which is what keeps a large copy near the disk's own rate. The system moving the data
    // takes the same steps, so that progress and a cancel come as often either way.
    DWORD block_size = COPY_LOCAL_BLOCK;
    // When the system cannot go on (or fails), what it moved stays and the rest goes by
    // reading and writing, which meets and reports a real failure as it always has.
    DWORD moved = 0;
    DWORD request = block_size;
    ULONGLONG copied = 0;
    while (TransferFileDataKVT(from->hFile, to->hFile, request, &moved)) {
        if (moved == 0) return 0;
        copied += moved;
        if (int reply = progress(moved); reply < 0) return reply;
        // Each full step doubles the next, up to where a call moves enough for the disk's
        // own rate while a cancel is still heard within a fraction of a second.
        if (moved == request) block_size = std::max(pump_block_size, block_size * 2);
        block_size = std::min(block_size, transfer_block_size);
        // A step ends where the copy reaches a multiple of the step's size. The system keeps
        // a file's cached data in large pages when its writes line up with them; steps that
        // straddle them make it fall back to small ones, which costs a quarter of the rate.
        request = block_size - DWORD(copied % block_size);
    }
    BYTE* block = context->abTransfer;
    if (block_size > COPY_LOCAL_BLOCK) block_size = COPY_LOCAL_BLOCK;
    std::vector<BYTE> large_block;
    for (;;) {
        DWORD read = 0;
        // A failed read is a failed copy, never a short file reported as complete.
        if (!ReadFile(from->hFile, block, block_size, &read, nullptr)) return FSERR_IO;
        if (read == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(to->hFile, block, read, &written, nullptr) || written != read) {
            context->dwByteCount += written;
            return FSERR_DISKFULL;
        }
        if (int reply = progress(written); reply < 0) return reply;
        copied += written;
        if (read == block_size && large_block.empty()) {
            large_block.resize(pump_block_size);
            block = large_block.data();
        }
        // Large blocks line up with the large pages as the system's own steps do.
        if (!large_block.empty()) block_size = pump_block_size - DWORD(copied % pump_block_size);
    }
}

} // extern "C"
