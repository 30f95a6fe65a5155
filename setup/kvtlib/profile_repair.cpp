// UpdateProfiles: the repair of session files that were moved with the installation. Each
// file is read whole under an exclusive open; a changed record is written to a temporary file
// beside it that then takes its place, so a failure at any point leaves the old file whole.
#include "kvtlib.h"
#include "session_record.h"

#include <string>

namespace kvtlib {
namespace {

enum class FileOutcome { handled, refused, failed };

// An open file handle, closed when it goes.
class File {
  public:
    explicit File(HANDLE h) : handle_(h) {}
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void close() {
        if (ok()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

// Reads exactly one record; nothing when the file is shorter or longer than a record.
bool read_record(HANDLE file, SessionRecord& record, bool& whole_record) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    DWORD got = 0;
    if (!ReadFile(file, record.data(), DWORD(record.size()), &got, nullptr)) return false;
    if (got != record.size()) return false;
    whole_record = high == 0 && size == record.size();
    return true;
}

bool replace_with(const std::string& directory, const std::string& path,
                  const SessionRecord& record) {
    char temporary[MAX_PATH];
    if (GetTempFileNameA(directory.empty() ? "." : directory.c_str(), "PQV", 0, temporary) == 0)
        return false;
    bool written = false;
    {
        File out(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD put = 0;
        written = out.ok() &&
                  WriteFile(out.get(), record.data(), DWORD(record.size()), &put, nullptr) &&
                  put == record.size() && FlushFileBuffers(out.get());
    }
    if (written && MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary);
    return false;
}

FileOutcome repair_file(const std::string& directory, const std::string& path,
                        SessionRecord& record) {
    File file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return FileOutcome::failed;
    bool whole_record = false;
    if (!read_record(file.get(), record, whole_record)) return FileOutcome::failed;
    // A file that is longer than one record, or whose name runs on into the next field, is
    // not a session record this library understands: it is left as it is.
    if (!whole_record) return FileOutcome::refused;
    NameRepair repair = cut_keyboard_map_name(record);
    if (repair == NameRepair::unterminated) return FileOutcome::refused;
    if (repair == NameRepair::unchanged) return FileOutcome::handled;
    // The exclusive open is given up only for the replacement itself.
    file.close();
    return replace_with(directory, path, record) ? FileOutcome::handled : FileOutcome::failed;
}

} // namespace
} // namespace kvtlib

extern "C" KVTLIB_API int WINAPI UpdateProfiles(LPCSTR pattern) {
    if (!pattern) return 0;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    std::string text = pattern;
    size_t slash = text.rfind('\\');
    std::string directory = slash == std::string::npos ? std::string() : text.substr(0, slash);
    kvtlib::SessionRecord record{};
    bool every_file_handled = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string path = directory.empty() ? found.cFileName : directory + "\\" + found.cFileName;
        kvtlib::FileOutcome outcome = kvtlib::repair_file(directory, path, record);
        if (outcome == kvtlib::FileOutcome::failed) {
            FindClose(search);
            return 0;
        }
        if (outcome == kvtlib::FileOutcome::refused) every_file_handled = false;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return every_file_handled ? 1 : 0;
}
