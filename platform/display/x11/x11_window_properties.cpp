// Writing the manager-facing properties of a top-level X window.
#include "display/x11/x11_window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kvt::display::x11 {
namespace {

// The decorations field of _MOTIF_WM_HINTS is the one read: 0 asks for no title or border.
constexpr long motif_hint_decorations = 1L << 1;

// Reads the link the kernel keeps for the running binary, so the name does not depend on argv. The
// error_code overload reports a failed read instead of throwing. A failed read or an empty file
// name gives "kvt", so the WM_CLASS instance is never empty.
std::string program_name() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string name = error ? std::string() : exe.filename().string();
    return name.empty() ? std::string("kvt") : name;
}

std::string host_name() {
    // The array starts zeroed and gethostname is offered one byte less than it holds, so the text
    // still ends in a NUL when a long name is cut. A failure gives an empty string, and
    // describe_window then leaves the machine property unset.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

Atom window_type(const Atoms& atoms, WindowRole role) {
    switch (role) {
    case WindowRole::dialog:
        return atoms.net_wm_window_type_dialog;
    case WindowRole::popup_menu:
        return atoms.net_wm_window_type_popup_menu;
    case WindowRole::combo_list:
        return atoms.net_wm_window_type_combo;
    case WindowRole::tool_tip:
        return atoms.net_wm_window_type_tooltip;
    case WindowRole::normal:
        break;
    }
    return atoms.net_wm_window_type_normal;
}

} // namespace

void describe_window(Connection& connection, ::Window xid, WindowRole role) {
    Display* d = connection.display();
    const Atoms& atoms = connection.atoms();

    // Xlib takes format-32 property data as an array of long, even where long is 64 bits wide, so
    // these values and the ones below must not become int32_t. Only the decorations flag is set,
    // with that field at 0.
    std::array<long, 5> motif{motif_hint_decorations, 0, 0, 0, 0};
    XChangeProperty(d, xid, atoms.motif_wm_hints, atoms.motif_wm_hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif.data()), int(motif.size()));

    static const std::string name = program_name();
    // XClassHint holds plain char pointers, so it is given writable copies that stay alive until
    // XSetClassHint returns.
    std::string instance = name, suite = suite_class;
    XClassHint class_hint{instance.data(), suite.data()};
    XSetClassHint(d, xid, &class_hint);

    long pid = long(::getpid());
    XChangeProperty(d, xid, atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    static const std::string host = host_name();
    if (!host.empty()) {
        std::string text = host;
        char* list[] = {text.data()};
        XTextProperty machine{};
        // XStringListToTextProperty allocates machine.value, which has to be freed here once the
        // property is set.
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(d, xid, &machine);
            XFree(machine.value);
        }
    }

    // A manager sends these three as client messages. Listing one here promises that the window's
    // event handling answers it.
    Atom protocols[] = {atoms.wm_delete_window, atoms.wm_take_focus, atoms.net_wm_ping};
    XSetWMProtocols(d, xid, protocols, int(std::size(protocols)));

    long type = long(window_type(atoms, role));
    XChangeProperty(d, xid, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
}

std::vector<long> net_wm_icon_cardinals(int width, int height, bool has_alpha,
                                        const std::vector<uint32_t>& image,
                                        const std::vector<uint8_t>& and_mask) {
    // A negative size counts as zero. No pixels, or an image shorter than width times height,
    // gives an empty vector, which set_icon takes as the request to remove the icon.
    size_t pixels = size_t(std::max(0, width)) * size_t(std::max(0, height));
    if (pixels == 0 || image.size() < pixels) return {};
    std::vector<long> out{long(width), long(height)};
    out.reserve(pixels + 2);
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t argb = image[i];
        // Without alpha the top byte is replaced: 0x00123456 becomes 0xFF123456, or 0 where the
        // mask byte is set. The mask has one byte for each pixel, and pixels past its end are
        // opaque.
        if (!has_alpha) {
            bool through = i < and_mask.size() && and_mask[i];
            argb = through ? 0 : (argb & 0xFFFFFF) | 0xFF000000u;
        }
        out.push_back(long(argb));
    }
    return out;
}

void set_icon(Connection& connection, ::Window xid, const std::vector<long>& cardinals) {
    Display* d = connection.display();
    if (cardinals.empty()) {
        XDeleteProperty(d, xid, connection.atoms().net_wm_icon);
        return;
    }
    XChangeProperty(d, xid, connection.atoms().net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals.data()),
                    int(cardinals.size()));
}

void set_transient_for(Connection& connection, ::Window xid, ::Window owner) {
    Display* d = connection.display();
    if (owner)
        XSetTransientForHint(d, xid, owner);
    else
        XDeleteProperty(d, xid, XA_WM_TRANSIENT_FOR);
}

} // namespace kvt::display::x11
