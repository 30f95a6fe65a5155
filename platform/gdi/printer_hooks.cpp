// The installed printer hooks (none until the printing area registers its own).
#include "printer_hooks.h"

#include <atomic>

namespace kvt::gdi {
namespace {
std::atomic<const PrinterDcHooks*> installed{nullptr};
}

void set_printer_dc_hooks(const PrinterDcHooks* hooks) {
    installed.store(hooks);
}

const PrinterDcHooks* printer_dc_hooks() {
    return installed.load();
}

} // namespace kvt::gdi
