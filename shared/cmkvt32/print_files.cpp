// Looking at files before they are printed: reading them in blocks, and whether they already
// are PostScript or printer-escape data, or begin with a Ctrl-D.
#include "cmkvt32.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

constexpr unsigned char control_d = 0x04;
constexpr unsigned char escape_byte = 27;
constexpr size_t line_buffer = 256;

// The file being examined, read in blocks (a read a byte would cost a system call a byte);
// closed however the examination ends.
class ExaminedFile {
  public:
    explicit ExaminedFile(LPCSTR name) : file_(name ? _lopen(name, OF_READ) : HFILE_ERROR) {}
    ~ExaminedFile() {
        if (file_ != HFILE_ERROR) _lclose(file_);
    }
    ExaminedFile(const ExaminedFile&) = delete;
    ExaminedFile& operator=(const ExaminedFile&) = delete;

    bool is_open() const { return file_ != HFILE_ERROR; }
    HFILE handle() const { return file_; }

    // The next byte; false at the end of the file or after a read error.
    bool next(char& c) {
        if (next_ == held_) {
            UINT got = _lread(file_, block_.data(), UINT(block_.size()));
            if (got == UINT(HFILE_ERROR) || got == 0) return false;
            held_ = std::min<size_t>(got, block_.size());
            next_ = 0;
        }
        c = block_[next_++];
        return true;
    }

  private:
    HFILE file_;
    std::array<char, 4096> block_{};
    size_t held_ = 0;
    size_t next_ = 0;
};

// The next line (without its end), at most one buffer of it; nullopt at the end of the file.
std::optional<std::string> read_line(ExaminedFile& file) {
    std::string line;
    char c = 0;
    bool any = false;
    while (line.size() < line_buffer - 1) {
        if (!file.next(c)) break;
        any = true;
        if (c == '\n') break;
        if (c != '\r') line += c;
    }
    if (!any) return std::nullopt;
    return line;
}

} // namespace

extern "C" {

int WINAPI ReadTheFileKVT(HFILE hFile, LPSTR lpBuffer, int nCount) {
    if (!lpBuffer || nCount < 0) return -1;
    UINT n = _lread(hFile, lpBuffer, UINT(nCount));
    if (n == UINT(HFILE_ERROR)) return -1;
    if (int(n) < nCount) lpBuffer[n] = 0;
    return int(n);
}

int WINAPI IsFilePostScriptKVT(LPCSTR lpFileName, LPINT lpNoControlD) {
    ExaminedFile file(lpFileName);
    if (!file.is_open()) return -1;
    int comments = 0;
    while (auto line = read_line(file)) {
        std::string_view look = *line;
        bool starts_with_control_d = !look.empty() && (unsigned char)look[0] == control_d;
        if (lpNoControlD) *lpNoControlD = starts_with_control_d ? 0 : 1;
        if (starts_with_control_d) look.remove_prefix(1);
        if (look.size() >= 2 && look[0] == '%' && look[1] == '!') return 1;
        if (!look.empty() && (unsigned char)look[0] == escape_byte) return 1;
        if (look.empty() || look[0] != '%' || ++comments == 2) return 0;
    }
    return 0;
}

int WINAPI DoesFileHaveControlDStartKVT(LPCSTR lpFileName) {
    ExaminedFile file(lpFileName);
    if (!file.is_open()) return -1;
    unsigned char first = 0;
    if (_lread(file.handle(), &first, 1) != 1) return 0;
    return first == control_d ? 1 : 0;
}

} // extern "C"
