// What the network provider's parts share.
#pragma once

#include "lpr_link.h"
#include "lpr_names.h"

#include <optional>
#include <string>
#include <vector>

namespace kvt::lpr {

// "\\host\queue" (host part at most 16, cut at the first colon) or "queue@host".
std::optional<RemoteName> SplitRemoteName(std::string_view name);
// A remote name whose host and queue can go on the wire and into a UNC name.
bool usable_remote(const RemoteName& remote);
std::string unc_text(const RemoteName& remote);

bool IsPortConnected(std::string_view local_name);

// The names of a list kept as blanks or commas between them.
std::vector<std::string> split_name_list(std::string_view list);
std::vector<std::string> known_hosts();
std::vector<std::string> known_queues(std::string_view host);
bool IsQueueKnown(const RemoteName& remote);
void AddHostnameToKnown(std::string_view host);
void AddQueueToKnown(std::string_view host, std::string_view queue);

// Asks the host whether it offers the queue; the user and password buffers may be filled by
// the authentication dialog on the way.
void QueryHostForQueue(const std::string& host, const std::string& remote_name,
                       const std::string& queue, std::string& user, std::string& password);
int QueryHostQueues(const std::string& host, const std::string& queue, const std::string& user,
                    const std::string& password);
// Reads a queue-name reply; 0 found, 1 not found, -1 the host's own message was shown.
// `early`: what came with the acknowledgement.
int FindQueueInReply(SOCKET s, const std::string& host, const std::string& queue,
                     std::string early);

} // namespace kvt::lpr
