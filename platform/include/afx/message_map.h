// Message maps: a class's constexpr table of message and command ids with the members that
// handle them, and the command-update object that update handlers use to enable, check or
// name a menu item, toolbar button or status-bar pane.
//
// A class lists its entries in `static std::span<const afx::MapEntry<Self>> message_map()`
// and derives from `afx::Mapped<Self, Base>`; lookups search the class's table, then the base's.
#pragma once

#include "win/user.h"

#include <span>
#include <string_view>

namespace afx {

// What an update handler says about one command's user interface.
class CmdUI {
  public:
    explicit CmdUI(UINT id) : id_(id) {}
    virtual ~CmdUI() = default;
    UINT id() const { return id_; }

    void enable(bool on = true) {
        enabled_ = on;
        handled_ = true;
        do_enable(on);
    }
    // 0 unchecked, 1 checked, 2 indeterminate.
    void set_check(int check = 1) {
        handled_ = true;
        do_check(check);
    }
    void set_text(std::string_view text) {
        handled_ = true;
        do_set_text(text);
    }
    bool handled() const { return handled_; }
    bool enabled() const { return enabled_; }
    // Set by the routing once a handler ran, so that the caller knows whether to fall back.
    void mark_handled() { handled_ = true; }

  protected:
    virtual void do_enable(bool) {}
    virtual void do_check(int) {}
    virtual void do_set_text(std::string_view) {}

  private:
    UINT id_;
    bool enabled_ = true;
    bool handled_ = false;
};

// What a command route is asked to do with an id.
enum class Route {
    execute, // run the command handler
    update,  // run the update handler with the CmdUI
    probe,   // only say whether a command handler exists
};

template <class T> struct MapEntry {
    enum class Kind { message, command, command_range, update, update_range };
    Kind kind;
    UINT first; // the message, or the first command id
    UINT last;
    LRESULT (T::*on_message)(WPARAM, LPARAM) = nullptr;
    void (T::*on_command)() = nullptr;
    void (T::*on_range)(UINT) = nullptr;
    void (T::*on_update)(CmdUI&) = nullptr;
};

template <class T> constexpr MapEntry<T> on_message(UINT message, LRESULT (T::*f)(WPARAM, LPARAM)) {
    return {MapEntry<T>::Kind::message, message, message, f, nullptr, nullptr, nullptr};
}
template <class T> constexpr MapEntry<T> on_command(UINT id, void (T::*f)()) {
    return {MapEntry<T>::Kind::command, id, id, nullptr, f, nullptr, nullptr};
}
template <class T>
constexpr MapEntry<T> on_command_range(UINT first, UINT last, void (T::*f)(UINT)) {
    return {MapEntry<T>::Kind::command_range, first, last, nullptr, nullptr, f, nullptr};
}
template <class T> constexpr MapEntry<T> on_update(UINT id, void (T::*f)(CmdUI&)) {
    return {MapEntry<T>::Kind::update, id, id, nullptr, nullptr, nullptr, f};
}
template <class T>
constexpr MapEntry<T> on_update_range(UINT first, UINT last, void (T::*f)(CmdUI&)) {
    return {MapEntry<T>::Kind::update_range, first, last, nullptr, nullptr, nullptr, f};
}

// Anything that commands are routed to.
class CmdTarget {
  public:
    virtual ~CmdTarget() = default;
    CmdTarget() = default;
    CmdTarget(const CmdTarget&) = delete;
    CmdTarget& operator=(const CmdTarget&) = delete;

    // Routes a command along this target's chain (a frame asks its active view first); true
    // when a handler was found.
    virtual bool route_command(UINT id, Route route, CmdUI* ui) {
        return own_command(id, route, ui);
    }
    // This target's own maps only.
    virtual bool own_command(UINT, Route, CmdUI*) { return false; }
    // A window message from the maps; true with the result when one handled it.
    virtual bool own_message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
};

template <class T>
bool search_commands(T& self, std::span<const MapEntry<T>> map, UINT id, Route route, CmdUI* ui) {
    using Kind = typename MapEntry<T>::Kind;
    for (const MapEntry<T>& e : map) {
        if (id < e.first || id > e.last) continue;
        bool command = e.kind == Kind::command || e.kind == Kind::command_range;
        bool update = e.kind == Kind::update || e.kind == Kind::update_range;
        if (route == Route::probe && command) return true;
        if (route == Route::execute && command) {
            if (e.on_command)
                (self.*e.on_command)();
            else
                (self.*e.on_range)(id);
            return true;
        }
        if (route == Route::update && update && ui) {
            (self.*e.on_update)(*ui);
            ui->mark_handled();
            return true;
        }
    }
    return false;
}

template <class T>
bool search_messages(T& self, std::span<const MapEntry<T>> map, UINT message, WPARAM wparam,
                     LPARAM lparam, LRESULT& result) {
    for (const MapEntry<T>& e : map)
        if (e.kind == MapEntry<T>::Kind::message && e.first == message) {
            result = (self.*e.on_message)(wparam, lparam);
            return true;
        }
    return false;
}

// Puts Derived's table in front of Base's.
template <class Derived, class Base> class Mapped : public Base {
  public:
    using Base::Base;

    bool own_command(UINT id, Route route, CmdUI* ui) override {
        auto& self = static_cast<Derived&>(*this);
        if (search_commands<Derived>(self, Derived::message_map(), id, route, ui)) return true;
        return Base::own_command(id, route, ui);
    }
    bool own_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
        auto& self = static_cast<Derived&>(*this);
        if (search_messages<Derived>(self, Derived::message_map(), message, wparam, lparam, result))
            return true;
        return Base::own_message(message, wparam, lparam, result);
    }
};

} // namespace afx
