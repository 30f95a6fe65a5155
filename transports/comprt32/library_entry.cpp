// The serial service library's start-up and exit, and its texts.
#include "serial_service.h"

#include <cstring>

#include "kvtut32_runtime.h"
#include "service_message.h"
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
    return transports::copy_service_message(service_state().resources, id, size, buffer);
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
