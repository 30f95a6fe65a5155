// The switch's Term* exports: each checks its pointers and handle, finds the service's library
// (loading it for this call only where the call allows) and forwards to the Service* entry.
#include "switch_state.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <strings.h>

#include "win/resource.h"
#include "win/user.h"

namespace trmlnk32 {
namespace {

// Passes terminal calls on to service libraries and tracks which sessions keep each library in
// memory. A handle holds the one-based service number in its second byte and the session in its
// low byte. TermGetSession loads a library into its row and marks the session there; connecting,
// reading, writing and closing then work on that loaded library. Calls that may come before a
// session go through TemporaryLoad instead. Failed connects, closes and resets clear the session
// marks and then let an idle library go. Services that ask for polling share one timer, counted in
// the switch state.
template <typename Proc> Proc entry(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The service's library for one call: the loaded one, counted as running while the call lasts,
// or one loaded now and freed afterwards.
class TemporaryLoad {
  public:
    // Both branches set module_, but only a library loaded here goes into temporary_. A failed
    // load leaves module_ null, so callers test module() before looking up an entry.
    explicit TemporaryLoad(ServiceRow& row) {
        if (row.module)
            running_.emplace(row), module_ = row.module;
        else
            temporary_ = module_ = LoadLibrary(row.library.c_str());
    }
    // A library that was already in the row belongs to the row and is not freed here.
    ~TemporaryLoad() {
        if (temporary_) FreeLibrary(temporary_);
    }
    // A copy would free the same temporary library twice.
    TemporaryLoad(const TemporaryLoad&) = delete;
    TemporaryLoad& operator=(const TemporaryLoad&) = delete;
    HMODULE module() const { return module_; }

  private:
    std::optional<RunningCall> running_;
    HMODULE temporary_ = nullptr;
    HMODULE module_ = nullptr;
};

// For handle 0x203 this gives session 3; a bare service handle such as 0x200 gives 0.
int session_number(TermHandle handle) {
    return handle & 0xff;
}

// The pointer to the block must be readable, but the block itself may be null. A block that is
// given must be writable for its first 12 bytes.
bool controls_accessible(TermControls** controls) {
    if (!readable(controls, sizeof *controls)) return false;
    return !*controls || writable(*controls, 12);
}

// For calls that make sense only with a live session: an unloaded service is an error and is not
// loaded here.
template <typename Proc, typename... Args>
int forward_loaded(TermHandle handle, const char* name, Args... args) {
    ServiceRow* row = row_of(handle);
    if (!row) return kInvalidServiceNumber;
    if (!row->module) return kNotLoaded;
    auto proc = entry<Proc>(row->module, name);
    if (!proc) return kNoEntryPoint;
    // The service may dispatch messages while it waits, and a handler may close the last session.
    // The count holds until proc has returned, so its code is not unloaded underneath it.
    RunningCall call(*row);
    return proc(session_number(handle), args...);
}

// As forward_loaded, for an entry kept in the row once it has been looked up.
template <typename Proc, typename... Args>
int forward_kept(TermHandle handle, Proc ServiceRow::*kept, const char* name, Args... args) {
    ServiceRow* row = row_of(handle);
    if (!row) return kInvalidServiceNumber;
    if (!row->module) return kNotLoaded;
    // A reference, so that the address found below is stored in the row for later calls. It is
    // valid only for the module now loaded and must be cleared when that module goes.
    Proc& proc = row->*kept;
    if (!proc) proc = entry<Proc>(row->module, name);
    if (!proc) return kNoEntryPoint;
    RunningCall call(*row);
    return proc(session_number(handle), args...);
}

// The caller chooses when_missing, the result for a library that loads but lacks the entry. The
// return value is formed before load is destroyed, so a temporary library stays mapped for the
// whole call.
template <typename Proc, typename... Args>
int forward_temporary(TermHandle handle, const char* name, int when_missing, Args... args) {
    ServiceRow* row = row_of(handle);
    if (!row) return kInvalidServiceNumber;
    TemporaryLoad load(*row);
    if (!load.module()) return kCannotLoad;
    auto proc = entry<Proc>(load.module(), name);
    if (!proc) return when_missing;
    return proc(session_number(handle), args...);
}

// Returns one block with a record per service, which the caller frees through GlobalHandle, or
// null on failure. GPTR zeroes the block, so the shortened strncpy calls below always leave a
// terminator.
TermServiceInfo* list_services() {
    SwitchState& st = switch_state();
    const size_t bytes = size_t(st.service_count) * sizeof(TermServiceInfo);
    auto* list = static_cast<TermServiceInfo*>(GlobalAlloc(GPTR, bytes));
    if (!list) return nullptr;
    for (int i = 1; i <= st.service_count; ++i) {
        TermServiceInfo& info = list[i - 1];
        std::optional<std::string> line = service_line(i);
        // With no settings line the built-in telnet names fill this record and the loop ends.
        if (!line) {
            std::strcpy(info.name, "tnprot");
            std::strcpy(info.description, "telnet");
            break;
        }
        const size_t space = line->find(' ');
        const std::string token = line->substr(0, space);
        std::optional<ServiceNames> names = derive_service(token);
        // One name that cannot be derived abandons the whole list, including the records already
        // filled.
        if (!names) {
            GlobalFree(GlobalHandle(list));
            return nullptr;
        }
        std::strncpy(info.name, names->name.c_str(), sizeof info.name - 1);
        // For "tnprot Telnet over TCP" space is 6 and rest is 7, so the description is "Telnet
        // over TCP". A lone name, or one followed only by blanks, gives npos.
        const size_t rest =
            space == std::string::npos ? std::string::npos : line->find_first_not_of(' ', space);
        if (rest != std::string::npos) {
            std::strncpy(info.description, line->c_str() + rest, sizeof info.description - 1);
        } else {
            // The service describes itself through its message 100. The result is ignored: if the
            // library cannot be loaded, the description stays empty.
            TermGetMessage(TermHandle(i) << 8, 100, 80, info.description);
        }
    }
    return list;
}

} // namespace
} // namespace trmlnk32

using namespace trmlnk32;

// Ids below 100 are the switch's own texts and need no valid handle, so errors about a bad handle
// can still be explained. Other ids go to the service.
extern "C" int WINAPI TermGetMessage(TermHandle handle, int id, int size, LPSTR buffer) {
    if (size < 0 || !writable(buffer, size_t(size))) return kBadPointer;
    if (id < 100) {
        char text[81] = {};
        const int length = LoadString(switch_state().resources, UINT(id), text, sizeof text);
        if (length <= 0) return -1;
        // A short buffer is left untouched and the text's length is returned. "Invalid Service
        // Number" has 22 characters: size 22 returns 22, size 23 copies the text with its
        // terminator and returns 0.
        if (size <= length) return length;
        std::memcpy(buffer, text, size_t(length) + 1);
        return 0;
    }
    ServiceRow* row = row_of(handle);
    if (!row) return kInvalidServiceNumber;
    TemporaryLoad load(*row);
    if (!load.module()) return kCannotLoad;
    auto proc = entry<SERVICEGETMESSAGEPROC>(load.module(), "ServiceGetMessage");
    if (!proc) return kNoEntryPoint;
    return proc(id, size, buffer);
}

extern "C" TermServiceInfo* WINAPI TermListServices(void) {
    return list_services();
}

// The argument is not used; each call builds a new list that the caller must free.
extern "C" TermServiceInfo* WINAPI TermUpdateServices(int) {
    return list_services();
}

// Case is ignored and the first match wins. The second row (i = 1) gives 0x200, a handle with
// session byte 0.
extern "C" TermHandle WINAPI TermGetServiceID(LPCSTR name) {
    if (!readable_string(name, 256)) return kBadPointer;
    SwitchState& st = switch_state();
    for (int i = 0; i < st.service_count; ++i)
        if (strcasecmp(st.rows[size_t(i)].name.c_str(), name) == 0) return TermHandle(i + 1) << 8;
    return kInvalidServiceName;
}

extern "C" int WINAPI TermUpdateControls(TermHandle handle, TermControls** controls, HWND owner) {
    if (!controls_accessible(controls)) return kBadPointer;
    return forward_temporary<SERVICEUPDATECONTROLSPROC>(handle, "ServiceUpdateControls",
                                                        kNoEntryPoint, controls, owner);
}

extern "C" int WINAPI TermControlTermTypes(TermHandle handle, TermControls** controls,
                                           LPSTR term_types) {
    if (!controls_accessible(controls)) return kBadPointer;
    return forward_temporary<SERVICECONTROLTEXTPROC>(handle, "ServiceControlTermTypes",
                                                     kNoEntryPoint, controls, term_types);
}

extern "C" int WINAPI TermControlParams(TermHandle handle, TermControls** controls, LPSTR params) {
    if (!controls_accessible(controls)) return kBadPointer;
    // A service without this entry gives 0 here, not kNoEntryPoint as in the two calls above.
    return forward_temporary<SERVICECONTROLTEXTPROC>(handle, "ServiceControlParams", 0, controls,
                                                     params);
}

extern "C" TermHandle WINAPI TermGetSession(TermHandle service, TermControls** controls,
                                            HWND notify) {
    if (!controls_accessible(controls)) return kBadPointer;
    ServiceRow* row = row_of(service);
    if (!row) return kInvalidServiceNumber;
    // Remembered so that a missing entry undoes only a load made by this call.
    const bool loaded_now = !row->module;
    if (loaded_now) {
        row->module = LoadLibrary(row->library.c_str());
        if (!row->module) return kCannotLoad;
    }
    auto proc = entry<SERVICESESSIONPROC>(row->module, "ServiceSession");
    if (!proc) {
        if (loaded_now) unload_when_idle(*row);
        return kNoEntryPoint;
    }
    TermHandle session = 0;
    {
        RunningCall call(*row);
        // No session exists yet, so the service gets its own number, 2 for 0x200, where other
        // calls pass the session byte.
        session = proc((service >> 8) & 0xff, controls, notify);
    }
    // A negative answer is an error code and marks no session.
    if (session >= 0) row->sessions.set(size_t(session_number(session)));
    return session;
}

extern "C" int WINAPI TermConnect(TermHandle session, LPCSTR host, LONG argument) {
    if (!readable_string(host, 255)) return kBadPointer;
    ServiceRow* row = row_of(session);
    if (!row) return kInvalidServiceNumber;
    if (!row->module) return kNotLoaded;
    auto proc = entry<SERVICECONNECTPROC>(row->module, "ServiceConnect");
    if (!proc) return kNoEntryPoint;
    int result = 0;
    {
        // The inner block ends the running count before the failure path below tries to unload the
        // library.
        RunningCall call(*row);
        result = proc(session_number(session), host, argument);
    }
    if (result < 0) {
        // A failed connect frees the session in the service; the others go on.
        row->sessions.reset(size_t(session_number(session)));
        unload_when_idle(*row);
        return result;
    }
    // A second byte of 1, as in 0x0100, asks for polling. The polled flag makes each service count
    // once, however many sessions it connects.
    if (((result >> 8) & 0xff) == 1 && !row->polled) {
        SwitchState& st = switch_state();
        row->polled = true;
        // Only the first polling service starts the timer; later ones share it.
        if (++st.polled_count == 1) {
            auto procedure = reinterpret_cast<TIMERPROC>(
                reinterpret_cast<void*>(GetProcAddress(st.module, "TimerFunction")));
            st.timer = procedure ? SetTimer(nullptr, 0, kPollInterval, procedure) : 0;
            // Without a timer the count just raised to 1 is taken back, so a later connect can try
            // again.
            if (!st.timer) {
                row->polled = false;
                st.polled_count = 0;
                return kNoTimer;
            }
        }
    }
    return result;
}

extern "C" int WINAPI TermOpenCancel(TermHandle session) {
    const int result = forward_loaded<SERVICESESSIONONLYPROC>(session, "ServiceOpenCancel");
    // A cancelled connect frees the session; the library goes with the caller's TermClose.
    if (result >= 0) row_of(session)->sessions.reset(size_t(session_number(session)));
    return result;
}

// The service's result is its own count of sessions left, which leaves out those not yet
// connecting: the library goes only when the switch's count of sessions handed out is empty too.
extern "C" int WINAPI TermClose(TermHandle session) {
    ServiceRow* row = row_of(session);
    if (!row) return kInvalidServiceNumber;
    if (!row->module) return kNotLoaded;
    auto proc = entry<SERVICESESSIONONLYPROC>(row->module, "ServiceClose");
    // If the service has no ServiceClose, the result stays 0 and the session is dropped as if the
    // service had closed its last one.
    int result = 0;
    if (proc) {
        RunningCall call(*row);
        result = proc(session_number(session));
    }
    if (result < 0) return result;
    row->sessions.reset(size_t(session_number(session)));
    forget_proven_ranges(); // the closed session's buffers may go now
    // A positive result means the service still has sessions, so its polling and library stay.
    if (result != 0) return result;
    stop_polling(*row);
    unload_when_idle(*row);
    return 0;
}

extern "C" int WINAPI TermRead(TermHandle session, int size, LPSTR buffer) {
    if (size < 0 || !writable(buffer, size_t(size))) return kBadPointer;
    // The entry is kept in the row, which spares a lookup by name on each read; TermWrite does the
    // same.
    return forward_kept(session, &ServiceRow::read_entry, "ServiceRead", size, buffer);
}

extern "C" int WINAPI TermWrite(TermHandle session, int length, LPCSTR bytes, BOOL end_of_record) {
    if (length < 0 || !readable(bytes, size_t(length))) return kBadPointer;
    return forward_kept(session, &ServiceRow::write_entry, "ServiceWrite", length, bytes,
                        end_of_record);
}

extern "C" int WINAPI TermSendCommand(TermHandle session, int command) {
    return forward_loaded<SERVICESENDCOMMANDPROC>(session, "ServiceSendCommand", command);
}

// Every failure gives null. The list is a global block that outlives a temporary load, and the
// caller frees it.
extern "C" LPSTR WINAPI TermListCommands(TermHandle session) {
    ServiceRow* row = row_of(session);
    if (!row) return nullptr;
    TemporaryLoad load(*row);
    if (!load.module()) return nullptr;
    auto proc = entry<SERVICELISTCOMMANDSPROC>(load.module(), "ServiceListCommands");
    return proc ? proc(session_number(session)) : nullptr;
}

extern "C" int WINAPI TermGetHostList(HWND owner, TermHandle service, LPVOID result) {
    ServiceRow* row = row_of(service);
    if (!row) return kInvalidServiceNumber;
    TemporaryLoad load(*row);
    if (!load.module()) return kCannotLoad;
    auto proc = entry<SERVICEGETHOSTLISTPROC>(load.module(), "ServiceGetHostList");
    // A missing entry gives 1, while a library that cannot be loaded gives kCannotLoad;
    // TermReturnHostList answers the same way.
    return proc ? proc(owner, session_number(service), result) : 1;
}

extern "C" int WINAPI TermReturnHostList(HWND owner, TermHandle service, LPVOID item1, LPVOID item2,
                                         TermControls** controls) {
    ServiceRow* row = row_of(service);
    if (!row) return kInvalidServiceNumber;
    TemporaryLoad load(*row);
    if (!load.module()) return kCannotLoad;
    auto proc = entry<SERVICERETURNHOSTLISTPROC>(load.module(), "ServiceReturnHostList");
    return proc ? proc(owner, session_number(service), item1, item2, controls) : 1;
}

extern "C" void WINAPI TermReset(void) {
    SwitchState& st = switch_state();
    // The timer stops before the rows are touched, so no further poll is started for a service
    // being reset.
    stop_timer();
    for (int i = 0; i < st.service_count; ++i) {
        ServiceRow& row = st.rows[size_t(i)];
        // Services that are not polled keep their sessions and libraries.
        if (!row.polled) continue;
        row.polled = false;
        if (!row.module) continue;
        if (auto reset = entry<SERVICERESETPROC>(row.module, "ServiceReset")) {
            RunningCall call(row);
            reset();
        }
        row.sessions.reset(); // the reset closed every session of the service
        unload_when_idle(row);
    }
    st.polled_count = 0;
}
