// The names both LPR libraries put on the wire or read from their settings: remote names in
// UNC form, the checks that keep a queue, host or user name from changing what an LPD
// command line says, and the limits RFC 1179 sets on control-file fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt::lpr {

inline constexpr std::string_view not_attached = "NOPRINTERATTACHED";
inline constexpr size_t max_unc_host = 16;     // the host part of an accepted UNC name
inline constexpr size_t max_host_name = 127;   // a job's host field
inline constexpr size_t max_queue_name = 30;   // a job's queue field
inline constexpr size_t max_user_name = 31;    // RFC 1179: P and L
inline constexpr size_t max_control_host = 31; // RFC 1179: H
inline constexpr size_t max_job_name = 99;     // RFC 1179: J

struct RemoteName {
    std::string host;
    std::string queue;
};

// At least three characters, two backslashes first, and a host part of at most 16.
bool is_unc_name(std::string_view name);
// "\\host\queue", cut at its first colon; host and queue split at the next backslash (the
// queue empty when there is none). Fails for names of 260 characters or more.
std::optional<RemoteName> split_unc_name(std::string_view name);
// A connection key of the KVTNetwork section: upper case, a colon at the end.
std::string port_key(std::string_view local_name);
// An LPT port name: longer than three characters, "LPT" first in any case.
bool is_lpt_port(std::string_view name);

// A name that can stand in an LPD command line: non-empty, within the length, and without
// blanks or control characters, which would end the field or the line early.
bool is_wire_name(std::string_view name, size_t limit);
// A text for a control-file line: control characters become "_", then cut to the limit.
std::string control_text(std::string_view text, size_t limit);

} // namespace kvt::lpr
