// Reading a short queue status. The classic listing is "Rank Owner Job Files Total Size";
// a listing whose heading names a "Pr/Class" column carries that column after the owner,
// an owner of the form user@host+number, and the time after the size.
#include "queue_reply.h"

#include <cstring>
#include <strings.h>

namespace kvt::lpr {
namespace {

// Turns the text of a queue listing into job records and packs them into a spooler buffer.
// read_queue_reply finds the heading, learns from it which column layout applies, and passes each
// whole line after it to GetJobInfo. CalculateQueueSize then gives the bytes needed, and
// EnumPrintJobs fills a buffer of at least that size from the same jobs, host and queue. Those two
// must agree on each string written, so a change to one needs the same change in the other.
constexpr size_t line_limit = 255;

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the leading digits and stops at the first other character, so "12abc" gives 12 and text
// without a leading digit gives 0.
DWORD decimal(std::string_view text) {
    DWORD value = 0;
    for (char c : text) {
        if (!is_digit(c)) break;
        value = value * 10 + DWORD(c - '0');
    }
    return value;
}

// Splits at blanks; empty fields are never produced.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        // Trailing blanks leave end equal to at, and this test keeps them from adding an empty
        // field.
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// Reads ranks such as "1st", "2nd" and "active". "1st" gives 1, "10th" gives 10 from its second
// digit, and "active" gives position 0 with the active status. A rank that fits none of these
// leaves the values the caller put in.
void rank_to_position(std::string_view rank, RemoteJob& job) {
    char first = rank.empty() ? 0 : rank[0];
    char second = rank.size() > 1 ? rank[1] : 0;
    if (first == '1') {
        job.status = 0;
        if (is_digit(second))
            job.position = DWORD(10 + (second - '0'));
        else if (second == 'S' || second == 's')
            job.position = 1;
    } else if (first >= '2' && first <= '9') {
        job.position = DWORD(first - '0');
        job.status = 0;
    } else if (first == 'A' || first == 'a') {
        job.position = 0;
        job.status = active_job_status;
    }
}

size_t packed_length(std::string_view text) {
    return text.size() + 1;
}

const char* status_text(const RemoteJob& job) {
    return job.status == active_job_status ? "Printing" : "Queued";
}

// An empty owner becomes "guest" for both the size and the fill, so the two stay in step.
std::string_view owner_of(const RemoteJob& job) {
    return job.owner.empty() ? std::string_view("guest") : std::string_view(job.owner);
}

} // namespace

// Returns false for a line with too few fields, before any field of the job has been changed.
bool GetJobInfo(std::string_view line, bool class_column, RemoteJob& job) {
    line = line.substr(0, std::min(line.find('\n'), line_limit));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Every field the classic reading takes ends at a blank: the size is followed by more.
    size_t last_blank = line.rfind(' ');
    if (last_blank == std::string_view::npos) return false;
    auto fields = fields_of(line);
    size_t at = 0;
    if (fields.size() < 2) return false;
    std::string_view rank = fields[at++];
    std::string owner;
    // The owner may be missing. A field that starts with a digit is taken as the job number, so
    // "1st 12 report.txt 3456 bytes" has no owner and job 12.
    if (!is_digit(fields[at][0])) owner = std::string(fields[at++]);
    if (class_column) {
        // rank owner class job files... size time
        if (fields.size() < at + 5) return false;
        // In "1 bob@pc+12 A 12 report.txt 3456 10:15" this steps over the class "A"; the owner is
        // cut to "bob" and the job is 12.
        ++at;
        size_t at_sign = owner.find('@');
        if (at_sign != std::string::npos) owner.resize(at_sign);
        job.id = decimal(fields[at]);
        job.document = std::string(fields[at + 1]);
        // The size is counted from the end, since several file names may stand before it: in "...
        // 3456 10:15" it is the last field but one.
        job.size = decimal(fields[fields.size() - 2]);
    } else {
        // rank [owner] job file size more...
        if (fields.size() < at + 4) return false;
        job.id = decimal(fields[at]);
        job.document = std::string(fields[at + 1]);
        job.size = decimal(fields[at + 2]);
    }
    job.owner = std::move(owner);
    // Such listings number their ranks plainly (1, 2, ... 10) and call the printing job
    // "active"; a plain number is the position itself.
    if (class_column && !rank.empty() &&
        rank.find_first_not_of("0123456789") == std::string_view::npos) {
        // Taken whole rather than by its first digits, so a plain "21" means position 21.
        job.position = decimal(rank);
        job.status = 0;
    } else {
        rank_to_position(rank, job);
    }
    return true;
}

std::vector<RemoteJob> read_queue_reply(std::string_view reply, std::string_view host,
                                        size_t max_jobs) {
    std::vector<RemoteJob> jobs;
    // An empty queue, a reply without a heading and a message that opens with the host's name and
    // a colon all give an empty list.
    if (starts_with_nocase(reply, "no entries")) return jobs;
    if (reply.find("Rank") == std::string_view::npos &&
        reply.find("rank") == std::string_view::npos)
        return jobs;
    if (!host.empty() && starts_with_nocase(reply, host) && reply.size() > host.size() &&
        reply[host.size()] == ':')
        return jobs;
    // The first line that begins with "Rank", leading blanks aside.
    size_t at = 0;
    bool class_column = false;
    bool found = false;
    while (at < reply.size()) {
        size_t end = reply.find('\n', at);
        std::string_view line =
            reply.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? reply.size() : end + 1;
        size_t text = line.find_first_not_of(' ');
        if (text != std::string_view::npos && starts_with_nocase(line.substr(text), "rank")) {
            // The heading fixes the layout for all lines after it.
            class_column = line.find("Pr/Class") != std::string_view::npos;
            found = true;
            break;
        }
    }
    if (!found) return jobs;
    // Holds the last job read, so that a line whose rank cannot be understood takes over the
    // position and status of the one before.
    RemoteJob previous;
    while (at < reply.size() && jobs.size() < max_jobs) {
        size_t end = reply.find('\n', at);
        // A last line without its newline may have been cut short, and half a number would be read
        // as a whole one.
        if (end == std::string_view::npos) break; // only whole lines
        std::string_view line = reply.substr(at, end - at);
        at = end + 1;
        RemoteJob job;
        job.position = previous.position;
        job.status = previous.status;
        // A line that cannot be read is skipped; it neither counts toward max_jobs nor changes
        // previous.
        if (!GetJobInfo(line, class_column, job)) continue;
        previous = job;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

DWORD CalculateQueueSize(const std::vector<RemoteJob>& jobs, std::string_view host,
                         std::string_view queue) {
    size_t total = 0;
    // The 10 stands for the NULs of the ten strings EnumPrintJobs stores per job, five of them
    // empty. Queue "lp", host "srv", owner "guest", status "Queued" and document "a.txt" take 21
    // characters, so 31 bytes on top of the record.
    for (auto& job : jobs)
        total += sizeof(JOB_INFO_2A) + 10 + queue.size() + host.size() + owner_of(job).size() +
                 strlen(status_text(job)) + job.document.size();
    return DWORD(total);
}

// Records grow up from the start of the buffer while their strings grow down from its end. Nothing
// here checks for room, so size must be at least what CalculateQueueSize returned for the same
// arguments.
void EnumPrintJobs(const std::vector<RemoteJob>& jobs, std::string_view host,
                   std::string_view queue, LPBYTE buffer, DWORD size) {
    auto* records = reinterpret_cast<JOB_INFO_2A*>(buffer);
    LPBYTE cursor = buffer + size;
    // PPSetString: each text with its NUL, just below the one before.
    auto put = [&](std::string_view text) {
        cursor -= packed_length(text);
        memcpy(cursor, text.data(), text.size());
        cursor[text.size()] = 0;
        return reinterpret_cast<LPSTR>(cursor);
    };
    for (size_t i = 0; i < jobs.size(); ++i) {
        const RemoteJob& job = jobs[i];
        // Starts zeroed, so members not set below reach the caller as null or 0.
        JOB_INFO_2A record{};
        record.JobId = job.id;
        record.pPrinterName = put(queue);
        record.pMachineName = put(host);
        record.pUserName = put(owner_of(job));
        record.pDocument = put(job.document);
        record.pNotifyName = put("");
        record.pDatatype = put("");
        record.pPrintProcessor = put("");
        record.pParameters = put("");
        record.pDriverName = put("");
        record.pStatus = put(status_text(job));
        record.Status = job.status;
        record.Position = job.position;
        record.Size = job.size;
        memcpy(&records[i], &record, sizeof(record));
    }
}

} // namespace kvt::lpr
