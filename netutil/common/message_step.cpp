// Shared by the clients' request loops (finger, remote shell), which differ only in whose
// accelerators and form translate and whose Cancel flag a quit sets.
#include "message_step.h"

namespace netutil {

void dispatch_one_message(bool& cancelled, bool (*translate)(MSG&)) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        cancelled = true;
        return;
    }
    if (translate(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

} // namespace netutil
