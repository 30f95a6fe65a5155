// The receive-job exchange: control and data files stored in the queue's spool directory under
// the server's names, and each complete job handed to the queue's worker. Everything the client
// sends is checked before it reaches the disk: counts are decimal and within the queue's limits
// and the disk's free space, file names have the expected form and no path pieces, data files
// come in letter order. A job's files are received under incoming names and take their own only
// when the whole job is handed over, before its last file is acknowledged: a job the client is
// told was taken is the worker's, and no job cut short is ever found under its own names. Until
// then its files are held open, which keeps a worker started meanwhile from taking them up or
// deleting them half received.
#include "commands.h"
#include "job_handoff.h"
#include "worker_facts.h"

#include "lpdcom32.h"
#include "receiver_holds.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lpdcmd32 {
namespace {

constexpr size_t count_limit = 10;
constexpr size_t file_name_limit = 140;
// The part of a control file looked at for the data files it names.
constexpr size_t control_text_limit = 1 << 20;
// Room left on the spool disk after a file, so that a job cannot fill it to the last byte.
constexpr uint64_t disk_reserve = 1 << 20;
// How long a client whose job is taken is given to close before its next subcommand is read.
constexpr int client_close_wait_ms = 5;

enum Subcommand : uint8_t { abort_job = 1, control_file = 2, data_file = 3 };

// How a file ended: stored; refused with the failure reply (1, or 2 for a file too big) still to
// send; or refused with the reply already sent and the exchange over.
enum class FileResult { stored, failed, too_big, answered };

struct IncomingFile {
    uint64_t count = 0;
    char letter = 'A';
    int client_job = 0;
};

class JobReceiver {
  public:
    JobReceiver(Connection& connection, const QueueTarget& queue)
        : connection_(connection), queue_(queue) {}
    ~JobReceiver() { let_go_all(); }
    JobReceiver(const JobReceiver&) = delete;
    JobReceiver& operator=(const JobReceiver&) = delete;

    void run();

  private:
    FileResult receive_file(bool control, IncomingFile& file);
    std::optional<IncomingFile> read_header(bool control, FileResult& failure);
    bool take_job_number(int client_job);
    HANDLE open_spool_file(const IncomingFile& file, bool control, std::string& path);
    // `kept`, when given, receives the bytes stored.
    bool store(HANDLE file, const std::string& path, uint64_t count, std::string* kept = nullptr);
    void control_stored(const std::string& path, const std::string& text);
    void data_stored(const std::string& path, uint64_t count);
    bool publish();
    bool hand_off();
    void discard_pending();
    // Where a file of the job is now: under its own name once published.
    std::string current_path(const std::string& path) const {
        return job_.published ? path : incoming_path(path);
    }
    void reset_job();
    // The queue's worker, or the one started in its place when it has gone; null when none.
    HWND worker();
    void let_go(const std::string& path);
    void let_go_all();
    void hold_again();
    bool job_complete() const {
        return expected_data_files_ == 0 || int(job_.data_paths.size()) >= expected_data_files_;
    }

    Connection& connection_;
    QueueTarget queue_;
    PendingJob job_;
    // The job's stored files, still open and shared with nobody, by path.
    std::map<std::string, HANDLE> held_;
    int current_client_job_ = -1;
    int expected_data_files_ = 0;
    bool exchange_over_ = false;
};

bool all_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool starts_with_nocase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower((unsigned char)text[i]) != prefix[i]) return false;
    return true;
}

// The client's file name only contributes its letter and job number, but a name that tries to
// be a path is a client that cannot be trusted with the rest of the exchange either.
bool acceptable_file_name(const std::string& name, bool control) {
    if (name.size() < 3 || !starts_with_nocase(name, control ? "cf" : "df")) return false;
    if (!std::isalpha((unsigned char)name[2])) return false;
    if (name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c <= ' ' || c == '/' || c == '\\' || c == ':' || c == 0x7F;
    });
}

int client_job_number(const std::string& name) {
    int number = 0;
    for (size_t i = 3; i < 6 && i < name.size(); ++i) {
        if (!std::isdigit((unsigned char)name[i])) return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

bool disk_has_room(const std::string& directory, uint64_t count) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExA(directory.c_str(), &available, &total, &free)) return false;
    return available.QuadPart >= count + disk_reserve;
}

// The data files a control file names (on its print lines), so that a job whose control file
// comes first is handed on only when all of them are in. Read from the bytes as they were
// stored, which spares opening the file again.
int data_files_named(const std::string& text) {
    std::set<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 3) continue;
        char kind = line[0];
        bool print_line = kind >= 'a' && kind <= 'z' && kind != 'h' && kind != 'i' && kind != 'j';
        std::string value = line.substr(1);
        if (print_line && starts_with_nocase(value, "df")) {
            for (char& c : value) c = char(std::tolower((unsigned char)c));
            names.insert(value);
        }
    }
    return int(std::min<size_t>(names.size(), LPD_MAX_DATA_FILES));
}

std::optional<IncomingFile> JobReceiver::read_header(bool control, FileResult& failure) {
    failure = FileResult::failed;
    Token count = connection_.read_token(count_limit);
    if (count.end == TokenEnd::too_long) {
        connection_.send_byte(1);
        failure = FileResult::answered;
        return std::nullopt;
    }
    if (!all_digits(count.text) || count.end != TokenEnd::blank) {
        connection_.send_byte(1);
        return std::nullopt;
    }
    IncomingFile file;
    file.count = std::stoull(count.text);
    if (file.count == 0) {
        connection_.send_byte(1);
        return std::nullopt;
    }
    HWND target = worker();
    if (!target) {
        connection_.send_byte(1);
        failure = FileResult::answered;
        return std::nullopt;
    }
    if (!size_allowed(target, long(file.count / 1024)) ||
        !disk_has_room(queue_.spool_directory, file.count)) {
        report_refused_job(LPD_JOB_TOO_LARGE, queue_.name, WPARAM(file.count));
        failure = FileResult::too_big;
        return std::nullopt;
    }
    Token name = connection_.read_token(file_name_limit);
    if (name.end != TokenEnd::line_end || !acceptable_file_name(name.text, control)) {
        connection_.send_byte(1);
        return std::nullopt;
    }
    // Stored in lower case, the form in which the worker and the panel open spool files: an
    // exact name spares every later open a search of the directory without regard to case.
    file.letter = control ? 'a' : char(std::tolower((unsigned char)name.text[2]));
    file.client_job = client_job_number(name.text);
    if (!control && file.letter != 'a' + int(job_.data_paths.size())) {
        // Data files are counted by letter from a; one out of order would be lost.
        connection_.send_byte(1);
        return std::nullopt;
    }
    return file;
}

bool JobReceiver::take_job_number(int client_job) {
    if (client_job == current_client_job_ && job_.server_job >= 0) return true;
    HWND target = worker();
    if (!target) return false;
    long number = next_job_number(target);
    if (number < 0 || number > 999) return false;
    current_client_job_ = client_job;
    job_.client_job = client_job;
    job_.server_job = int(number);
    return true;
}

// Opens the incoming file for the spool file a header names, under the job's server number. The
// server's names are exact: a search of the spool directory, as long as the queue, for the same
// name in another case would only find a stranger's file. A file of another queued job is never
// replaced: with a thousand server numbers, a long queue holds jobs whose numbers repeat, and a
// client's job number may repeat with them, so the first file of a job that meets such names
// takes the next server number instead. An incoming file nobody holds is what a command
// processor that ended left behind: it is replaced.
HANDLE JobReceiver::open_spool_file(const IncomingFile& file, bool control, std::string& path) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::array<char, MAX_PATH> name{};
        int length = GetFileNameFromNumberKVT(queue_.spool_directory.c_str(), job_.client_job,
                                              job_.server_job, file.letter, name.data(),
                                              control ? "cf" : "df");
        if (length <= 0 || length > 254) return INVALID_HANDLE_VALUE;
        path = name.data();
        const std::string incoming = incoming_path(path);
        bool own = path == job_.control_path ||
                   std::find(job_.data_paths.begin(), job_.data_paths.end(), path) !=
                       job_.data_paths.end();
        if (own) let_go(path);
        bool taken = !own && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (!taken) {
            handle = CreateFileA(incoming.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                 own ? CREATE_ALWAYS : CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS, nullptr);
            if (handle != INVALID_HANDLE_VALUE) return handle;
            DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return INVALID_HANDLE_VALUE;
            if (!held_by_a_receiver(incoming) && DeleteFileA(incoming.c_str())) continue;
        }
        bool first_file = job_.data_paths.empty() && !job_.control_pending;
        if (!first_file) return INVALID_HANDLE_VALUE;
        job_.server_job = -1;
        if (!take_job_number(file.client_job)) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool JobReceiver::store(HANDLE file, const std::string& path, uint64_t count, std::string* kept) {
    bool written = connection_.read_exactly(count, [&](std::string_view piece) {
        if (kept && kept->size() < control_text_limit)
            kept->append(piece.substr(0, control_text_limit - kept->size()));
        DWORD done = 0;
        return WriteFile(file, piece.data(), DWORD(piece.size()), &done, nullptr) &&
               done == piece.size();
    });
    if (written) {
        connection_.read_byte(); // the client's terminating 0 byte
        if (connection_.continuing()) {
            held_[path] = file;
            return true;
        }
    }
    CloseHandle(file);
    DeleteFileA(incoming_path(path).c_str());
    return false;
}

FileResult JobReceiver::receive_file(bool control, IncomingFile& file) {
    FileResult failure;
    auto header = read_header(control, failure);
    if (!header) return failure;
    file = *header;
    bool new_job = file.client_job != current_client_job_;
    if (new_job && !job_.data_paths.empty() && !job_.control_pending) {
        // The data files received belong to another job that never got its control file.
        connection_.send_byte(1);
        return FileResult::answered;
    }
    if (!control && new_job && job_.control_pending) {
        // A new job begins before the pending one had all its data files: it goes as it is.
        if (!hand_off()) return FileResult::answered;
    }
    if (!take_job_number(file.client_job)) return FileResult::failed;
    // The header is answered before the spool file is made, so that the disk's work overlaps
    // the client's sending; a file that cannot be made is then the failure reply to the
    // file's contents.
    if (!connection_.send_byte(0)) return FileResult::failed;
    std::string path;
    HANDLE spool = open_spool_file(file, control, path);
    if (spool == INVALID_HANDLE_VALUE) return FileResult::failed;
    std::string text;
    if (!store(spool, path, file.count, control ? &text : nullptr)) return FileResult::failed;
    if (control)
        control_stored(path, text);
    else
        data_stored(path, file.count);
    return FileResult::stored;
}

void JobReceiver::control_stored(const std::string& path, const std::string& text) {
    if (job_.control_pending && job_.control_path != path) {
        let_go(job_.control_path);
        DeleteFileA(incoming_path(job_.control_path).c_str());
    }
    job_.control_pending = true;
    job_.control_path = path;
    expected_data_files_ = data_files_named(text);
    if (!job_.data_paths.empty()) {
        if (!hand_off()) return;
    }
    connection_.send_byte(0);
}

void JobReceiver::data_stored(const std::string& path, uint64_t count) {
    job_.data_paths.push_back(path);
    job_.total_bytes += count;
    // A complete job goes to the worker before its last file is acknowledged: a client told 0
    // has a job the worker holds, whatever becomes of this connection or of the worker after.
    if (!job_.control_pending || !job_complete()) {
        connection_.send_byte(0);
        return;
    }
    if (!hand_off() || !connection_.send_byte(0)) return;
    // A client that is done closes at once and then waits for our end of the connection (its
    // close is acknowledged with ours): it is let go at once.
    connection_.client_closes_within(client_close_wait_ms);
}

HWND JobReceiver::worker() {
    if (!queue_.worker || !IsWindow(queue_.worker)) queue_.worker = queue_worker(queue_.name);
    return queue_.worker;
}

void JobReceiver::let_go(const std::string& path) {
    auto held = held_.find(path);
    if (held == held_.end()) return;
    CloseHandle(held->second);
    held_.erase(held);
}

void JobReceiver::hold_again() {
    std::vector<std::string> paths = job_.data_paths;
    if (job_.control_pending) paths.push_back(job_.control_path);
    for (const std::string& path : paths) {
        HANDLE file = CreateFileA(current_path(path).c_str(), GENERIC_READ, FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) held_[path] = file;
    }
}

void JobReceiver::let_go_all() {
    for (auto& [path, handle] : held_) CloseHandle(handle);
    held_.clear();
}

// The job's files take their own names, the data files first: a worker that starts meanwhile
// takes up a job by its control file, so it never finds one without all its data. The files
// stay held through the renames.
bool JobReceiver::publish() {
    if (job_.published) return true;
    std::vector<std::string> paths = job_.data_paths;
    if (job_.control_pending) paths.push_back(job_.control_path);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (MoveFileExA(incoming_path(paths[i]).c_str(), paths[i].c_str(), 0)) continue;
        // Back under the incoming names, so that the job is discarded whole.
        for (size_t j = 0; j < i; ++j)
            MoveFileExA(paths[j].c_str(), incoming_path(paths[j]).c_str(), 0);
        return false;
    }
    job_.published = true;
    return true;
}

bool JobReceiver::hand_off() {
    bool accepted = false;
    // A worker that ended before it answered is replaced by the panel: the job goes to the new
    // one. The files stay held while it is waited for, so that the new worker's start-up scan
    // leaves them to this hand-off instead of printing them ahead of it.
    for (int attempt = 0; attempt < 2 && !accepted; ++attempt) {
        HWND target = worker();
        if (!target) break;
        // The files take their own names just before the worker is told, and are let go of
        // for it to open them as it takes the job.
        accepted = hand_off_job(target, job_, [&] {
            if (!publish()) return false;
            let_go_all();
            return true;
        });
        if (accepted || !job_.published || IsWindow(target)) break;
        hold_again();
    }
    if (!accepted) {
        discard_pending();
        connection_.send_byte(1);
        exchange_over_ = true;
    }
    reset_job();
    return accepted;
}

void JobReceiver::discard_pending() {
    let_go_all();
    for (const std::string& path : job_.data_paths) DeleteFileA(current_path(path).c_str());
    if (job_.control_pending) DeleteFileA(current_path(job_.control_path).c_str());
    reset_job();
}

void JobReceiver::reset_job() {
    let_go_all();
    job_ = PendingJob{};
    current_client_job_ = -1;
    expected_data_files_ = 0;
}

void JobReceiver::run() {
    while (!exchange_over_ && connection_.keep_going()) {
        uint8_t subcommand = connection_.read_byte();
        if (!connection_.continuing()) break;
        if (subcommand == abort_job) {
            connection_.read_token(file_name_limit); // the rest of the line
            discard_pending();
            continue;
        }
        if (subcommand != control_file && subcommand != data_file) break;
        bool control = subcommand == control_file;
        if (control && job_.control_pending && !job_.data_paths.empty() && !hand_off()) break;
        IncomingFile file;
        FileResult result = receive_file(control, file);
        if (result == FileResult::stored) continue;
        if (result != FileResult::answered)
            connection_.send_byte(result == FileResult::too_big ? 2 : 1);
        connection_.set_error();
        break;
    }
    if (connection_.error() || server().stop) {
        discard_pending();
        return;
    }
    // The client has finished: a job whose control file came first goes with what it sent.
    // Anything else is no job: nothing of it is kept to be printed later.
    if (job_.control_pending && !job_.data_paths.empty())
        hand_off();
    else
        discard_pending();
}

} // namespace

void receive_job(Connection& connection, const QueueTarget& queue) {
    JobReceiver(connection, queue).run();
}

} // namespace lpdcmd32
