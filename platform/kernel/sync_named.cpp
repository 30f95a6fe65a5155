// What every named kernel object does on Create* and Open*: find or make its entry in the
// desktop's table, and hand out the handle with Win32's last-error convention.
#include "sync_objects.h"

#include "win/kernel/errors.h"

namespace kvt {

std::unique_ptr<NamedHold> hold_named(std::string_view name, NamedKind kind, bool create,
                                      bool& created,
                                      const std::function<DWORD(NamedEntry&)>& init) {
    created = false;
    NamedTable* table = named_table();
    if (!table) return nullptr;
    NamedEntry* entry = nullptr;
    {
        RegionLock lock(&table->header);
        entry = create ? named_create(*table, name, kind, created) : named_open(*table, name, kind);
        if (!entry) return nullptr;
        if (created && init) {
            if (DWORD error = init(*entry)) {
                named_release(*table, *entry);
                SetLastError(error);
                return nullptr;
            }
        }
    }
    if (created) publish_change(table->header);
    return std::make_unique<NamedHold>(table, entry);
}

HANDLE publish_sync_object(std::shared_ptr<KernelObject> object, bool existed) {
    HANDLE handle = insert_handle(std::move(object));
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace kvt
