// LoadString: strings live in RT_STRING blocks of 16 (block n holds ids 16(n-1)..16n-1),
// each a WORD length and that many UTF-16 units; the ANSI form converts to the ANSI code
// page and never cuts a character in two.
#include "code_page.h"
#include "resource_lookup.h"
#include "win/kernel/errors.h"
#include "win/resource.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct FoundString {
    // A copy: the block may sit at any offset of a damaged image, where a UTF-16 view
    // would read misaligned units.
    std::u16string text;
};

// The text of string id in the module's string table; nothing (with the error set) when
// the table has no text for it. A block that is cut short is treated as missing text.
std::optional<FoundString> find_string(HINSTANCE instance, UINT id) {
    if (id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return std::nullopt;
    }
    const KvtResourceEntry* block = kvt::find_resource_entry(
        instance, RT_STRING, MAKEINTRESOURCEA((id >> 4) + 1), std::nullopt);
    if (!block) return std::nullopt;
    const BYTE* data = block->data;
    size_t size = block->size, at = 0;
    auto unit_at = [&](size_t offset) { return WORD(data[offset] | (data[offset + 1] << 8)); };
    for (UINT slot = 0;; ++slot) {
        if (at + 2 > size) break;
        WORD length = unit_at(at);
        at += 2;
        if (at + size_t(length) * 2 > size) break;
        if (slot == (id & 15)) {
            if (length == 0) break;
            FoundString found{std::u16string(length, u'\0')};
            std::memcpy(found.text.data(), data + at, size_t(length) * 2);
            return found;
        }
        at += size_t(length) * 2;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
}

} // namespace

extern "C" {

KVT_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    // Win32's ANSI function has no size-0 form and would write past the buffer: copy nothing.
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto found = find_string(hInstance, uID);
    if (!found) return 0;
    UINT code_page = kvt::ansi_code_page();
    std::string ansi = kvt::from_utf16(found->text, code_page);
    size_t count = std::min(ansi.size(), size_t(cchBufferMax - 1));
    if (count < ansi.size() && code_page == kvt::code_page_utf8)
        while (count > 0 && (uint8_t(ansi[count]) & 0xC0) == 0x80) --count;
    std::memcpy(lpBuffer, ansi.data(), count);
    lpBuffer[count] = '\0';
    return int(count);
}

} // extern "C"
