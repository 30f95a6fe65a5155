// The FTP library's one session on libcurl: a login kept open by FTPConnect, files sent and
// received over it, and the server's dialogue handed to the caller's status routine.
//
// The server text is "host[:port][/directory]": the directory is where files are sent,
// relative to the login directory.
#include "wizard_ftp_library.h"

#include "win/kernel.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps one curl handle alive between calls, so that files travel over the login made by
// FTPConnect. That call comes first: it stores the directory URL and sets the options that last
// for the session, and the two transfer functions refuse to run without its handle. Each transfer
// clears what the previous operation left on the handle before adding its own settings. The
// caller's status routine receives both the "#" lines written here and the dialogue reported by
// curl.
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// curl keeps a pointer to `error`, so the buffer has to live as long as the handle; holding both
// in the one static session ensures that.
struct Session {
    std::unique_ptr<CURL, CurlCleanup> curl;
    std::string directory_url; // ends with '/'
    FTPSTATUSPROC status = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

Session& session() {
    static Session s;
    return s;
}

// The text belongs to this call, so a status routine that needs it later must copy it.
void status_line(const std::string& line) {
    if (session().status) session().status(line.c_str());
}

// The server's replies and our commands, line by line, with the password masked.
int debug_lines(CURL*, curl_infotype type, char* data, size_t size, void*) {
    // File contents and curl's own remarks also arrive here and are left out.
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    std::string_view text(data, size);
    // One block may hold several lines. Each is shown without its line ending, and a last piece
    // without a newline is still shown.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) {
            std::string shown(type == CURLINFO_HEADER_OUT ? "> " : "< ");
            if (type == CURLINFO_HEADER_OUT && line.size() >= 5 &&
                (line.substr(0, 5) == "PASS " || line.substr(0, 5) == "pass "))
                shown += "PASS ****";
            else
                shown += line;
            status_line(shown);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}

// "host[:port][/dir]" as an ftp URL of the directory.
std::string directory_url(std::string_view server) {
    // Without a slash the whole text is the host. "host:21/in" splits into "host:21" and "in", and
    // the URL ends in "host:21/in/", ready for a file name to be appended.
    std::string_view host = server.substr(0, server.find('/'));
    std::string_view dir = host.size() < server.size() ? server.substr(host.size() + 1) : "";
    std::string url = "ftp://" + std::string(host) + "/";
    if (!dir.empty()) {
        url += dir;
        if (url.back() != '/') url += '/';
    }
    return url;
}

// The platform's file behind a DOS path, read or written whole.
bool read_file(LPCSTR path, std::vector<char>& out) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[8192];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        out.insert(out.end(), buffer, buffer + got);
    CloseHandle(file);
    return ok;
}

// Refers to the bytes without owning them, so the vector must outlive the transfer.
struct Upload {
    const std::vector<char>& bytes;
    size_t sent = 0;
};

// curl calls this until it returns 0. With a 16384-byte buffer, 20000 bytes go out as 16384, then
// 3616, then 0 for the end.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    size_t n = std::min(size * count, upload->bytes.size() - upload->sent);
    std::copy_n(upload->bytes.data() + upload->sent, n, buffer);
    upload->sent += n;
    return n;
}

// Returning anything but the size offered makes curl stop the transfer with a write error, which
// is how a failed or short write to disk is reported.
size_t write_download(char* data, size_t size, size_t count, void* user) {
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(user), data, DWORD(size * count), &written, nullptr))
        return 0;
    return written;
}

// The remote file name: as given, else the local file's own name; never a path.
std::string remote_file(LPCSTR local, LPCSTR remote) {
    std::string name = remote && *remote ? remote : local;
    // The colon is included so that a drive prefix goes too: "C:FILE.TXT" becomes "FILE.TXT".
    size_t slash = name.find_last_of("\\/:");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Prefers the detailed message in the session's buffer and falls back on curl's general text. The
// curl code is added to the base value, so the caller can tell failures apart.
int transfer_failed(CURLcode code) {
    status_line(std::string("#Transfer failed: ") +
                (session().error[0] ? session().error : curl_easy_strerror(code)));
    return FTP_TRANSFER_FAILED + int(code);
}

// FTPConnect leaves NOBODY on, and a send leaves UPLOAD on; a following download would otherwise
// fetch nothing or try to send. The old error text is cleared so that it cannot be reported for
// the new transfer.
void reset_for_transfer(CURL* c) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nullptr);
    session().error[0] = '\0';
}

} // namespace

extern "C" {

KVT_API int WINAPI FTPConnect(LPCSTR server, LPCSTR user, LPCSTR password, FTPSTATUSPROC status) {
    // The global set-up runs once in the process, and its outcome is remembered for later calls.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Session& s = session();
    // The old connection is closed before its status routine is replaced, so its parting lines
    // still go to the old one. It is gone even if the new connection fails.
    s.curl.reset();
    s.status = status;
    if (!initialised) return FTP_NO_INIT_PROC;
    if (!server || !*server) return FTP_BAD_INDEX;
    s.curl.reset(curl_easy_init());
    if (!s.curl) return FTP_NO_INIT_PROC;
    CURL* c = s.curl.get();
    s.directory_url = directory_url(server);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Only a null user logs in as anonymous; an empty name is passed on as it is.
    curl_easy_setopt(c, CURLOPT_USERNAME, user ? user : "anonymous");
    curl_easy_setopt(c, CURLOPT_PASSWORD, password ? password : "");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debug_lines);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // Keeps curl from using signals for its timeouts, which would affect the whole host process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A stalled server is given up after half a minute without a byte.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    // A directory missing on the server makes the connection fail instead of being created.
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, 0L);
    status_line(std::string("#Connecting to ") + server);
    // A directory without a body: log in and change to it, nothing more.
    curl_easy_setopt(c, CURLOPT_URL, s.directory_url.c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        status_line("#Connected");
        return 0;
    }
    status_line(std::string("#Connection failed: ") +
                (s.error[0] ? s.error : curl_easy_strerror(code)));
    // With the handle dropped, later transfers return FTP_BAD_INDEX until a connection succeeds.
    s.curl.reset();
    // Failing to reach the server is told apart from other failures, such as a refused login.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return FTP_CONNECT_NO_SOCKET;
    default:
        return FTP_CONNECT_START_FAILED;
    }
}

KVT_API int WINAPI FTPSendFile(LPCSTR local_file, LPCSTR remote_name, LPCSTR) {
    Session& s = session();
    if (!s.curl || !local_file) return FTP_BAD_INDEX;
    // The file is read in full before the server is involved, so an unreadable one starts no
    // transfer and the size is known in advance.
    std::vector<char> bytes;
    if (!read_file(local_file, bytes)) {
        status_line(std::string("#Cannot read ") + local_file);
        return FTP_BAD_INDEX;
    }
    CURL* c = s.curl.get();
    reset_for_transfer(c);
    std::string url = s.directory_url + remote_file(local_file, remote_name);
    Upload upload{bytes};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    status_line("#Sending " + remote_file(local_file, remote_name));
    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) return transfer_failed(code);
    status_line("#Sent " + std::to_string(bytes.size()) + " bytes");
    return 0;
}

KVT_API int WINAPI FTPRecvFile(LPCSTR local_file, LPCSTR remote_name, LPCSTR) {
    Session& s = session();
    if (!s.curl || !local_file || !remote_name || !*remote_name) return FTP_BAD_INDEX;
    // An existing local file is emptied here, before the transfer begins.
    HANDLE file = CreateFileA(local_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FTP_BAD_INDEX;
    CURL* c = s.curl.get();
    reset_for_transfer(c);
    // Passed as the local name, the remote name has its path stripped and is looked for in the
    // session's directory.
    std::string url = s.directory_url + remote_file(remote_name, nullptr);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_download);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, file);
    CURLcode code = curl_easy_perform(c);
    // The file was opened without sharing, so it must be closed before DeleteFileA can remove a
    // partial download.
    CloseHandle(file);
    if (code != CURLE_OK) {
        DeleteFileA(local_file);
        return transfer_failed(code);
    }
    return 0;
}

// The status routine is cleared last so that it still receives the closing dialogue. Without a
// connection this does nothing more and also returns 0.
KVT_API int WINAPI FTPDisconnect() {
    Session& s = session();
    s.curl.reset(); // sends QUIT on the open connection
    s.status = nullptr;
    return 0;
}

} // extern "C"
