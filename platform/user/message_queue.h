// ThreadQueue: the message queue of one thread — posted and input messages, messages sent to
// it from other threads, the quit flag — together with the thread's reactor and the state
// Win32 keeps per queue (timers, focus, active window, capture, last message time).
#pragma once

#include "reactor.h"
#include "win/user.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kvt::user {

class ThreadQueue;

// A message sent from another thread; the sender waits for `done` unless it is a notify.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    LRESULT result = 0;
    bool wants_reply = true;
    std::atomic<bool> done{false};
    std::weak_ptr<ThreadQueue> sender;
    // A send that needs more than the window procedure called with integers (text marshalled
    // from another process, a forwarded window operation) runs this on the target thread.
    std::function<LRESULT()> run;
    // Called once with the answer: how a sender in another process gets its reply.
    std::function<void(LRESULT)> on_reply;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0; // on the clock's monotonic scale
};

// A mouse event as it came in. It becomes its message only when the thread takes it from the
// queue, as in Win32: the window it goes to and what it means depend on the capture, the active
// window and where the windows are then, which the input ahead of it may still change (a
// button going up ends a drag's capture; the next press belongs to the window under it).
struct MouseEvent {
    UINT message = 0; // as if in a client area: WM_MOUSEMOVE, WM_LBUTTONDOWN, ...
    POINT screen{};
    bool is_press = false;
    HWND under = nullptr; // the top-level window the display found under the pointer
    uint32_t made_at = 0; // the display's time of the event; 0: not known
    uint64_t came_at = 0; // the layer's clock when it came in
    WPARAM key_flags = 0; // MK_* as they were then
};

// One entry of the input queue: a message, or a mouse event still to be made into one.
struct InputEntry {
    MSG msg{};
    std::optional<MouseEvent> mouse;
    bool being_made = false; // a look nested in its making passes it by
};

// The last press, which a press soon after at the same place makes a double click.
struct LastClick {
    HWND hwnd = nullptr;
    UINT message = 0;
    uint64_t time = 0;
    bool display_time = false; // `time` is the display's, not the layer's clock
    POINT pos{};
};

class ThreadQueue {
  public:
    explicit ThreadQueue(DWORD thread) : thread_id(thread) {}

    const DWORD thread_id;
    Reactor reactor;

    // Shared with other threads: guarded by mutex.
    std::mutex mutex;
    std::deque<MSG> posted;
    std::list<InputEntry> input; // a list: an entry stays put while another is made
    std::deque<std::shared_ptr<SentMessage>> incoming;
    bool quit_pending = false;
    int quit_code = 0;
    // When the thread last looked at its queue; a thread that has not looked for a while is
    // "hung" to SendMessageTimeout's SMTO_ABORTIFHUNG.
    std::atomic<uint64_t> last_look_ms{0};

    // Touched only by the owning thread.
    std::vector<Timer> timers;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::vector<SentMessage*> serving; // sent messages being handled, innermost last
    LONG message_time = 0;
    POINT message_pos{};
    LastClick last_click;
    // The window whose frame the left button was pressed on, until it goes up.
    HWND frame_press = nullptr;
};

DWORD current_thread_id();

// The calling thread's queue, made on first use.
ThreadQueue& current_queue();
std::shared_ptr<ThreadQueue> current_queue_ptr();
// The queue of a thread of this process that has one; null otherwise.
std::shared_ptr<ThreadQueue> find_queue(DWORD thread);
// Wakes every thread's reactor (the fake clock moved, a kernel object changed).
void wake_all_queues();

// Wakes the queue's thread when that is another thread. A thread that changes its own queue is
// awake by definition: every wait that watches the queue looks at it again before it sleeps,
// and whatever runs inside a wait (a send being served, a descriptor's callback) returns to
// that look, so the eventfd write would only cost a system call and a spurious round.
void wake_unless_own(ThreadQueue& queue);

// Appends a message to a queue and wakes its thread if another thread posted it.
void post_to_queue(ThreadQueue& queue, const MSG& msg, bool is_input = false);

// Appends a mouse event to the queue's input and wakes its thread if another thread posted it.
void post_mouse_event(ThreadQueue& queue, const MouseEvent& event);

// Runs every message sent to the calling thread from other threads.
void serve_incoming_sends(ThreadQueue& queue);

// Queues a send for the queue's thread and wakes it.
void queue_incoming_send(ThreadQueue& queue, std::shared_ptr<SentMessage> sent);

// Answers a send once (later answers are ignored) and wakes its sender.
void complete_send(SentMessage& sent, LRESULT result);

// Whether a thread has not looked at its queue for the time after which Win32 calls it hung.
bool queue_seems_hung(const ThreadQueue& queue);

// The time of the clock in milliseconds (fake under tests that ask for it).
uint64_t now_ms();

} // namespace kvt::user
