// What the MDI code keeps beside each client window (its children, its window menu entries,
// its frame's caption and buttons, its scroll bars): one table per kind, keyed by the client's
// handle, each behind its own lock. Handles carry a generation, so a stale entry never matches
// a new window. No call runs window code under the lock: that code may come back to the table.
#pragma once

#include "win/user.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace kvt::user::mdi {

template <typename State> class SideTable {
  public:
    bool contains(HWND client) const {
        std::lock_guard lock(lock_);
        return entries_.contains(client);
    }

    // A copy of the client's state; the default state while it has none.
    State value(HWND client) const {
        std::lock_guard lock(lock_);
        auto it = entries_.find(client);
        return it == entries_.end() ? State{} : it->second;
    }

    void set(HWND client, State state) {
        std::lock_guard lock(lock_);
        entries_[client] = std::move(state);
    }

    // Runs use(State&) under the lock when the client has an entry; false when it has none.
    template <typename Use> bool visit(HWND client, Use&& use) {
        std::lock_guard lock(lock_);
        auto it = entries_.find(client);
        if (it == entries_.end()) return false;
        std::forward<Use>(use)(it->second);
        return true;
    }

    // Runs change(State&) under the lock on the client's entry, made on first use.
    template <typename Change> void update(HWND client, Change&& change) {
        std::lock_guard lock(lock_);
        std::forward<Change>(change)(entries_[client]);
    }

    // Removes the client's entry and hands it back.
    std::optional<State> take(HWND client) {
        std::lock_guard lock(lock_);
        auto it = entries_.find(client);
        if (it == entries_.end()) return std::nullopt;
        State state = std::move(it->second);
        entries_.erase(it);
        return state;
    }

    void erase(HWND client) {
        std::lock_guard lock(lock_);
        entries_.erase(client);
    }

  private:
    mutable std::mutex lock_;
    std::map<HWND, State> entries_;
};

} // namespace kvt::user::mdi
