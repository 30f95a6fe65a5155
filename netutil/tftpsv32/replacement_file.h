// A put's file: the received bytes go to a temporary file beside the one they replace, which
// takes the old file's place by a rename only once the last block is in. Until then, and for
// good when the transfer fails, the old file stays exactly as it was. Where the serving user may
// write the file but make no file beside it (or rename none over it), the bytes go into the old
// file itself, which is cut where they end once the last block is in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tftp_packets.h"

namespace tftp {

class ReplacementFile {
  public:
    // Takes over the directory descriptor and the temporary file's descriptor.
    ReplacementFile(int directory_fd, int temporary_fd, std::string temporary_name,
                    std::string target_name);
    // Takes over the descriptor of the file itself, open for writing.
    static ReplacementFile in_place(int target_fd);
    // A file never committed is removed: a failed put leaves nothing behind.
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Writes all of `data` at `offset`; 0, or the errno of the failure.
    int write_at(std::span<const uint8_t> data, uint64_t offset);
    // Makes the bytes durable and renames the file over its target (in place: cuts the file
    // where the written bytes end); 0, or the errno.
    int commit();
    bool writes_in_place() const { return temporary_name_.empty(); }

  private:
    void discard();
    int directory_fd_ = -1;
    int fd_ = -1;
    std::string temporary_name_;
    std::string target_name_;
    uint64_t written_end_ = 0;
};

// The error a client is told for a failed write: a full disk or quota is "Disk full", anything
// else an access violation.
ErrorCode write_error_code(int errno_value);

} // namespace tftp
