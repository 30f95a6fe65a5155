// The buffered text-file reader behind FileOpenKVT: a movable global-heap block holding the file,
// the open-information record and a 512-byte buffer.
#pragma once

#include "win/kernel.h"

#include <optional>
#include <string>

namespace kvtut32 {

struct TextReader {
    HFILE file = HFILE_ERROR;
    int bytes_left = 0; // in buffer, from position on
    int position = 0;
    OFSTRUCT open_info{};
    BYTE buffer[512]{};
};

// The next byte with carriage returns skipped; -1 at the end (a read error counts as the end).
int next_byte(TextReader& reader);

// Gives back the byte that next_byte just returned.
void unread_byte(TextReader& reader);

struct TextLine {
    std::string text;      // without its line feed
    bool overlong = false; // longer than the limit: text holds its start only
};

// The next line, also a final one without a line feed; nothing at the end of the file.
std::optional<TextLine> read_line(TextReader& reader, size_t limit);

} // namespace kvtut32
