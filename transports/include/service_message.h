// ServiceGetMessage as every transport service answers it: one of the service's texts (at most 80
// characters) copied from its resources.
#pragma once

#include "win/kernel.h"
#include "win/resource.h"

#include <cstring>

namespace transports {

// 0 when the text was copied; its length when the buffer cannot hold it with its terminator (the
// caller learns the size it needs); -1 when the service has no such text.
inline int copy_service_message(HMODULE resources, int id, int size, LPSTR buffer) {
    char text[81] = {};
    const int length = LoadString(resources, UINT(id), text, sizeof text);
    if (length <= 0) return -1;
    if (size <= length || !buffer) return length;
    std::memcpy(buffer, text, size_t(length) + 1);
    return 0;
}

} // namespace transports
