// The places where the DDE server, printing and capture join the program. A hook left unset
// does what the program would do without its component: nothing, or the answer "none".
#pragma once

#include <functional>
#include <string>

namespace trmvue32 {

struct LaterHooks {
    // DDE server.
    std::function<void()> dde_server_init;
    std::function<void()> dde_register_topics;
    std::function<void()> dde_server_exit;
    std::function<void(const std::string& item, const std::string& value)> dde_post_item;
    std::function<void(const std::string& old_name, const std::string& new_name)> dde_rename_topic;
    std::function<bool(const std::string& name)> dde_topic_in_use;
    std::function<std::string()> dde_profile_topic;
    // Printing and capture.
    std::function<void()> show_print_dialog;
    std::function<void()> show_print_options;
    std::function<void()> printer_setup;
    std::function<void()> printer_setup_default;
    std::function<void()> printer_setup_free;
    std::function<bool()> has_default_printer;
    std::function<void()> show_capture_dialog;
    std::function<void()> capture_stop;
    std::function<bool()> capturing;
    std::function<void()> continuous_print_stop;
    std::function<bool()> printing_continuously;
};

LaterHooks& later_hooks();

// Calls a hook when it is set.
template <typename F, typename... A> void call_hook(const F& hook, A&&... arguments) {
    if (hook) hook(std::forward<A>(arguments)...);
}

} // namespace trmvue32
