// Short and long queue state (commands 3 and 4), read from the worker's snapshot of its list;
// the long form takes the documents' names from the jobs' control files.
#include "commands.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lpdcmd32 {
namespace {

// Only ever widens the line: text already at or past the column is left uncut, and whatever is
// appended next follows it with no gap.
void pad_to(std::string& line, size_t column) {
    if (line.size() < column) line.append(column - line.size(), ' ');
}

// Jobs in any other state, such as LPD_JOB_PRINTED, are left out of both forms of the listing and
// use up no rank.
bool listed(const PRINT_CONTROL_BLOCK& job) {
    return job.state == LPD_JOB_QUEUED || job.state == LPD_JOB_HELD ||
           job.state == LPD_JOB_PRINTING;
}

// The record's arrays have a fixed size, so the length is capped at the field's: an owner that
// fills all 64 bytes with no NUL does not run on into queue_name.
std::string bounded(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The N lines of a job's control file, in order.
std::vector<std::string> document_names(const std::string& directory,
                                        const PRINT_CONTROL_BLOCK& job) {
    std::array<char, MAX_PATH> path{};
    GetFileNameFromNumberKVT(directory.c_str(), job.client_job_number, job.server_job_number, 'a',
                             path.data(), "cf");
    std::vector<std::string> names;
    HGLOBAL reader = FileOpenKVT(path.data(), OF_READ);
    // Without a readable control file the list is empty; the job is still listed, with blank names
    // beside its file sizes.
    if (!reader) return names;
    std::array<char, 512> line{};
    while (FileGetsKVT(line.data(), int(line.size()), reader)) {
        // Line ends are stripped before the test, so "Nreport.txt\r\n" gives "report.txt" and a
        // blank line is passed over.
        std::string text = line.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty() && text[0] == 'N') names.push_back(text.substr(1));
    }
    // The end comes with a last line that lacks its line feed still in the buffer.
    if (line[0] == 'N') names.push_back(line.data() + 1);
    FileCloseKVT(reader);
    return names;
}

// The index picks the letter in the file's name, 0 for 'a' up to 25 for 'z', so callers keep it
// below LPD_MAX_DATA_FILES. A file that can't be found counts as 0 bytes.
DWORD data_file_size(const std::string& directory, const PRINT_CONTROL_BLOCK& job, int index) {
    std::array<char, MAX_PATH> path{};
    GetFileNameFromNumberKVT(directory.c_str(), job.client_job_number, job.server_job_number,
                             'a' + index, path.data(), "df");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.data(), GetFileExInfoStandard, &data)) return 0;
    return data.nFileSizeLow;
}

// Sends one job as a heading and a line for each data file. False means a send failed, and the
// caller then gives up the rest of the listing.
bool send_long_entry(Connection& connection, const std::string& directory,
                     const PRINT_CONTROL_BLOCK& job, int rank) {
    std::array<char, 16> rank_text{};
    PrintRank(rank_text.data(), rank);
    std::string line = "\n" + bounded(job.owner, sizeof job.owner) + ": " + rank_text.data();
    // The leading line feed counts towards the 43, so the bracket comes after 42 visible
    // characters.
    pad_to(line, 43);
    std::array<char, 200> piece{};
    std::snprintf(piece.data(), piece.size(), "[job %3d%s]\n", int(job.client_job_number),
                  server().local_host_name.c_str());
    line += piece.data();
    if (!connection.send_text(line)) return false;
    auto names = document_names(directory, job);
    // The count comes from a record filled in by another process; the clamp keeps a negative or
    // oversized one from driving the loop or running the file letters past 'z'.
    int files = std::clamp(int(job.data_file_count), 0, LPD_MAX_DATA_FILES);
    for (int i = 0; i < files; ++i) {
        // Names and files are paired by position, and a file beyond the last name gets a blank
        // one. At 31 characters after an indent of 8, the longest name ends at 39, which leaves
        // two spaces before the size at 41.
        std::string name = size_t(i) < names.size() ? names[size_t(i)].substr(0, 31) : "";
        line = std::string(8, ' ') + name;
        pad_to(line, 41);
        std::snprintf(piece.data(), piece.size(), "%d bytes\n",
                      int(data_file_size(directory, job, i)));
        line += piece.data();
        if (!connection.send_text(line)) return false;
    }
    return true;
}

void send_jobs(Connection& connection, const QueueTarget& queue, const QUEUE_STATUS_INFO& info,
               int state, bool long_form) {
    static constexpr const char* state_lines[] = {"%s is ready\n", "%s is ready and Printing\n",
                                                  "%s is Out of Paper\n", "%s is Paused\n"};
    std::array<char, 200> line{};
    // The state indexes the table, so it is clamped first: a value above LPD_QUEUE_PAUSED reads as
    // paused instead of reaching past the last entry.
    std::snprintf(line.data(), line.size(),
                  state_lines[std::clamp(state, LPD_QUEUE_READY, LPD_QUEUE_PAUSED)],
                  queue.name.c_str());
    if (!connection.send_text(line.data())) return;
    if (!long_form) {
        std::string header = "Rank   Owner      Job  Files";
        pad_to(header, 61);
        if (!connection.send_text(header + "Total Size\n")) return;
    }
    std::string spool(256, '\0');
    GetProfileStringKVT(queue.name.c_str(), "SpoolDirectory", "\\", spool.data(), int(spool.size()),
                        0, 0);
    // Cuts the buffer back to the text before its NUL, so that the string's length is that of the
    // path.
    spool.resize(std::strlen(spool.c_str()));
    // Only a job in print is "active" (clients read that rank as printing); the others are
    // ranked behind it in the worker's order, as the panel lists them.
    int next_rank = 1;
    for (int at = 0; at < info.job_count; ++at) {
        const PRINT_CONTROL_BLOCK& job = info.jobs[at];
        if (!listed(job)) continue;
        // Jobs held, printing and queued, in that order, get ranks 1, 0 and 2: the one in print
        // takes no number from those behind it.
        const int rank = job.state == LPD_JOB_PRINTING ? 0 : next_rank++;
        if (long_form) {
            if (!send_long_entry(connection, spool, job, rank)) return;
        } else {
            std::array<char, 256> entry{};
            BuildShortMessage(entry.data(), rank, &job, TRUE);
            if (!connection.send_text(entry.data())) return;
        }
    }
}

} // namespace

void send_queue_state(Connection& connection, const QueueTarget& queue, bool long_form) {
    // The answer packs two values: 0x0001C005 is atom 0xC005, which names the mapping, and state
    // 1, printing. With atom 0 there is no snapshot to read or to end, and the client is sent
    // nothing.
    LRESULT answer = GetQueueStatusInfo(queue.worker);
    ATOM name = ATOM(answer & 0xFFFF);
    int state = int((answer >> 16) & 0xFFFF);
    if (!name) return;
    std::array<char, 130> mapping_name{};
    GlobalGetAtomNameA(name, mapping_name.data(), int(mapping_name.size()));
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, mapping_name.data());
    std::vector<char> snapshot;
    // The size of the whole block depends on its count, so a first view maps the count alone and a
    // second the records too: two jobs take 4 + 2 * 672 = 1348 bytes.
    auto* count = mapping ? static_cast<const int32_t*>(
                                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(int32_t)))
                          : nullptr;
    if (count) {
        int jobs = std::max(0, *count);
        UnmapViewOfFile(count);
        if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, queue_status_size(jobs))) {
            const auto* bytes = static_cast<const char*>(view);
            snapshot.assign(bytes, bytes + queue_status_size(jobs));
            UnmapViewOfFile(view);
        }
    }
    if (mapping) CloseHandle(mapping);
    // The atom is deleted on this side, once its name has served to open the mapping.
    GlobalDeleteAtom(name);
    // The snapshot is ended before the client is sent a byte: another connection's listing, or
    // a client slow to read this one, never meets it.
    EndQueueStatusInfo(queue.worker);
    // Empty means that the mapping could not be opened or viewed, and the client gets no text. A
    // queue without jobs still yields the 4 bytes of its count and is answered with "no entries".
    if (snapshot.empty()) return;
    const auto& info = *reinterpret_cast<const QUEUE_STATUS_INFO*>(snapshot.data());
    if (info.job_count <= 0)
        connection.send_text("no entries\n");
    else
        send_jobs(connection, queue, info, state, long_form);
}

} // namespace lpdcmd32
