// Texts in moveable blocks, as the volume layer and the display state keep them.
#pragma once

#include "win/kernel.h"

#include <cstring>
#include <string>
#include <string_view>

// The text of a moveable block; empty for no block.
inline std::string text_of_block(HGLOBAL h) {
    if (!h) return {};
    auto* p = static_cast<LPCSTR>(GlobalLock(h));
    std::string out = p ? p : "";
    GlobalUnlock(h);
    return out;
}

// A moveable copy of the text with its NUL; null when out of memory.
inline HGLOBAL block_of_text(std::string_view text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!h) return nullptr;
    auto* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    GlobalUnlock(h);
    return h;
}
