// Moveable copies of texts for the volume layer.
#include "text_block.h"

#include "win/kernel.h"

#include <cstring>

namespace zlkfmg32 {

HGLOBAL text_block(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block) {
        std::memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
    }
    return block;
}

} // namespace zlkfmg32
