// The 150 ms poll timer of the services that ask to be polled.
#include "switch_state.h"

#include "win/user.h"

namespace trmlnk32 {

// The timer belongs to no window, so its id alone identifies it. Clearing the id makes a repeated
// call harmless.
void stop_timer() {
    SwitchState& st = switch_state();
    if (st.timer) KillTimer(nullptr, st.timer);
    st.timer = 0;
}

// The polled flag lets a row be counted down only once, however often this is called. The timer
// ends with the last polled row.
void stop_polling(ServiceRow& row) {
    SwitchState& st = switch_state();
    if (!row.polled) return;
    row.polled = false;
    if (--st.polled_count <= 0) {
        st.polled_count = 0;
        stop_timer();
    }
}

void unload_when_idle(ServiceRow& row) {
    row.unload_wanted = true;
    if (row.calls_running > 0) return;
    row.unload_wanted = false;
    if (row.sessions.any() || !row.module) return;
    stop_polling(row);
    FreeLibrary(row.module);
    row.module = nullptr;
    // Both entries point into the library just freed, so they must be looked up again after a
    // reload.
    row.read_entry = nullptr;
    row.write_entry = nullptr;
}

} // namespace trmlnk32

using namespace trmlnk32;

extern "C" void CALLBACK TimerFunction(HWND, UINT, UINT_PTR, DWORD) {
    SwitchState& st = switch_state();
    for (int i = 0; i < st.service_count; ++i) {
        ServiceRow& row = st.rows[size_t(i)];
        if (!row.polled || !row.module) continue;
        auto timer = reinterpret_cast<SERVICETIMERPROC>(
            reinterpret_cast<void*>(GetProcAddress(row.module, "ServiceTimer")));
        if (!timer) return;
        int result = 0;
        {
            // The inner scope ends the counted call before the result is examined. If an unload
            // was requested during the call, it happens here, and the steps below then find
            // nothing left to do.
            RunningCall call(row);
            result = timer();
        }
        if (result < 0) {
            stop_polling(row);
            unload_when_idle(row);
        }
    }
}
