// Binds the Winsock entry points that the broadcast detection calls, by name.
#include "winsock_binding.h"

namespace sysprobe {
namespace {

// Loads the library and looks up each entry point once, in the constructor; the destructor
// releases it. Every lookup stores its pointer and reports whether it was found, and together they
// decide the binding's bool. Callers test that before calling through the table, and WSAStartup is
// bound here but not called.
template <typename Entry> bool bind_entry(HMODULE module, Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

} // namespace

WinsockBinding::WinsockBinding() {
    module_ = LoadLibraryA("WSOCK32.DLL");
    if (!module_) return;
    WinsockEntries& e = entries_;
    // The chain stops at the first missing name, so the entries after it stay null.
    bound_ = bind_entry(module_, e.close_socket, "closesocket") &&
             bind_entry(module_, e.get_host_by_name, "gethostbyname") &&
             bind_entry(module_, e.get_host_name, "gethostname") &&
             bind_entry(module_, e.host_to_net_long, "htonl") &&
             bind_entry(module_, e.host_to_net_short, "htons") &&
             bind_entry(module_, e.inet_address, "inet_addr") &&
             bind_entry(module_, e.inet_text, "inet_ntoa") &&
             bind_entry(module_, e.io_control, "ioctlsocket") &&
             bind_entry(module_, e.receive_from, "recvfrom") &&
             bind_entry(module_, e.send_to, "sendto") &&
             bind_entry(module_, e.open_socket, "socket") &&
             bind_entry(module_, e.cleanup, "WSACleanup") &&
             bind_entry(module_, e.startup, "WSAStartup") &&
             bind_entry(module_, e.set_option, "setsockopt") &&
             bind_entry(module_, e.select_sockets, "select");
}

WinsockBinding::~WinsockBinding() {
    // Also runs after a partly failed binding. Entry pointers copied out of the table must not
    // outlive this object.
    if (module_) FreeLibrary(module_);
}

} // namespace sysprobe
