// The per-thread queues: their registry, posting into them and serving sends between threads.
#include "message_queue.h"

#include "clock.h"
#include "remote_windows.h"
#include "window.h"

#include <map>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvt::user {
namespace {

// Keeps one message queue per thread and carries work between threads. A queue is made the first
// time its thread asks for it, is held strongly by a thread-local owner and is listed weakly here,
// so the registry finds a queue without keeping it alive. Posts and sends go in under the queue's
// mutex, then the target's reactor is woken. The target runs its sends in serve_incoming_sends,
// and complete_send stores the answer and wakes the sender. When a thread ends, its queue leaves
// the registry before its waiting sends are answered.
struct QueueRegistry {
    std::mutex mutex;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

// The registry is allocated once and never freed, so a QueueOwner destroyed late in process exit
// still finds it intact.
QueueRegistry& registry() {
    static auto* r = new QueueRegistry;
    return *r;
}

// Answers every send still waiting on a queue whose thread is ending, so no sender hangs.
void release_pending_sends(ThreadQueue& queue) {
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lock(queue.mutex);
        pending.swap(queue.incoming);
    }
    // The answers go out after the queue's mutex is released, because complete_send calls on_reply
    // and wakes other threads.
    for (auto& sent : pending) complete_send(*sent, 0);
}

struct QueueOwner {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueOwner() {
        if (!queue) return;
        {
            std::lock_guard lock(registry().mutex);
            // Once the entry is gone find_queue returns null for this thread. A sender that queued
            // too late to be answered below notices that in its wait loop and gives up.
            registry().queues.erase(queue->thread_id);
        }
        release_pending_sends(*queue);
    }
};

thread_local QueueOwner owner;

// The process registers a single clock listener however many threads make queues; that one
// listener wakes them all.
void watch_fake_clock() {
    static std::once_flag once;
    std::call_once(once, [] { kvt::clock::add_fake_clock_listener([] { wake_all_queues(); }); });
}

} // namespace

DWORD current_thread_id() {
    thread_local DWORD id = DWORD(::syscall(SYS_gettid));
    return id;
}

ThreadQueue& current_queue() {
    // The thread's own queue lives as long as the thread: no counted reference is needed.
    if (!owner.queue) current_queue_ptr();
    return *owner.queue;
}

std::shared_ptr<ThreadQueue> current_queue_ptr() {
    if (!owner.queue) {
        watch_fake_clock();
        owner.queue = std::make_shared<ThreadQueue>(current_thread_id());
        std::lock_guard lock(registry().mutex);
        registry().queues[owner.queue->thread_id] = owner.queue;
    }
    return owner.queue;
}

// Returns a counted reference, so the queue outlives its thread for as long as the caller holds
// it. An unknown thread and an expired entry both give null.
std::shared_ptr<ThreadQueue> find_queue(DWORD thread) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().queues.find(thread);
    return it == registry().queues.end() ? nullptr : it->second.lock();
}

void wake_all_queues() {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        std::lock_guard lock(registry().mutex);
        for (auto& [id, weak] : registry().queues)
            if (auto q = weak.lock()) all.push_back(std::move(q));
    }
    // The references collected above let the wakes happen without the registry's lock, even if one
    // of these threads ends meanwhile.
    for (auto& q : all) q->reactor.wake();
}

void wake_unless_own(ThreadQueue& queue) {
    if (queue.thread_id != current_thread_id()) queue.reactor.wake();
}

void post_to_queue(ThreadQueue& queue, const MSG& msg, bool is_input) {
    {
        std::lock_guard lock(queue.mutex);
        if (is_input)
            queue.input.push_back({msg, std::nullopt});
        else
            queue.posted.push_back(msg);
    }
    wake_unless_own(queue);
}

void post_mouse_event(ThreadQueue& queue, const MouseEvent& event) {
    {
        std::lock_guard lock(queue.mutex);
        queue.input.push_back({MSG{}, event});
    }
    wake_unless_own(queue);
}

void serve_incoming_sends(ThreadQueue& queue) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.incoming.empty()) return;
            sent = std::move(queue.incoming.front());
            // The send leaves the queue before it runs, so a procedure that looks at the queue
            // itself cannot start the same send again; it serves the next ones instead.
            queue.incoming.pop_front();
        }
        WNDPROC proc = nullptr;
        WindowPtr w = peek_window(sent->hwnd);
        if (w) {
            // The procedure is read under the window lock but called after the lock is released. A
            // missing or destroyed window leaves it null, and the sender then gets 0 unless the
            // send carries its own `run`.
            std::lock_guard lock(window_lock());
            if (!w->destroyed) proc = w->proc;
        }
        // ReplyMessage answers the last entry here. Nested serving pushes and pops in pairs, so
        // after an inner send finishes the outer one is last again.
        queue.serving.push_back(sent.get());
        LRESULT result = 0;
        if (sent->run)
            result = sent->run();
        else if (proc)
            result = proc(sent->hwnd, sent->message, sent->wparam, sent->lparam);
        queue.serving.pop_back();
        if (sent->message == WM_SETTEXT && w) note_window_text_changed(sent->hwnd);
        complete_send(*sent, result); // ReplyMessage may have answered already
    }
}

void queue_incoming_send(ThreadQueue& queue, std::shared_ptr<SentMessage> sent) {
    {
        std::lock_guard lock(queue.mutex);
        queue.incoming.push_back(std::move(sent));
    }
    queue.reactor.wake();
}

// Only the target thread answers a send, so checking and setting `done` need not be one step;
// the result is stored before `done` so that a sender that sees `done` sees the result.
void complete_send(SentMessage& sent, LRESULT result) {
    if (sent.done) return;
    sent.result = result;
    if (sent.on_reply) sent.on_reply(result);
    sent.done = true;
    // A notify leaves `sender` empty, and a sender's queue may be gone by now; in both cases
    // nobody is woken.
    if (auto sender = sent.sender.lock()) sender->reactor.wake();
}

bool queue_seems_hung(const ThreadQueue& queue) {
    constexpr uint64_t hung_after_ms = 5000;
    uint64_t last = queue.last_look_ms.load();
    uint64_t now = now_ms();
    // A zero means the thread has never looked, which does not count as hung. The test `now >
    // last` keeps the unsigned subtraction from wrapping if the clock reads earlier than the last
    // look. With a last look at 1000, the thread is not hung at 6000 but is at 6001.
    return last != 0 && now > last && now - last > hung_after_ms;
}

uint64_t now_ms() {
    return kvt::clock::monotonic_ms();
}

} // namespace kvt::user
