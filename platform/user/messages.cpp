// The message loop: GetMessage, PeekMessage, posting, sending (direct on the window's thread,
// queued to another thread while serving sends to the waiting one), dispatching, and waits
// that also watch the queue.
#include "messages.h"

#include "clock.h"
#include "cursor.h"
#include "input.h"
#include "kernel_object.h"
#include "keyboard_state.h"
#include "paint.h"
#include "remote_windows.h"
#include "timers.h"
#include "window.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace kvt::user {
namespace {

// Implements retrieving, posting, sending and dispatching of window messages, and the waits that
// go with them. GetMessageA, PeekMessageA and WaitMessage all rest on look(), which serves sends
// from other threads before it searches the queue, then paint and timers. Posting stamps a message
// and appends it to the target thread's queue, while sending calls the procedure directly on the
// window's own thread or queues a SentMessage and waits for its answer. A window unknown to this
// process is looked up among the remote ones. The queue's mutex is let go before window procedures
// run, since they may use the same queue again.
MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = DWORD(now_ms());
    msg.pt = cursor_position();
    return msg;
}

// Scans from the oldest entry, so messages that pass the filter keep their order while others stay
// where they are. The caller holds the queue's mutex.
bool take_from(std::deque<MSG>& list, HWND filter, UINT first, UINT last, bool remove, MSG* out) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!passes_filter(it->hwnd, it->message, filter, first, last)) continue;
        *out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

// Zero for both limits means no limit. When first is above last the range wraps: first 0x200 and
// last 0x100 accept 0x200 and up, or 0x100 and down, and reject 0x150.
bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    if (first <= last) return message >= first && message <= last;
    return message >= first || message <= last;
}

// Character messages are left out, so give_keys_to_the_focus does not move them to another window.
bool is_key_stroke(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// A key belongs to the window that has the focus when it is taken, not when it came in: keys
// typed ahead of a Tab that moves the focus go where the Tab sent it. Without a focus window
// they go to the active one as system keys, as when they came in.
void give_keys_to_the_focus(ThreadQueue& queue) {
    const HWND target = queue.focus ? queue.focus : queue.active;
    if (!target) return;
    for (InputEntry& entry : queue.input) {
        MSG& m = entry.msg;
        // The Alt key itself keeps the window and the message it came in with.
        if (entry.mouse || !is_key_stroke(m.message) || m.wParam == VK_MENU) continue;
        m.hwnd = target;
        // KF_ALTDOWN is defined for the high word of lParam, hence the shift by 16, which tests
        // bit 29.
        const bool alt = m.lParam & (LPARAM(KF_ALTDOWN) << 16);
        const bool sys = alt || m.wParam == VK_F10 || !queue.focus;
        const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
        // The message is worked out afresh on each look, so the change goes both ways: a plain key
        // turned into WM_SYSKEYDOWN for want of a focus becomes WM_KEYDOWN again once a window has
        // the focus.
        m.message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    }
}

// The first input message that passes the filter. A mouse event on the way is made into its
// message first, with the queue's lock let go: making it sends WM_NCHITTEST and may activate a
// window, whose procedures may look at the queue themselves.
bool take_input(ThreadQueue& queue, std::unique_lock<std::mutex>& lock, HWND filter, UINT first,
                UINT last, bool remove, MSG* out) {
    for (auto it = queue.input.begin(); it != queue.input.end();) {
        // An outer call further up the stack is making this entry and still holds an iterator to
        // it. Passing it by avoids making it twice and leaves it in place for that call.
        if (it->being_made) {
            ++it;
            continue;
        }
        if (it->mouse) {
            // A copy is needed because the lock is let go while the event is used.
            const MouseEvent event = *it->mouse;
            it->being_made = true;
            lock.unlock();
            std::optional<MSG> made = make_mouse_message(queue, event);
            lock.lock();
            if (!made) {
                // An event that yields no message is dropped even when the caller only peeks.
                it = queue.input.erase(it);
                continue;
            }
            // The entry stays converted even if the filter rejects it or the caller only peeks, so
            // later looks find a finished message and do not make it again.
            it->msg = *made;
            it->mouse.reset();
            it->being_made = false;
        }
        // The filter can be applied only now, because a mouse event has no target window until its
        // message is made.
        if (passes_filter(it->msg.hwnd, it->msg.message, filter, first, last)) {
            *out = it->msg;
            if (remove) queue.input.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

// One look at the queue in Win32's order: sent, posted, quit, input, paint, timers.
bool look(ThreadQueue& queue, MSG* out, HWND filter, UINT first, UINT last, UINT flags) {
    bool remove = flags & PM_REMOVE;
    // Read by queue_seems_hung: looking at the queue, even with no result, shows that the thread
    // is responsive.
    queue.last_look_ms = now_ms();
    {
        std::unique_lock lock(queue.mutex);
        // Sent messages first; the queue's lock is taken once when none are waiting.
        while (!queue.incoming.empty()) {
            // serve_incoming_sends takes this mutex itself, so it must be free here. The loop
            // tests again afterwards because another send may arrive before the lock is retaken.
            lock.unlock();
            serve_incoming_sends(queue);
            lock.lock();
        }
        if (take_from(queue.posted, filter, first, last, remove, out)) return true;
        // Quit is a flag and not an entry in the queue, so posted messages that pass the filter
        // come out before it. A filter naming a particular window never yields WM_QUIT; no filter
        // or the -1 filter does.
        if (queue.quit_pending && (filter == nullptr || filter == reinterpret_cast<HWND>(-1)) &&
            in_range(WM_QUIT, first, last)) {
            *out = make_msg(nullptr, WM_QUIT, WPARAM(queue.quit_code), 0);
            if (remove) queue.quit_pending = false;
            return true;
        }
        // Must come before take_input, whose window filter has to see the keys' final targets.
        give_keys_to_the_focus(queue);
        if (take_input(queue, lock, filter, first, last, remove, out)) {
            if (remove) note_retrieved_message(*out);
            return true;
        }
    }
    // Paint and timer messages are sought after the block above has released the queue's mutex.
    if (take_paint_message(queue, filter, first, last, out)) return true;
    if (take_timer_message(queue, filter, first, last, remove, out)) return true;
    return false;
}

// The time and position are recorded for a peek that leaves the message in the queue too.
// WaitMessage calls look() directly and so leaves them as they were.
bool retrieve(ThreadQueue& queue, MSG* out, HWND filter, UINT first, UINT last, UINT flags) {
    if (!look(queue, out, filter, first, last, flags)) return false;
    queue.message_time = LONG(out->time);
    queue.message_pos = out->pt;
    return true;
}

// Descriptors have their say, then the reactor sleeps until an event or the nearest timer.
void wait_for_event(ThreadQueue& queue, int limit_ms) {
    int timer = timer_wait_ms(queue);
    int timeout = limit_ms;
    // Negative values mean no limit. A limit of 100 with a timer due in 30 sleeps at most 30; no
    // limit with a timer due in 250 sleeps at most 250; with neither, only an event ends the
    // sleep.
    if (timer >= 0 && (timeout < 0 || timer < timeout)) timeout = timer;
    queue.reactor.wait_once(timeout);
}

// Null means any message and -1 means messages without a window; other values must name a window
// that can be found.
bool valid_filter(HWND filter) {
    if (filter == nullptr || filter == reinterpret_cast<HWND>(-1)) return true;
    return find_window(filter) != nullptr;
}

// Climbs the parent links from hwnd until it meets the ancestor or finds no further window. The
// window lock is held for the whole climb so that the links stay consistent.
bool is_descendant_or_self(HWND hwnd, HWND ancestor) {
    std::lock_guard lock(window_lock());
    for (WindowPtr w = peek_window(hwnd); w; w = peek_window(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// Has the plain function and context shape that add_sync_listener takes; the context is the
// waiting thread's queue.
void wake_queue(void* context) {
    static_cast<ThreadQueue*>(context)->reactor.wake();
}

// Reports what is in the queue at this moment, whether or not an earlier call has reported it
// already. Nothing is removed and no mouse event is made into its message.
DWORD queue_status(ThreadQueue& queue) {
    DWORD status = 0;
    {
        std::lock_guard lock(queue.mutex);
        // A pending quit counts as a posted message, so a wait for posted messages also ends on
        // PostQuitMessage.
        if (!queue.posted.empty() || queue.quit_pending) status |= QS_POSTMESSAGE;
        if (!queue.incoming.empty()) status |= QS_SENDMESSAGE;
        for (const InputEntry& entry : queue.input) {
            // A mouse event not yet made has an empty msg, so its kind is read from the event
            // itself.
            const UINT message = entry.mouse ? entry.mouse->message : entry.msg.message;
            if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
                status |= QS_KEY;
            else if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE)
                status |= QS_MOUSEMOVE;
            else
                status |= QS_MOUSEBUTTON;
        }
    }
    if (timer_due(queue)) status |= QS_TIMER;
    if (paint_pending(queue)) status |= QS_PAINT;
    return status;
}

} // namespace

// A window filter also accepts messages for its descendants: filtering on a dialog lets through
// those for its buttons. Messages without a window pass with no filter or with -1, but never with
// a window filter.
bool passes_filter(HWND msg_hwnd, UINT message, HWND filter, UINT first, UINT last) {
    if (!in_range(message, first, last)) return false;
    if (filter == nullptr) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return msg_hwnd == nullptr;
    return msg_hwnd && is_descendant_or_self(msg_hwnd, filter);
}

// Chooses among three routes: a remote window goes to send_remote, a window of the calling thread
// has its procedure called at once, and a window of another thread gets a queued send that this
// thread waits for. The result is 0 unless the status is Answered.
SendStatus send_message_with(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                             const SendOptions& options, LRESULT* out) {
    *out = 0;
    WindowPtr window = peek_window(hwnd);
    if (!window) {
        if (auto remote = find_remote_window(hwnd))
            return send_remote(*remote, message, wparam, lparam, options, out);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return SendStatus::Gone;
    }
    WNDPROC proc;
    DWORD thread;
    {
        // Both fields are copied under the lock, which is released before the procedure runs.
        std::lock_guard lock(window_lock());
        proc = window->proc;
        thread = window->thread;
    }
    if (thread == current_thread_id()) {
        // `window` keeps the object alive while its procedure runs, even if it destroys it.
        *out = proc ? proc(hwnd, message, wparam, lparam) : 0;
        if (message == WM_SETTEXT) note_window_text_changed(hwnd);
        return SendStatus::Answered;
    }
    auto target = find_queue(thread);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return SendStatus::Gone;
    }
    // Tested before anything is queued, so a send refused as hung is never run by the target
    // later.
    if ((options.smto_flags & SMTO_ABORTIFHUNG) && queue_seems_hung(*target)) {
        SetLastError(ERROR_TIMEOUT);
        return SendStatus::Hung;
    }
    auto own = current_queue_ptr();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wparam = wparam;
    sent->lparam = lparam;
    sent->sender = own;
    // All fields are filled in before this line, since the target may start on the send at once.
    // Both sides hold a reference, so the target can still finish with it after this thread has
    // timed out and left.
    queue_incoming_send(*target, sent);
    uint64_t start = now_ms();
    // While waiting, this thread still answers what is sent to it, as Win32 does.
    while (!sent->done) {
        // Renewed on each round so that a thread waiting here does not itself look hung to others.
        own->last_look_ms = now_ms();
        // Serving here lets two threads that send to each other both finish. SMTO_BLOCK asks for
        // the opposite: sends to this thread stay queued until the wait is over.
        if (!(options.smto_flags & SMTO_BLOCK)) serve_incoming_sends(*own);
        // Serving may have taken long enough for the answer to arrive, so it is checked again
        // before the timeout or a sleep.
        if (sent->done) break;
        if (!find_queue(thread)) break; // the target thread ended without answering
        int wait = -1;
        if (options.timeout != INFINITE) {
            uint64_t elapsed = now_ms() - start;
            // With a timeout of 200, a round at 150 sleeps for at most 50 more, and a round at 200
            // gives up. The timeout does not interrupt a procedure being served above.
            if (elapsed >= options.timeout) {
                SetLastError(ERROR_TIMEOUT);
                return SendStatus::TimedOut;
            }
            wait = int(options.timeout - elapsed);
        }
        // Returning from this wait does not mean that the answer is there; other events wake the
        // reactor too, so the loop tests everything again.
        own->reactor.wait_once(wait);
    }
    // An ending thread leaves the registry first and then answers its waiting sends with 0.
    // Depending on which of the two this thread sees, the outcome is Gone or an answer of 0.
    if (!sent->done) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return SendStatus::Gone;
    }
    *out = sent->result;
    return SendStatus::Answered;
}

// Drops the status, so a failed send and a procedure that returned 0 look the same to the caller.
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    send_message_with(hwnd, message, wparam, lparam, {}, &result);
    return result;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // The error value is -1 and not FALSE, so a loop that tests only for nonzero does not stop
        // on it.
        return -1;
    }
    if (!valid_filter(hWnd)) return -1;
    ThreadQueue& queue = current_queue();
    while (!retrieve(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) {
        // Checked after each look that finds nothing; without it the thread would sleep on for a
        // window that can no longer receive messages.
        if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !peek_window(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE); // the filter window went away
            return -1;
        }
        wait_for_event(queue, -1);
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

KVT_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                 UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!valid_filter(hWnd)) return FALSE;
    ThreadQueue& queue = current_queue();
    // Only the PM_REMOVE bit is kept; the other bits of wRemoveMsg have no effect here.
    UINT flags = wRemoveMsg & PM_REMOVE;
    if (retrieve(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, flags)) return TRUE;
    // Let ready descriptors post what they have, then look once more.
    queue.reactor.wait_once(0);
    // Never a wait here: a caller that peeks between pieces of work runs at the work's pace,
    // and one with nothing else to do waits in GetMessage, WaitMessage or
    // MsgWaitForMultipleObjects.
    return retrieve(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, flags);
}

KVT_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == nullptr) return PostThreadMessageA(current_thread_id(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        // Failures for single windows are ignored, and the broadcast itself reports success.
        for (HWND top : top_level_windows()) PostMessageA(top, Msg, wParam, lParam);
        for (auto& remote : remote_top_levels()) post_remote(remote, Msg, wParam, lParam);
        return TRUE;
    }
    DWORD thread = 0;
    // Fetches the owning thread together with the window; null is passed for the procedure, which
    // posting does not need.
    WindowPtr window = peek_window_entry(hWnd, nullptr, &thread);
    if (!window) {
        if (auto remote = find_remote_window(hWnd))
            return post_remote(*remote, Msg, wParam, lParam) ? TRUE : FALSE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window's own thread posting to it, the common case, needs no look in the registry.
    if (thread == current_thread_id()) {
        post_to_queue(current_queue(), make_msg(hWnd, Msg, wParam, lParam));
        return TRUE;
    }
    auto queue = find_queue(thread);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // make_msg stamps the time and the cursor position now, at posting, and not when the message
    // is taken out.
    post_to_queue(*queue, make_msg(hWnd, Msg, wParam, lParam));
    return TRUE;
}

KVT_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The calling thread gets its queue made if it has none yet. Another thread must already have
    // one, otherwise the post fails.
    auto queue = idThread == current_thread_id() ? current_queue_ptr() : find_queue(idThread);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    post_to_queue(*queue, make_msg(nullptr, Msg, wParam, lParam));
    return TRUE;
}

KVT_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // The windows are sent to one after another, each send finishing before the next begins,
        // and their results are dropped.
        for (HWND top : top_level_windows()) send_message(top, Msg, wParam, lParam);
        for (auto& remote : remote_top_levels()) {
            LRESULT ignored;
            send_remote(remote, Msg, wParam, lParam, {}, &ignored);
        }
        return 0;
    }
    return send_message(hWnd, Msg, wParam, lParam);
}

KVT_API LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                           UINT fuFlags, UINT uTimeout, PDWORD_PTR lpdwResult) {
    SendOptions options{fuFlags, uTimeout};
    // Cleared first, so the caller reads 0 after a failure and after a broadcast.
    if (lpdwResult) *lpdwResult = 0;
    if (hWnd == HWND_BROADCAST) {
        // Each window gets the whole timeout; the broadcast itself always succeeds.
        LRESULT ignored;
        for (HWND top : top_level_windows())
            send_message_with(top, Msg, wParam, lParam, options, &ignored);
        for (auto& remote : remote_top_levels())
            send_remote(remote, Msg, wParam, lParam, options, &ignored);
        return TRUE;
    }
    LRESULT result = 0;
    // Hung, TimedOut and Gone all return 0; for a local window send_message_with has set the error
    // that tells them apart.
    if (send_message_with(hWnd, Msg, wParam, lParam, options, &result) != SendStatus::Answered)
        return 0;
    if (lpdwResult) *lpdwResult = DWORD_PTR(result);
    return TRUE;
}

KVT_API UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
    // Zero is the failure value, so a null or empty name cannot be mistaken for a registered
    // message.
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The desktop's atom table gives every process the same number for the same name.
    return GlobalAddAtomA(lpString);
}

KVT_API BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : top_level_windows()) SendNotifyMessageA(top, Msg, wParam, lParam);
        for (auto& remote : remote_top_levels()) notify_remote(remote, Msg, wParam, lParam);
        return TRUE;
    }
    WindowPtr window = peek_window(hWnd);
    if (!window) {
        if (auto remote = find_remote_window(hWnd))
            return notify_remote(*remote, Msg, wParam, lParam) ? TRUE : FALSE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD thread;
    {
        std::lock_guard lock(window_lock());
        thread = window->thread;
    }
    if (thread == current_thread_id()) {
        // On the window's own thread the procedure has finished before this call returns; for
        // another thread's window the call returns once the message is queued.
        send_message(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    auto target = find_queue(thread);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = Msg;
    sent->wparam = wParam;
    sent->lparam = lParam;
    // `sender` is left empty as well, so completing the send wakes nobody. TRUE from the lines
    // below means queued, not handled.
    sent->wants_reply = false;
    queue_incoming_send(*target, std::move(sent));
    return TRUE;
}

KVT_API VOID WINAPI PostQuitMessage(int nExitCode) {
    ThreadQueue& queue = current_queue();
    {
        std::lock_guard lock(queue.mutex);
        // Calling this again before WM_QUIT is taken still yields a single WM_QUIT, with the
        // latest exit code.
        queue.quit_pending = true;
        queue.quit_code = nExitCode;
    }
    wake_unless_own(queue);
}

KVT_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    // With a zero lParam, WM_TIMER is an ordinary message and goes on to the window procedure
    // below.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        // Only a timer's own procedure is called: a posted WM_TIMER cannot name any address.
        if (!is_live_timer_proc(current_queue(), lpMsg->hwnd, lpMsg->wParam, proc)) return 0;
        proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, DWORD(now_ms()));
        return 0;
    }
    if (!lpMsg->hwnd) return 0;
    WNDPROC proc = nullptr;
    DWORD thread = 0;
    WindowPtr window = peek_window_entry(lpMsg->hwnd, &proc, &thread);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window procedure runs only on the thread that owns the window, so a message for another
    // thread's window is refused here.
    if (thread != current_thread_id()) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return 0;
    }
    if (!proc) return 0;
    LRESULT result = proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    if (lpMsg->message == WM_PAINT) {
        // A procedure that ignored WM_PAINT would get it for ever: validate what it left.
        if (WindowPtr w = peek_window(lpMsg->hwnd)) {
            std::lock_guard lock(window_lock());
            w->internal_paint = false;
            if (!w->update.empty()) {
                w->update = {};
                w->erase_pending = false;
            }
        }
    }
    return result;
}

// Sends from other threads are served inside look() but do not end the wait; it ends when a
// message could be retrieved, and that message stays in the queue.
KVT_API BOOL WINAPI WaitMessage(void) {
    ThreadQueue& queue = current_queue();
    MSG msg;
    while (!look(queue, &msg, nullptr, 0, 0, PM_NOREMOVE)) wait_for_event(queue, -1);
    return TRUE;
}

KVT_API DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask,
                                                 DWORD dwFlags) {
    if (nCount > MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The references keep the objects alive through the wait even if their handles are closed
    // meanwhile.
    std::vector<std::shared_ptr<kvt::KernelObject>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = kvt::object_from_handle(pHandles[i]);
        if (!object || !object->waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    bool wait_all = dwFlags & MWMO_WAITALL;
    ThreadQueue& queue = current_queue();
    DWORD self = current_thread_id();
    uint64_t start = now_ms();
    // Registered before the first check, so an object signaled between a check and the sleep still
    // leaves a wake in the reactor. From here on the loop is left by `break`, so that the listener
    // is removed below.
    int listener = kvt::add_sync_listener(&wake_queue, &queue);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // Ready descriptors may post, and a pending wake is taken here, before the looks: a
        // change after them leaves its wake for the wait below to see.
        queue.reactor.wait_once(0);
        bool objects_ready = false;
        {
            // Checking and acquiring happen under one lock. With wait_all that makes it all or
            // nothing: no object is acquired unless all of them are signaled at that moment.
            std::lock_guard lock(kvt::sync_mutex());
            if (wait_all) {
                objects_ready =
                    nCount > 0 && std::all_of(objects.begin(), objects.end(),
                                              [&](auto& o) { return o->is_signaled(self); });
                if (objects_ready)
                    for (auto& o : objects) o->acquire(self);
                if (objects_ready) result = WAIT_OBJECT_0;
            } else {
                // The lowest signaled index wins and the others are left alone: with objects 1 and
                // 2 signaled, only 1 is acquired and the result is WAIT_OBJECT_0 + 1.
                for (DWORD i = 0; i < nCount; ++i) {
                    if (objects[i]->is_signaled(self)) {
                        objects[i]->acquire(self);
                        result = WAIT_OBJECT_0 + i;
                        objects_ready = true;
                        break;
                    }
                }
            }
        }
        if (objects_ready) break;
        // Objects are checked before the queue, so a signaled object wins over waiting messages.
        // The index just past the last handle reports the queue: with 2 handles, WAIT_OBJECT_0 +
        // 2.
        if (queue_status(queue) & dwWakeMask) {
            result = WAIT_OBJECT_0 + nCount;
            break;
        }
        int remaining = -1;
        if (dwMilliseconds != INFINITE) {
            uint64_t elapsed = now_ms() - start;
            // A timeout of 0 passes this test on the first round, after the objects and the queue
            // have each been checked once.
            if (elapsed >= dwMilliseconds) {
                result = WAIT_TIMEOUT;
                break;
            }
            remaining = int(dwMilliseconds - elapsed);
            if (kvt::clock::fake_clock_active()) remaining = -1; // the clock wakes us
        }
        wait_for_event(queue, remaining);
    }
    // The listener holds a plain pointer to this thread's queue, so it must not stay registered
    // beyond the wait.
    kvt::remove_sync_listener(listener);
    return result;
}

KVT_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                               DWORD dwMilliseconds, DWORD dwWakeMask) {
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask,
                                       fWaitAll ? MWMO_WAITALL : 0);
}

KVT_API DWORD WINAPI GetQueueStatus(UINT flags) {
    DWORD status = queue_status(current_queue()) & flags;
    return MAKELONG(status, status);
}

KVT_API BOOL WINAPI ReplyMessage(LRESULT lResult) {
    ThreadQueue& queue = current_queue();
    if (queue.serving.empty()) return FALSE;
    // The last entry is the innermost send, the one whose procedure is running now. The pointer is
    // valid because serve_incoming_sends holds a reference until the procedure returns.
    SentMessage* sent = queue.serving.back();
    if (sent->done) return FALSE;
    // The sender may go on from here while the procedure is still running; the value the procedure
    // returns later is ignored.
    complete_send(*sent, lResult);
    return TRUE;
}

KVT_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    WindowPtr window = peek_window(hWnd);
    if (!window) {
        // For a window of another process, both the process and the thread come from its remote
        // record.
        if (auto remote = find_remote_window(hWnd)) {
            if (lpdwProcessId) *lpdwProcessId = DWORD(remote->pid);
            return remote->thread;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
    std::lock_guard lock(window_lock());
    return window->thread;
}

} // extern "C"
