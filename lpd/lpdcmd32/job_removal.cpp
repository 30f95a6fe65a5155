// Removing jobs (command 5): the agent may remove its own jobs, by number or all at once.
#include "commands.h"

#include "lpdcom32.h"

#include <cctype>
#include <cstdlib>

namespace lpdcmd32 {
namespace {

constexpr size_t agent_limit = 30;
constexpr size_t item_limit = 256;

// The length check lets one index serve both strings; the cast to unsigned char keeps tolower
// defined for bytes above 127.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// The result tells whether the reply was sent, not whether jobs were removed; the removal's
// outcome shows only in the reply's wording.
bool remove_all_of(Connection& connection, const QueueTarget& queue, const std::string& user) {
    bool removed = RemovePrintJobByName(queue.worker, user.c_str()) != 0;
    return connection.send_text((removed ? "Job(s) dequeued: " : "Permission denied. ") + user);
}

} // namespace

void remove_jobs(Connection& connection, const QueueTarget& queue) {
    Token agent = connection.read_token(agent_limit);
    if (agent.end == TokenEnd::too_long || agent.end == TokenEnd::zero || agent.text.empty())
        return;
    // An agent name that ends the line has no items after it, which asks for all of that agent's
    // jobs.
    if (agent.end == TokenEnd::line_end) {
        remove_all_of(connection, queue, agent.text);
        return;
    }
    for (;;) {
        Token item = connection.read_token(item_limit);
        if (item.end == TokenEnd::too_long || item.end == TokenEnd::zero) return;
        if (!item.text.empty()) {
            // The first character alone decides that an item is a job number, and atoi stops at
            // the first non-digit: "12ab" means job 12.
            if (std::isdigit((unsigned char)item.text[0])) {
                int job = std::atoi(item.text.c_str());
                bool removed = RemovePrintJobByNumber(queue.worker, agent.text.c_str(), job) != 0;
                std::string reply = (removed ? "Job dequeued. " : "Permission denied. ") +
                                    agent.text + " - " + std::to_string(job);
                // A failed reply ends the command before the next number is read, so later jobs
                // stay queued.
                if (!connection.send_text(reply)) return;
            } else {
                if (same_name(item.text, agent.text))
                    remove_all_of(connection, queue, item.text);
                else
                    connection.send_text("Permission denied. " + item.text);
                // A name ends the command whatever follows it: for "ann 12 ann 13", job 12 is
                // tried, then all of ann's jobs, and 13 is never read.
                return;
            }
        }
        // Tested after the item is handled, so the last item on the line still counts.
        if (item.end != TokenEnd::blank) return;
    }
}

} // namespace lpdcmd32
