// WSAAsyncGetHostByName and the other message-driven look-ups, and WSACancelAsyncRequest.
#include "async_lookups.h"

#include "database_records.h"
#include "socket_table.h"
#include "win/user.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace kvt::net {
namespace {

// Runs each database look-up on its own helper thread and reports the outcome by window message.
// An exported function copies its arguments into a closure and hands it through start_lookup to
// the single Lookups object, which records a Request under a new id and starts the thread. When
// the look-up ends, complete takes the Request out, fills the caller's buffer and posts. Only an
// id still in pending_ may do so, which is why cancelling is just erasing the entry. The caller's
// buffer must stay valid until the message arrives or the request is cancelled.
struct Request {
    HWND hwnd;
    UINT message;
    char* buffer;
    int buffer_length;
};

// The requests in flight and their threads. Process-lifetime: threads are joined when it is
// destroyed, so none outlives the library's code.
class Lookups {
  public:
    // Emptying pending_ makes the remaining workers drop their results. The mutex is released
    // before the joins because a worker still has to take it in complete; holding it here would
    // deadlock.
    ~Lookups() {
        {
            std::lock_guard lock(mutex_);
            pending_.clear();
        }
        for (auto& worker : workers_)
            if (worker.thread.joinable()) worker.thread.join();
    }

    HANDLE start(Request request, std::function<LookupResult()> lookup) {
        std::lock_guard lock(mutex_);
        reap_finished();
        const uintptr_t id = next_id_++;
        pending_.emplace(id, request);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, id, lookup = std::move(lookup), finished] {
                                // The look-up runs before complete takes the mutex, so a slow one
                                // does not hold up start or cancel. The finished flag is set last,
                                // when the worker no longer needs the mutex.
                                complete(id, lookup());
                                finished->store(true);
                            }),
                            finished});
        return reinterpret_cast<HANDLE>(id);
    }

    int cancel(HANDLE handle) {
        const auto id = reinterpret_cast<uintptr_t>(handle);
        std::lock_guard lock(mutex_);
        if (pending_.erase(id)) return 0;
        // An id below next_id_ was issued but has since completed or been cancelled. With next_id_
        // at 4 and no entry for either, handle 2 gives WSAEALREADY and handle 4 gives WSAEINVAL.
        return id > 0 && id < next_id_ ? WSAEALREADY : WSAEINVAL;
    }

    void cancel_all() {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }

  private:
    struct Worker {
        std::thread thread;
        // Held jointly with the thread, so the flag stays put when the vector moves its Workers.
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Writing the caller's buffer and posting happen under the lock, so that a cancel that
    // returned success is never followed by either.
    void complete(uintptr_t id, const LookupResult& result) {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        const Request request = it->second;
        pending_.erase(it);
        WORD length = 0;
        int error = result.error;
        if (error == 0) {
            std::span<char> out(request.buffer, size_t(request.buffer_length));
            size_t needed = pack_record(result.record, out);
            // The reply carries the length in 16 bits, so 70000 is capped to 65535 instead of
            // wrapping to 4464. A record needing 1500 bytes for a 1024-byte buffer reports 1500
            // together with WSAENOBUFS.
            length = WORD(needed > 0xffff ? 0xffff : needed);
            if (needed > out.size()) error = WSAENOBUFS;
        }
        PostMessageA(request.hwnd, request.message, WPARAM(id),
                     LPARAM(WSAMAKEASYNCREPLY(length, error)));
    }

    // Called with mutex_ held. The joins cannot deadlock, since finished is set only after
    // complete has released the mutex.
    void reap_finished() {
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.finished->load()) return false;
            worker.thread.join();
            return true;
        });
    }

    std::mutex mutex_;
    std::map<uintptr_t, Request> pending_;
    std::vector<Worker> workers_;
    // Starts at 1 because a null handle means failure. cancel_all leaves it alone, so older
    // handles are still recognised as issued.
    uintptr_t next_id_ = 1;
};

Lookups& lookups() {
    static Lookups instance;
    return instance;
}

HANDLE start_lookup(HWND hwnd, UINT message, char* buf, int buflen,
                    std::function<LookupResult()> lookup) {
    if (!check_started()) return nullptr;
    if (buflen < 0 || (!buf && buflen > 0)) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    return lookups().start({hwnd, message, buf, buflen}, std::move(lookup));
}

} // namespace

void cancel_all_lookups() {
    lookups().cancel_all();
}

} // namespace kvt::net

using namespace kvt::net;

extern "C" {

KVT_API HANDLE WINAPI WSAAsyncGetHostByName(HWND hWnd, u_int wMsg, const char* name, char* buf,
                                            int buflen) {
    if (!name) {
        // Null is caught here because building the std::string below needs a valid pointer; a
        // library not started still takes precedence in the error reported.
        set_wsa_error(check_started() ? WSAEFAULT : WSANOTINITIALISED);
        return nullptr;
    }
    return start_lookup(hWnd, wMsg, buf, buflen,
                        [name = std::string(name)] { return lookup_host_by_name(name); });
}

KVT_API HANDLE WINAPI WSAAsyncGetHostByAddr(HWND hWnd, u_int wMsg, const char* addr, int len,
                                            int type, char* buf, int buflen) {
    if (!check_started()) return nullptr;
    if (!addr || len != 4) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    if (type != AF_INET) {
        set_wsa_error(WSAEAFNOSUPPORT);
        return nullptr;
    }
    // Copied with an explicit length, since address bytes may be zero, as in 127.0.0.1.
    return start_lookup(hWnd, wMsg, buf, buflen, [address = std::string(addr, 4)] {
        return lookup_host_by_address(address);
    });
}

KVT_API HANDLE WINAPI WSAAsyncGetServByName(HWND hWnd, u_int wMsg, const char* name,
                                            const char* proto, char* buf, int buflen) {
    if (!name) {
        set_wsa_error(check_started() ? WSAEFAULT : WSANOTINITIALISED);
        return nullptr;
    }
    return start_lookup(hWnd, wMsg, buf, buflen,
                        [name = std::string(name), has_proto = proto != nullptr,
                         protocol = std::string(proto ? proto : "")] {
                            return lookup_service_by_name(name, has_proto ? &protocol : nullptr);
                        });
}

KVT_API HANDLE WINAPI WSAAsyncGetServByPort(HWND hWnd, u_int wMsg, int port, const char* proto,
                                            char* buf, int buflen) {
    return start_lookup(
        hWnd, wMsg, buf, buflen,
        [port, has_proto = proto != nullptr, protocol = std::string(proto ? proto : "")] {
            return lookup_service_by_port(port, has_proto ? &protocol : nullptr);
        });
}

KVT_API HANDLE WINAPI WSAAsyncGetProtoByName(HWND hWnd, u_int wMsg, const char* name, char* buf,
                                             int buflen) {
    if (!name) {
        set_wsa_error(check_started() ? WSAEFAULT : WSANOTINITIALISED);
        return nullptr;
    }
    return start_lookup(hWnd, wMsg, buf, buflen,
                        [name = std::string(name)] { return lookup_protocol_by_name(name); });
}

KVT_API HANDLE WINAPI WSAAsyncGetProtoByNumber(HWND hWnd, u_int wMsg, int number, char* buf,
                                               int buflen) {
    return start_lookup(hWnd, wMsg, buf, buflen,
                        [number] { return lookup_protocol_by_number(number); });
}

KVT_API int WINAPI WSACancelAsyncRequest(HANDLE hAsyncTaskHandle) {
    if (!check_started()) return SOCKET_ERROR;
    // A request that is no longer pending fails with the code cancel chose.
    if (int error = lookups().cancel(hAsyncTaskHandle)) return fail(error);
    return 0;
}

} // extern "C"
