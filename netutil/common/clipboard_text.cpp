/*
 * Hands the clipboard a movable global copy of a string, all within one open and close.
 */
#include "clipboard_text.h"

#include "win/kernel.h"

#include <cstring>

namespace netutil {

bool put_text_on_clipboard(HWND owner, std::string_view text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool put = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (auto* copy = static_cast<char*>(GlobalLock(memory))) {
            std::memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            GlobalUnlock(memory);
            put = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        // The system owns the block once SetClipboardData succeeds; freeing it then would break
        // the clipboard's copy.
        if (!put) GlobalFree(memory);
    }
    CloseClipboard();
    return put;
}

} // namespace netutil
