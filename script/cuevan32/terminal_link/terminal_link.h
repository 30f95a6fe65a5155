// The script processor's one DDE conversation with the terminal: execute commands with their
// result codes, item requests, keyboard pokes, the advise links of the session status and of
// the text the terminal shows or receives, and the waits and reads over that advised stream
// (WAITFOR, GETC, GETS and READ SESSION).
//
// The program's ScriptHost forwards its terminal methods here one for one:
//   execute_terminal -> execute        request_item -> request      session_open -> session_open
//   wait_for_text    -> wait_for_text  get_session_char -> get_char  get_session_line -> get_line
//   read_session     -> read_bytes     poke_session -> poke          set_passthru -> set_passthru
//   set_session_out  -> set_display_item                             set_session_in ->
//   set_poke_item
// The waits take the ScriptHost itself for the message pump, the clock and the status line,
// and the run's RunControl for Cancel and Pause.
#pragma once

#include "script_host.h"
#include "stream_matcher.h"

#include "win/dde.h"
#include "win/user.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace cuevan {

class TerminalLink {
  public:
    static constexpr std::size_t receive_capacity = 512; // the text WAITFOR searches
    static constexpr std::size_t staging_capacity = 256; // what one advise may leave pending
    static constexpr std::size_t max_wait_text = 256;    // longer WAITFOR texts give -3
    static constexpr std::size_t max_reply = 512;        // bytes kept of a request's reply
    static constexpr DWORD transaction_timeout_ms = 1000;
    static constexpr const char* default_service = "trmvue32";

    // owner: the window the link's message boxes belong to (may be null). One link is active in
    // a process at a time: DDEML's callback answers for the link that joined DDEML last.
    explicit TerminalLink(HWND owner = nullptr);
    // Stops the advise links when the session is open, disconnects and leaves DDEML.
    ~TerminalLink();
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;

    // Joins DDEML as a client; false when DDEML refused (the error was reported).
    bool initialize();
    // Connects to the service and topic (the topic of the command line: the session's name or
    // the profile's path); on failure shows "Connection failed" and gives false. After a good
    // connect the advise links of the display item and of "SessionStatus" are started.
    // With the terminal's window, only the server in that window's process is taken: every
    // terminal serves the same service and topics, and a script run against another terminal's
    // session would type into it. None of them being that terminal is a failure too.
    bool connect(std::string_view topic, std::string_view service = default_service,
                 HWND terminal = nullptr);
    // Clean-up: the advise links are stopped while the session is open, then the conversation
    // is closed. Safe to call when not connected.
    void disconnect();
    bool connected() const { return conversation_ != nullptr; }
    void set_owner(HWND owner) { owner_ = owner; }
    // Called once when the terminal ends the conversation or dies under it. From then on the
    // link's transactions fail silently: a box per failed command would stack up unseen while
    // the run goes on against nobody.
    void set_gone_handler(std::function<void()> handler) { gone_handler_ = std::move(handler); }
    bool terminal_gone() const { return terminal_gone_; }

    // One execute command; the result code is the terminal's ExecRetCode read right after it,
    // kept whole. accepted is false when the terminal refused or the transaction failed.
    TerminalReply execute(std::string_view command);
    // An item's value (at most max_reply bytes); empty when the request failed.
    std::string request(std::string_view item);
    // Keyboard text to the current poke item ("PCkeys" or "hostkeys"); false when it failed.
    bool poke(std::string_view text);
    // Hot advise links; starting one already established shows "Advisory already established".
    bool start_advise(std::string_view item);
    void stop_advise(std::string_view item);
    // Whether the terminal last advised "OPEN" on "SessionStatus".
    bool session_open() const { return session_open_; }

    // WAITFOR: 0 found, -2 time-out, -3 text over max_wait_text characters; a stop request
    // ends it at once (value -2). Turns capture on. The countdown stops while paused.
    int wait_for_text(std::string_view text, int seconds, ScriptHost& host, RunControl& control);
    // GETC SESSION: waits for one character; 0 with it in taken, -1 when a stop came first.
    int get_char(char& taken, ScriptHost& host, RunControl& control);
    // GETS SESSION: takes up to min(count, 256) characters, CR and LF not stored. 0 when a CR
    // ended the line or count were stored, -1 when the data ran out first; line gets what was
    // collected in both cases and is left alone when a stop came first (value -1).
    int get_line(std::string& line, std::int32_t count, ScriptHost& host, RunControl& control);
    // READ SESSION: stores what has arrived, up to count (all of it when count <= 0) and the
    // span's size, from index 0; never waits for more. The number stored.
    std::int32_t read_bytes(std::span<std::uint8_t> into, std::int32_t count, ScriptHost& host,
                            RunControl& control);
    // PASSTHRU ON (capture off; pending data dropped with both buffers) and PASSTHRU OFF.
    void set_passthru(bool on);
    // SESSION OUT IS PC or HOST: the advised item becomes "displaydata" or "hostdata".
    void set_display_item(bool host);
    // SESSION IN IS PC or HOST: pokes go to "PCkeys" (typed keys) or "hostkeys" (raw).
    void set_poke_item(bool host);

    bool capture_on() const { return capture_on_; }
    std::string_view receive_buffer() const { return receive_; }
    std::string_view staging_buffer() const { return staging_; }
    const std::string& display_item() const { return display_item_; }
    const std::string& poke_item() const { return poke_item_; }

  private:
    static HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV conversation, HSZ topic,
                                      HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR);
    HDDEDATA on_advise_data(HSZ topic, HSZ item, HDDEDATA data);
    void on_disconnect();
    void note_terminal_gone();
    UINT report_dde_error(UINT error);
    UINT last_error();
    void show_box(const char* text, const char* caption, UINT icon);
    HSZ string_handle(std::string_view text);
    void stage(std::string_view bytes, bool& busy);
    void end_early_hold();
    void move_staged_data();
    void take_front(std::size_t count);
    void wait_a_little(ScriptHost& host, DWORD milliseconds);
    HCONV conversation_with(HWND terminal, bool& others_answered);

    HWND owner_ = nullptr;
    DWORD instance_ = 0;
    HCONV conversation_ = nullptr;
    HCONVLIST conversations_ = nullptr; // the servers asked when the terminal's window is known
    HSZ service_ = nullptr;
    HSZ topic_handle_ = nullptr;
    std::string topic_;
    std::string display_item_ = "displaydata";
    std::string poke_item_ = "PCkeys";
    bool exec_ok_ = false;
    std::int32_t exec_ret_code_ = 0;
    bool session_open_ = false;
    bool ever_connected_ = false;
    bool terminal_gone_ = false;
    std::function<void()> gone_handler_;
    bool capture_on_ = false;
    // From the connect until the script first uses the session, what the terminal shows is kept
    // as if captured: the terminal holds the host's first output until the display link starts,
    // which is before the script's first statement, and a logon script's first WAITFOR is for
    // exactly that output. Any other use of the session drops it, as capture off would have.
    bool early_hold_ = false;
    bool data_pending_ = false;
    std::string receive_;
    std::string staging_;
    // While a WAITFOR looks for its text, advised bytes go through the matcher instead of the
    // buffers, and the bytes after a match go to the buffers.
    StreamMatcher matcher_;
    bool waiting_ = false;
    bool matched_ = false;
};

} // namespace cuevan
