// Windows of other processes of the desktop: publishing this process's windows in the
// desktop's registry, routing a handle to its owner, sending, posting and notifying across
// processes, and the window operations (show, position, rectangles, text) that a handle of
// another process's window is forwarded with, to run in the owner's thread.
#pragma once

#include "desktop/window_registry.h"
#include "win/user.h"

#include <optional>
#include <vector>

namespace kvt::user {

struct Window;

// The registry's view of this process's windows, kept up to date by the window core.
void publish_window(const Window& window);
void note_window_text_changed(HWND hwnd);
void withdraw_window(HWND hwnd);

// A live window of another process of the desktop; nullopt for this process's windows and
// for handles that name nothing.
std::optional<kvt::RegisteredWindow> find_remote_window(HWND hwnd);
bool is_remote_window(HWND hwnd);

enum class SendStatus { Answered, TimedOut, Gone, Hung, Failed };

struct SendOptions {
    UINT smto_flags = 0;      // SMTO_BLOCK, SMTO_ABORTIFHUNG
    DWORD timeout = INFINITE; // milliseconds
};

// Sends to another process's window and waits for the answer, serving what is sent to the
// calling thread meanwhile (unless SMTO_BLOCK). Parameters cross as remote_carriage.h says:
// strings and text buffers are carried, plain values pass, and a message whose address
// cannot be carried fails (ERROR_INVALID_PARAMETER) without reaching the window.
SendStatus send_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam,
                       LPARAM lparam, const SendOptions& options, LRESULT* result);
// No waiting: false with the last error set when the message cannot be handed over
// (ERROR_MESSAGE_SYNC_ONLY for a message that carries an address; a notify still carries a
// string).
bool notify_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam, LPARAM lparam);
bool post_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam, LPARAM lparam);

// Every top-level window of the other processes of the desktop, the newest first.
std::vector<kvt::RegisteredWindow> remote_top_levels();

// SendMessage with SendMessageTimeout's options, to a window of this process or another.
SendStatus send_message_with(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                             const SendOptions& options, LRESULT* result);

// Maps a send's outcome to Win32's last error (nothing for Answered).
void set_send_error(SendStatus status);

// Window operations on another process's window, run in its owner's thread.
BOOL remote_show_window(HWND hwnd, int show);
bool remote_set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL remote_window_rect(HWND hwnd, LPRECT rect, bool client);
BOOL remote_is_window_visible(HWND hwnd);
int remote_get_window_text(HWND hwnd, LPSTR text, int max_count);
int remote_get_window_text_length(HWND hwnd);
BOOL remote_set_window_text(HWND hwnd, LPCSTR text);

} // namespace kvt::user
