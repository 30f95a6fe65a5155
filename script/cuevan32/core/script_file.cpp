// Block-buffered reading of the script file: shared for reading, so that an editor or a
// second run may have it open too.
#include "script_file.h"

namespace cuevan {

bool ScriptFile::open(const std::string& path) {
    close();
    file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    block_start_ = 0;
    length_ = next_ = 0;
    return is_open();
}

void ScriptFile::close() {
    if (is_open()) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

bool ScriptFile::fill() {
    if (!is_open()) return false;
    block_start_ += long(length_);
    length_ = next_ = 0;
    DWORD got = 0;
    if (!ReadFile(file_, block_.data(), DWORD(block_.size()), &got, nullptr) || got == 0)
        return false;
    length_ = std::size_t(got);
    return true;
}

void ScriptFile::seek(long offset) {
    if (offset >= block_start_ && offset <= block_start_ + long(length_)) {
        next_ = std::size_t(offset - block_start_);
        return;
    }
    if (is_open()) SetFilePointer(file_, LONG(offset), nullptr, FILE_BEGIN);
    block_start_ = offset;
    length_ = next_ = 0;
}

} // namespace cuevan
