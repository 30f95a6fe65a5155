// The stream half of the terminal link: staging what the terminal advises, WAITFOR over it,
// and GETC, GETS and READ SESSION taking characters from it; PASSTHRU and the choice of the
// advised and poked items. The reads pump messages only when they have taken everything in
// hand: a pump costs far more than a character, and what arrives meanwhile queues in order.
#include "terminal_link.h"

#include <algorithm>
#include <cstdio>

namespace cuevan {

void TerminalLink::stage(std::string_view bytes, bool& busy) {
    busy = false;
    if (waiting_ && !matched_) {
        bool found = false;
        const std::size_t used = matcher_.feed_until_match(bytes, found);
        if (!found) return;
        matched_ = true;
        bytes.remove_prefix(used);
        // What follows the match is for the reads after the wait; it may exceed what staging
        // would take from one advise, and none of it may be lost.
        const std::size_t room = receive_capacity - std::min(receive_.size(), receive_capacity);
        receive_.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        staging_.append(bytes);
        data_pending_ = data_pending_ || !bytes.empty();
        return;
    }
    if (bytes.empty()) return;
    // A full staging buffer makes the terminal keep the data and offer it again; a block larger
    // than the whole buffer is taken when the buffer is empty, so that it is never refused for
    // good nor cut.
    if (staging_.size() >= staging_capacity ||
        (!staging_.empty() && staging_.size() + bytes.size() > staging_capacity)) {
        busy = true;
        return;
    }
    staging_.append(bytes);
    data_pending_ = true;
}

void TerminalLink::end_early_hold() {
    if (!early_hold_) return;
    early_hold_ = false;
    if (capture_on_) return;
    receive_.clear();
    staging_.clear();
    data_pending_ = false;
}

void TerminalLink::move_staged_data() {
    const std::size_t room = receive_capacity - std::min(receive_.size(), receive_capacity);
    if (staging_.size() <= room) {
        receive_ += staging_;
        staging_.clear();
    } else {
        receive_.append(staging_, 0, room);
        staging_.erase(0, room);
    }
    // A remainder stays pending: a full staging buffer takes no further advise that could
    // mark it again, and the reads would stop short of data that has arrived.
    data_pending_ = !staging_.empty();
}

void TerminalLink::take_front(std::size_t count) {
    receive_.erase(0, std::min(count, receive_.size()));
}

// Dispatches what is waiting, then sleeps until more arrives or the time is up, so that a wait
// neither spins nor answers late.
void TerminalLink::wait_a_little(ScriptHost& host, DWORD milliseconds) {
    host.pump_messages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

int TerminalLink::wait_for_text(std::string_view text, int seconds, ScriptHost& host,
                                RunControl& control) {
    capture_on_ = true;
    end_early_hold();
    if (text.size() > max_wait_text) return -3;
    // An empty text is found at once, before anything, and takes nothing.
    if (text.empty()) return 0;
    const std::string saved_status = control.status_text;

    // What was already taken in is searched first: the receive buffer, then what is staged.
    matcher_.reset(text);
    std::string buffered = receive_ + staging_;
    receive_.clear();
    staging_.clear();
    data_pending_ = false;
    matched_ = false;
    waiting_ = true;
    bool refused = false;
    stage(buffered, refused);

    // The budget is counted in elapsed ticks, so that the 32-bit tick count may wrap and a
    // pause may stop the countdown.
    const std::uint64_t budget = std::uint64_t(std::max(seconds, 0)) * 1000;
    std::uint64_t spent = 0;
    std::uint32_t last_tick = host.tick_count();
    std::int64_t shown = -1;
    bool last_look = false;
    int result = -2;
    for (;;) {
        if (control.stop_requested) {
            capture_on_ = false;
            result = -2;
            break;
        }
        if (matched_) {
            result = 0;
            break;
        }
        if (last_look) break;
        const std::uint32_t now = host.tick_count();
        if (!control.paused) spent += std::uint32_t(now - last_tick);
        last_tick = now;
        const std::uint64_t left_ms = spent >= budget ? 0 : budget - spent;
        const std::int64_t left_seconds = std::int64_t(left_ms / 1000);
        if (left_seconds != shown) {
            shown = left_seconds;
            char line[64];
            std::snprintf(line, sizeof line, "Waiting for %u more seconds", unsigned(left_seconds));
            host.show_status(line);
        }
        if (left_ms == 0 && !control.paused) last_look = true;
        wait_a_little(host, last_look ? 0 : DWORD(std::min<std::uint64_t>(left_ms, 50)));
    }
    waiting_ = false;
    if (!matched_) {
        // The end of the stream stays for the reads that follow, as much of it as the text is
        // long; anything after it is still staged.
        receive_ = matcher_.tail() + receive_;
    }
    matched_ = false;
    host.show_status(saved_status);
    return result;
}

int TerminalLink::get_char(char& taken, ScriptHost& host, RunControl& control) {
    end_early_hold();
    while (!control.stop_requested) {
        if (!receive_.empty()) {
            taken = receive_.front();
            take_front(1);
            return 0;
        }
        if (data_pending_) {
            move_staged_data();
            continue;
        }
        wait_a_little(host, 50);
    }
    return -1;
}

int TerminalLink::get_line(std::string& line, std::int32_t count, ScriptHost& host,
                           RunControl& control) {
    end_early_hold();
    const std::size_t limit = std::size_t(std::clamp<std::int32_t>(count, 0, 256));
    std::string collected;
    for (;;) {
        if (receive_.empty()) host.pump_messages();
        if (control.stop_requested) return -1;
        if (!receive_.empty()) {
            const char c = receive_.front();
            take_front(1);
            if (c != '\r' && c != '\n') collected += c;
            if (collected.size() >= limit || c == '\r') {
                line = std::move(collected);
                return 0;
            }
            continue;
        }
        if (!data_pending_) {
            line = std::move(collected);
            return -1;
        }
        move_staged_data();
    }
}

std::int32_t TerminalLink::read_bytes(std::span<std::uint8_t> into, std::int32_t count,
                                      ScriptHost& host, RunControl& control) {
    end_early_hold();
    const std::size_t limit = count <= 0 ? into.size() : std::min(into.size(), std::size_t(count));
    std::size_t stored = 0;
    while (stored < limit) {
        if (receive_.empty()) host.pump_messages();
        if (control.stop_requested) break;
        if (!receive_.empty()) {
            into[stored++] = std::uint8_t(receive_.front());
            take_front(1);
        } else if (data_pending_) {
            move_staged_data();
        } else {
            break;
        }
    }
    return std::int32_t(stored);
}

void TerminalLink::set_passthru(bool on) {
    capture_on_ = !on;
    end_early_hold();
    if (on && data_pending_) {
        receive_.clear();
        staging_.clear();
        data_pending_ = false;
    }
}

void TerminalLink::set_display_item(bool host) {
    end_early_hold();
    stop_advise(display_item_);
    display_item_ = host ? "hostdata" : "displaydata";
    start_advise(display_item_);
}

void TerminalLink::set_poke_item(bool host) {
    poke_item_ = host ? "hostkeys" : "PCkeys";
}

} // namespace cuevan
