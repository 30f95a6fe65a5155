// The serial service library's start-up and exit, and its texts.
#include "serial_service.h"

#include <cstring>

#include "kvtut32_runtime.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace comprt32 {

std::string load_text(UINT id) {
    char text[256] = {};
    const int length = LoadString(service_state().resources, id, text, sizeof text);
    return length > 0 ? std::string(text, size_t(length)) : std::string();
}

} // namespace comprt32

using namespace comprt32;

extern "C" int WINAPI ServiceGetMessage(int id, int size, LPSTR buffer) {
    char text[80] = {};
    const int length = LoadString(service_state().resources, UINT(id), text, sizeof text);
    if (length <= 0) return -1;
    // The text and its terminator must fit; otherwise the caller learns the length it needs.
    if (size <= length || !buffer) return length;
    std::memcpy(buffer, text, size_t(length) + 1);
    return 0;
}

namespace {
// Several libraries export a WEP; the detach calls this library's own, never the symbol.
int end_library() {
    ServiceState& st = service_state();
    for (Slot& slot : st.slots)
        if (slot.state != SlotState::Free) release_slot(slot);
    transports::free_resources(st.module, st.resources);
    st.resources = st.module;
    return 1;
}
} // namespace

extern "C" int WINAPI WEP(int) {
    return end_library();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    ServiceState& st = service_state();
    if (reason == DLL_PROCESS_ATTACH) {
        st = ServiceState{};
        st.module = instance;
        st.resources = transports::get_resources("comtxt32.DLL", instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // At process exit the slots and resources go with the process.
        end_library();
    }
    return TRUE;
}
