// The data path of a serial session: reads that return what the port holds and writes that
// fill the transmit buffer, each finished by the poll when it cannot be done at once; and the
// slots they work on.
#include "serial_service.h"

#include <algorithm>

#include "win/serial.h"
#include "win/user.h"

namespace comprt32 {

ServiceState& service_state() {
    static ServiceState state;
    return state;
}

Slot* slot_of(int session) {
    if (session < 1 || session > kSlotCount) return nullptr;
    return &service_state().slots[size_t(session - 1)];
}

Slot* live_slot(int session) {
    Slot* slot = slot_of(session);
    return slot && slot->state != SlotState::Free ? slot : nullptr;
}

Slot* connected_slot(int session) {
    Slot* slot = slot_of(session);
    return slot && slot->state == SlotState::Connected ? slot : nullptr;
}

int session_of(const Slot& slot) {
    return int(&slot - service_state().slots.data()) + 1;
}

void notify(const Slot& slot, UINT message, LPARAM lparam) {
    PostMessage(slot.notify, message, WPARAM(service_state().service_handle | session_of(slot)),
                lparam);
}

void release_slot(Slot& slot) {
    if (slot.port != INVALID_HANDLE_VALUE) {
        if (slot.break_ends) ClearCommBreak(slot.port);
        CloseHandle(slot.port);
    }
    if (slot.counted) --service_state().counted_sessions;
    slot = Slot{};
}

int transmit_limit(const AsyncControls& controls) {
    return controls.header.buffer_size > 0 ? controls.header.buffer_size : 1024;
}

bool write_text(HANDLE port, std::string_view text) {
    DWORD written = 0;
    return WriteFile(port, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

int transmit_room(const Slot& slot) {
    COMSTAT status{};
    DWORD errors = 0;
    const int queued = ClearCommError(slot.port, &errors, &status) ? int(status.cbOutQue) : 0;
    return std::max(transmit_limit(*slot.controls) - queued, 0);
}

namespace {

// Reads what the port holds into the slot's read; the count, or -1 when the port failed.
int read_held(Slot& slot, int size, LPSTR buffer) {
    DWORD got = 0;
    if (!ReadFile(slot.port, buffer, DWORD(size), &got, nullptr)) return -1;
    return int(got);
}

void read_done(const Slot& slot, int count) {
    notify(slot, TRM_READDONE, LPARAM((DWORD(slot.read_flags) << 16) | DWORD(count)));
}

// Writes up to the transmit room; the count written, or -1 when the port failed.
int write_some(Slot& slot, const char* bytes, size_t length) {
    const size_t now = std::min(length, size_t(transmit_room(slot)));
    DWORD written = 0;
    if (now > 0 && !WriteFile(slot.port, bytes, DWORD(now), &written, nullptr)) return -1;
    return int(written);
}

} // namespace

void deferred_read(Slot& slot) {
    if (slot.read_size == 0) return;
    const int count = read_held(slot, slot.read_size, slot.read_buffer);
    if (count < 0) {
        // The caller may reuse its buffer once the failure is posted, so the read ends here
        // and the failure is reported once.
        slot.read_size = 0;
        slot.read_buffer = nullptr;
        notify(slot, TRM_READFAILED, kReadFailed);
        return;
    }
    if (count == 0) return;
    slot.read_size = 0;
    slot.read_buffer = nullptr;
    read_done(slot, count);
}

void deferred_write(Slot& slot) {
    if (slot.write_rest.empty()) return;
    const size_t left = slot.write_rest.size() - slot.write_done;
    const int written = write_some(slot, slot.write_rest.data() + slot.write_done, left);
    if (written < 0) {
        notify(slot, TRM_WRITEFAILED, kWriteFailed); // the bytes stay for the next poll
        return;
    }
    slot.write_done += size_t(written);
    if (slot.write_done < slot.write_rest.size()) return;
    const LPARAM deferred = LPARAM(slot.write_rest.size());
    slot.write_rest.clear();
    slot.write_done = 0;
    notify(slot, TRM_WRITEDONE, deferred);
}

} // namespace comprt32

using namespace comprt32;

extern "C" int WINAPI ServiceRead(int session, int size, LPSTR buffer) {
    Slot* slot = connected_slot(session);
    if (!slot) return kBadSession;
    if (slot->read_size != 0) return kReadInProgress;
    if (size <= 0 || !buffer) return 0;
    const int count = read_held(*slot, size, buffer);
    if (count < 0) return kReadFailed;
    if (count > 0) {
        read_done(*slot, count);
        return count;
    }
    slot->read_size = size;
    slot->read_buffer = buffer;
    return 0;
}

extern "C" int WINAPI ServiceWrite(int session, int length, LPCSTR bytes, BOOL) {
    Slot* slot = connected_slot(session);
    if (!slot) return kBadSession;
    if (!slot->write_rest.empty()) return kWriteInProgress;
    if (length <= 0 || !bytes) return 0;
    const int written = write_some(*slot, bytes, size_t(length));
    if (written < 0) return kWriteFailed;
    if (written == length) return written;
    slot->write_rest.assign(bytes + written, bytes + length);
    slot->write_done = 0;
    return 0;
}
