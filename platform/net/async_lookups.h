// WSAAsyncGet*: look-ups on helper threads whose records are laid into the caller's buffer and
// announced with a message; cancelled requests neither write nor post.
#pragma once

namespace kvt::net {

// Drops every request still running (the last WSACleanup).
void cancel_all_lookups();

} // namespace kvt::net
