// The terminal-type list kept in a moveable block whose handle a telnet settings block carries.
#include "term_type_list.h"

#include <cstdint>
#include <cstring>

#include "win/kernel.h"

namespace tnprot32 {

namespace {

// Marks a global block as one of these lists: a field copied from a file or another block may
// name a handle that is no longer, or never was, such a list.
constexpr uint32_t kListTag = 0x4C545454; // "TTTL"

struct ListHeader {
    uint32_t tag;
    const char* caller; // null: the text after the header is the list
};

HGLOBAL handle_in(const TelnetControls& block) {
    return reinterpret_cast<HGLOBAL>(uintptr_t(block.term_types));
}

// The list's header, locked, or null when the field names no list of ours.
ListHeader* lock_list(HGLOBAL handle) {
    if (!handle || GlobalSize(handle) < sizeof(ListHeader)) return nullptr;
    auto* header = static_cast<ListHeader*>(GlobalLock(handle));
    if (header && header->tag != kListTag) {
        GlobalUnlock(handle);
        return nullptr;
    }
    return header;
}

bool name_list(TelnetControls& block, const char* caller, std::string_view own) {
    forget_term_types(block);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, sizeof(ListHeader) + own.size() + 1);
    if (!handle) return false;
    // A moveable handle is a 32-bit id; anything wider could not ride in the field.
    if (uintptr_t(handle) > UINT32_MAX) {
        GlobalFree(handle);
        return false;
    }
    auto* header = static_cast<ListHeader*>(GlobalLock(handle));
    header->tag = kListTag;
    header->caller = caller;
    char* text = reinterpret_cast<char*>(header + 1);
    if (!own.empty()) std::memcpy(text, own.data(), own.size());
    text[own.size()] = '\0';
    GlobalUnlock(handle);
    block.term_types = DWORD(uintptr_t(handle));
    return true;
}

} // namespace

bool name_caller_term_types(TelnetControls& block, const char* list) {
    if (!list) {
        forget_term_types(block);
        return true;
    }
    return name_list(block, list, {});
}

bool name_own_term_types(TelnetControls& block, std::string_view list) {
    return name_list(block, nullptr, list);
}

std::optional<std::string> named_term_types(const TelnetControls& block) {
    HGLOBAL handle = handle_in(block);
    const ListHeader* header = lock_list(handle);
    if (!header) return std::nullopt;
    std::string list = header->caller ? header->caller : reinterpret_cast<const char*>(header + 1);
    GlobalUnlock(handle);
    return list;
}

void forget_term_types(TelnetControls& block) {
    HGLOBAL handle = handle_in(block);
    if (lock_list(handle)) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    block.term_types = 0;
}

} // namespace tnprot32
