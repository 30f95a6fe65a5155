// DDE data handles: process-local byte buffers with their format and item, created, grown,
// read and freed here; the layer frees a handle it was handed unless the application owns it.
#include "dde_instance.h"

#include <cstring>

namespace kvt::dde {

HandleTable<DataObject>& data_handles() {
    static auto* table = new HandleTable<DataObject>; // process lifetime
    return *table;
}

HDDEDATA make_data(DWORD instance, std::span<const std::byte> bytes, HSZ item, UINT format,
                   bool app_owned) {
    auto data = std::make_shared<DataObject>();
    data->bytes.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(data->bytes.data(), bytes.data(), bytes.size());
    data->item = item;
    data->format = format;
    data->instance = instance;
    data->app_owned = app_owned;
    return reinterpret_cast<HDDEDATA>(uintptr_t(data_handles().insert(std::move(data))));
}

std::shared_ptr<DataObject> find_data(HDDEDATA data) {
    if (!data || data == CBR_BLOCK) return nullptr;
    return data_handles().get(reinterpret_cast<uintptr_t>(data));
}

void release_handed_data(HDDEDATA data) {
    auto object = find_data(data);
    if (object && !object->app_owned) data_handles().remove(reinterpret_cast<uintptr_t>(data));
}

} // namespace kvt::dde

using namespace kvt::dde;

namespace {

void set_error(const DataObject* data, UINT error) {
    if (!data) return;
    if (auto instance = find_instance(data->instance)) instance->last_error = error;
}

} // namespace

extern "C" {

KVT_API HDDEDATA WINAPI DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff,
                                            HSZ hszItem, UINT wFmt, UINT afCmd) {
    auto instance = find_instance(idInst);
    if (!instance) return nullptr;
    if (afCmd & ~DWORD(HDATA_APPOWNED)) return fail(*instance, DMLERR_INVALIDPARAMETER, HDDEDATA{});
    if (cb > max_data_size) return fail(*instance, DMLERR_MEMORY_ERROR, HDDEDATA{});
    std::vector<std::byte> bytes(cb);
    // The bytes start cbOff into the source buffer; without a source the object is zeroed.
    if (pSrc && cb) std::memcpy(bytes.data(), pSrc + cbOff, cb);
    HDDEDATA data = make_data(idInst, bytes, hszItem, wFmt, afCmd & HDATA_APPOWNED);
    if (!data) return fail(*instance, DMLERR_MEMORY_ERROR, HDDEDATA{});
    return data;
}

KVT_API DWORD WINAPI DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
    auto data = find_data(hData);
    if (!data) return 0;
    DWORD size = DWORD(data->bytes.size());
    if (!pDst) return size;
    if (cbOff > size) {
        set_error(data.get(), DMLERR_INVALIDPARAMETER);
        return 0;
    }
    DWORD count = std::min(cbMax, size - cbOff);
    if (count) std::memcpy(pDst, data->bytes.data() + cbOff, count);
    return count;
}

KVT_API BOOL WINAPI DdeFreeDataHandle(HDDEDATA hData) {
    return data_handles().remove(reinterpret_cast<uintptr_t>(hData)) ? TRUE : FALSE;
}

} // extern "C"
