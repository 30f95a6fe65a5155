// FileObject: the kernel object behind a file HANDLE (the descriptor, its access rights,
// the share-mode registration and the byte ranges it has locked), and the look-ups that
// other areas use.
#pragma once

#include "kernel_object.h"
#include "win/types.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kvt {

class ShareLock;

// What a device area keeps for a handle (a COM port's line settings), and how it takes part in
// the handle's file calls.
class DeviceState {
  public:
    virtual ~DeviceState() = default;
    // WriteFile has put count bytes on the device.
    virtual void wrote(size_t count) = 0;
    // FlushFileBuffers: waits until what was written has left the device; false with the last
    // error set.
    virtual bool flush() = 0;
};

class FileObject final : public KernelObject {
  public:
    // Takes ownership of the descriptor.
    FileObject(int fd, DWORD access, std::string linux_path);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    ObjectKind kind() const override { return ObjectKind::File; }

    int fd() const { return fd_; }
    bool can_read() const;
    bool can_write() const;
    const std::string& linux_path() const { return linux_path_; }

    void hold_share_lock(std::unique_ptr<ShareLock> lock);
    void delete_on_close() { delete_on_close_ = true; }
    // The type of what the handle was opened on (a descriptor's file never changes type).
    void set_file_type(mode_t mode) { type_ = mode & S_IFMT; }
    bool regular() const { return type_ == S_IFREG; }
    // A read of a regular file or a disk is satisfied in full unless the end comes first; a
    // pipe, terminal or device answers with what it has.
    bool reads_whole() const { return type_ == S_IFREG || type_ == S_IFBLK; }

    // The byte ranges locked through this handle (LockFile): Win32 locks never overlap
    // within one handle and are unlocked exactly as they were locked.
    struct Range {
        ULONGLONG offset;
        ULONGLONG length;
    };
    std::mutex& lock_mutex() { return lock_mutex_; }
    std::vector<Range>& locked_ranges() { return locked_ranges_; }

    // What a device area keeps for this handle; it lives and dies with the handle, ending
    // while the handle still holds the device.
    void attach_device_state(std::shared_ptr<DeviceState> state) {
        device_state_ = std::move(state);
    }
    const std::shared_ptr<DeviceState>& device_state() const { return device_state_; }

  private:
    int fd_;
    DWORD access_;
    std::string linux_path_;
    std::unique_ptr<ShareLock> share_lock_;
    bool delete_on_close_ = false;
    mode_t type_ = 0;
    std::mutex lock_mutex_;
    std::vector<Range> locked_ranges_;
    std::shared_ptr<DeviceState> device_state_;
};

// Set by the serial area: CreateFile calls it for a COM device it has just opened, before the
// handle exists, to set the line up; returning false (with the last error set) fails the open.
using ComPortOpenHook = bool (*)(FileObject& file);
void set_com_port_open_hook(ComPortOpenHook hook);

// The descriptor of a file handle; -1 (ERROR_INVALID_HANDLE) when h is not a file.
int file_descriptor(HANDLE h);

// The file object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> file_from_handle(HANDLE h);

// HFILEs are the handle values themselves (positive, below 2^31).
inline HFILE hfile_from_handle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE || !h ? HFILE_ERROR : HFILE(handle_value(h));
}
inline HANDLE handle_from_hfile(HFILE file) {
    return file <= 0 ? INVALID_HANDLE_VALUE : handle_from_value<HANDLE>(uint32_t(file));
}

} // namespace kvt
