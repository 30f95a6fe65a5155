// The buffered text-file reader: FileOpenKVT, FileCloseKVT, FileGetcKVT and FileGetsKVT. The
// reader is a movable global block referred to by its handle and locked for each call.
#include "text_reader.h"
#include "kvtut32.h"

#include <new>

namespace kvtut32 {
namespace {

// Locks a reader block for the length of one call.
class LockedReader {
  public:
    explicit LockedReader(HGLOBAL handle)
        : handle_(handle),
          reader_(handle ? static_cast<TextReader*>(GlobalLock(handle)) : nullptr) {}
    ~LockedReader() {
        if (reader_) GlobalUnlock(handle_);
    }
    LockedReader(const LockedReader&) = delete;
    LockedReader& operator=(const LockedReader&) = delete;

    TextReader* operator->() const { return reader_; }
    TextReader& operator*() const { return *reader_; }
    explicit operator bool() const { return reader_ != nullptr; }

  private:
    HGLOBAL handle_;
    TextReader* reader_;
};

bool refill(TextReader& reader) {
    if (reader.file == HFILE_ERROR) return false;
    UINT got = _lread(reader.file, reader.buffer, sizeof reader.buffer);
    if (got == UINT(HFILE_ERROR) || got > sizeof reader.buffer) got = 0;
    reader.bytes_left = int(got);
    reader.position = 0;
    return got > 0;
}

} // namespace

int next_byte(TextReader& reader) {
    for (;;) {
        if (reader.bytes_left <= 0 && !refill(reader)) return -1;
        BYTE byte = reader.buffer[reader.position++];
        --reader.bytes_left;
        if (byte != '\r') return byte;
    }
}

// The byte just taken is still in the buffer: next_byte never refills after taking one.
void unread_byte(TextReader& reader) {
    if (reader.position > 0) {
        --reader.position;
        ++reader.bytes_left;
    }
}

std::optional<TextLine> read_line(TextReader& reader, size_t limit) {
    int byte = next_byte(reader);
    if (byte < 0) return std::nullopt;
    TextLine line;
    for (; byte >= 0 && byte != '\n'; byte = next_byte(reader)) {
        if (line.text.size() < limit)
            line.text += char(byte);
        else
            line.overlong = true;
    }
    return line;
}

} // namespace kvtut32

using kvtut32::TextReader;

// The reader is handed out even when the open fails; it then reports the end at once.
extern "C" HGLOBAL WINAPI FileOpenKVT(LPCSTR lpFileName, UINT uStyle) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TextReader));
    if (!handle) return nullptr;
    void* block = GlobalLock(handle);
    if (!block) {
        GlobalFree(handle);
        return nullptr;
    }
    auto* reader = new (block) TextReader{};
    if (lpFileName) reader->file = OpenFile(lpFileName, &reader->open_info, uStyle);
    GlobalUnlock(handle);
    return handle;
}

extern "C" void WINAPI FileCloseKVT(HGLOBAL hReader) {
    {
        kvtut32::LockedReader reader(hReader);
        if (!reader) return;
        if (reader->file != HFILE_ERROR) _lclose(reader->file);
        reader->file = HFILE_ERROR;
    }
    GlobalFree(hReader);
}

// Bytes above 127 come back as they did from a signed 16-bit character: 65280 plus the byte.
extern "C" int WINAPI FileGetcKVT(HGLOBAL hReader) {
    kvtut32::LockedReader reader(hReader);
    if (!reader) return -1;
    int byte = kvtut32::next_byte(*reader);
    if (byte < 0) return -1;
    return int(WORD(SHORT(int8_t(byte))));
}

// A line longer than the buffer is split: its next byte is kept for the following call instead
// of being dropped. The end of the file gives null, also after a last line without line feed
// (that line is still in the buffer).
extern "C" LPSTR WINAPI FileGetsKVT(LPSTR lpBuffer, int n, HGLOBAL hReader) {
    if (!lpBuffer || n <= 0) return nullptr;
    kvtut32::LockedReader reader(hReader);
    int stored = 0;
    LPSTR result = nullptr;
    if (reader) {
        for (;;) {
            int byte = kvtut32::next_byte(*reader);
            if (byte < 0) break;
            if (byte == '\n') {
                result = lpBuffer;
                break;
            }
            if (stored == n - 1) {
                // A one-byte buffer can hold no byte at all: dropping it is the only progress.
                if (stored > 0) kvtut32::unread_byte(*reader);
                result = lpBuffer;
                break;
            }
            lpBuffer[stored++] = char(byte);
        }
    }
    lpBuffer[stored] = '\0';
    return result;
}
