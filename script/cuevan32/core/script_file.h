// The script file as the line reader sees it: bytes one at a time, the offset of the next one,
// and jumps to an offset. A jump into the block already read costs no system call, which keeps
// a tight loop of a label and a GOTO from rereading the file on every pass. The path is a DOS
// path, as the terminal and the open dialog give it.
#pragma once

#include "win/kernel.h"

#include <array>
#include <string>

namespace cuevan {

class ScriptFile {
  public:
    ScriptFile() = default;
    ~ScriptFile() { close(); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != INVALID_HANDLE_VALUE; }

    // The next byte (0 to 255), or -1 at the end of the file.
    int get() {
        if (next_ == length_ && !fill()) return -1;
        return static_cast<unsigned char>(block_[next_++]);
    }
    long tell() const { return block_start_ + long(next_); }
    void seek(long offset);

  private:
    bool fill();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::array<char, 4096> block_{};
    long block_start_ = 0; // file offset of block_[0]
    std::size_t length_ = 0;
    std::size_t next_ = 0;
};

} // namespace cuevan
