// Watching a server process through a handle to it, taken from its window's owner.
#include "server_watch.h"

#include "win/kernel.h"
#include "win/user.h"

namespace lpdpanel {

bool WatchedServer::watch(HWND window) {
    forget();
    DWORD id = 0;
    if (!window || !GetWindowThreadProcessId(window, &id) || id == 0) return false;
    process_ = OpenProcess(SYNCHRONIZE, FALSE, id);
    return process_ != nullptr;
}

void WatchedServer::forget() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
}

bool WatchedServer::ended() const {
    return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

} // namespace lpdpanel
