// SearchForStringByKeysKVT: finds the first line of a text file whose first token (and second,
// when asked) match the keys without regard to case, and returns the rest of that line.
#include "kvtut32.h"
#include "text_reader.h"

#include <climits>
#include <cstring>

namespace {

// Lines longer than this are passed over: no caller keeps keys or values of that size.
constexpr size_t line_limit = 64 * 1024;

bool same_text_ignoring_case(const char* a, const char* b) {
    return a && b && LstrncmpiKVT(a, b, INT_MAX) == 0;
}

// The rest of the line when it starts with the keys; null otherwise.
const char* value_after_keys(char* line, LPCSTR key1, LPCSTR key2, LPCSTR delimiters) {
    char* cursor = LskipspaceKVT(line);
    if (!cursor) return nullptr;
    if (!same_text_ignoring_case(LstrtokKVT(&cursor, delimiters), key1)) return nullptr;
    if (key2 && !same_text_ignoring_case(LstrtokKVT(&cursor, delimiters), key2)) return nullptr;
    const char* rest = LskipspaceKVT(cursor);
    return rest ? rest : "";
}

} // namespace

// Whole lines are matched, whatever their length, and a last line without a line feed counts:
// a key is never found in the middle of a long line, nor missed at the end of the file.
extern "C" int WINAPI SearchForStringByKeysKVT(LPCSTR lpKey1, LPCSTR lpKey2, LPCSTR lpFileName,
                                               LPCSTR lpDelimiters, LPSTR lpOut, int nSize) {
    HGLOBAL handle = FileOpenKVT(lpFileName, OF_READ);
    if (!handle) return -1;
    int result = -1;
    if (auto* reader = static_cast<kvtut32::TextReader*>(GlobalLock(handle))) {
        while (auto line = kvtut32::read_line(*reader, line_limit)) {
            if (line->overlong) continue;
            const char* value = value_after_keys(line->text.data(), lpKey1, lpKey2, lpDelimiters);
            if (!value) continue;
            size_t length = std::strlen(value);
            if (lpOut && nSize > 0 && length < size_t(nSize)) {
                std::memcpy(lpOut, value, length + 1);
                result = int(length);
            }
            break;
        }
        GlobalUnlock(handle);
    }
    FileCloseKVT(handle);
    return result;
}
