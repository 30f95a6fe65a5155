// Winsock reached at run time: WSOCK32.DLL loaded by name for one detection, its entry points
// bound by name, and the library freed when the binding goes.
#pragma once

#include "win/kernel.h"
#include "win/winsock.h"

namespace sysprobe {

struct WinsockEntries {
    decltype(&closesocket) close_socket = nullptr;
    decltype(&WSock_gethostbyname) get_host_by_name = nullptr;
    decltype(&WSock_gethostname) get_host_name = nullptr;
    decltype(&WSock_htonl) host_to_net_long = nullptr;
    decltype(&WSock_htons) host_to_net_short = nullptr;
    decltype(&WSock_inet_addr) inet_address = nullptr;
    decltype(&WSock_inet_ntoa) inet_text = nullptr;
    decltype(&ioctlsocket) io_control = nullptr;
    decltype(&WSock_recvfrom) receive_from = nullptr;
    decltype(&WSock_sendto) send_to = nullptr;
    decltype(&WSock_socket) open_socket = nullptr;
    decltype(&WSACleanup) cleanup = nullptr;
    decltype(&WSAStartup) startup = nullptr;
    // Beyond the classic list: broadcasts need the option on stacks that refuse them
    // otherwise, and the wait for answers sleeps in select instead of spinning.
    decltype(&WSock_setsockopt) set_option = nullptr;
    decltype(&WSock_select) select_sockets = nullptr;
};

class WinsockBinding {
  public:
    WinsockBinding();
    ~WinsockBinding();
    WinsockBinding(const WinsockBinding&) = delete;
    WinsockBinding& operator=(const WinsockBinding&) = delete;

    // False when the library or any entry point is missing.
    explicit operator bool() const { return bound_; }
    const WinsockEntries& operator*() const { return entries_; }
    const WinsockEntries* operator->() const { return &entries_; }

  private:
    HMODULE module_ = nullptr;
    WinsockEntries entries_;
    bool bound_ = false;
};

} // namespace sysprobe
