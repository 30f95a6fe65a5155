// Loading the FTP library and running one upload through its four functions.
#include "bindings/ftp_registration.h"

#include "win/kernel.h"

#include <array>
#include <utility>

namespace regwiz {

namespace {

using ConnectProc = int (*)(const char*, const char*, const char*, StatusLine);
using SendProc = int (*)(const char*, const char*, const char*);
using DisconnectProc = int (*)();

// Found by the same search that would load it, mapped as data so that none of its code runs.
bool library_found(const char* name) {
    // A null handle here means the loader found no such file; the reason for the failure is not
    // kept.
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return false;
    FreeLibrary(module);
    return true;
}

// Owns one loaded module for the length of a scope, so every early return in FtpRegisterUpload
// still frees the library. Procedure addresses taken from it are good only while the object lives.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(const char* name) : module_(LoadLibraryA(name)) {}
    ~LoadedLibrary() {
        if (module_) FreeLibrary(module_);
    }
    // Two copies would each free the same module handle, so copying is ruled out.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    explicit operator bool() const { return module_ != nullptr; }
    // Test the object before calling this: GetProcAddress given a null module searches the running
    // program instead of failing.
    FARPROC find(const char* name) const { return GetProcAddress(module_, name); }

  private:
    HMODULE module_;
};

// The first two codes equal ftp_no_library and ftp_no_function, which FtpRegisterUpload returns
// itself; keep them in step with the header.
constexpr std::array<std::pair<int, std::string_view>, 8> reasons{{
    {0x1000, "NOFTPDLL"},
    {0x1001, "NOFTPPROC"},
    {0x1002, "NOWINSOCK"},
    {0x1003, "NOWINSOCKPROC"},
    {0x1004, "BADINDEX"},
    {0x1005, "CONSTARTFAIL"},
    {0x1006, "CONNOSOCK"},
    {0x1007, "NOINITPROC"},
}};

} // namespace

// Checks the default ftp_library_name only; a different name passed to FtpRegisterUpload is not
// looked for here.
bool FtpLibrariesPresent() {
    // A sockets library the wizard is linked with is found wherever it lies.
    bool sockets = GetModuleHandleA("WSOCK32.DLL") != nullptr || library_found("wsock32.dll") ||
                   library_found("winsock.dll");
    return sockets && library_found(ftp_library_name);
}

int FtpRegisterUpload(const std::string& server, const std::string& user,
                      const std::string& password, const std::string& local_file, StatusLine status,
                      const char* library) {
    LoadedLibrary ftp(library);
    if (!ftp) return ftp_no_library;
    auto connect = reinterpret_cast<ConnectProc>(ftp.find("FTPConnect"));
    auto send = reinterpret_cast<SendProc>(ftp.find("FTPSendFile"));
    auto receive = ftp.find("FTPRecvFile");
    auto disconnect = reinterpret_cast<DisconnectProc>(ftp.find("FTPDisconnect"));
    // All four addresses are required before any call is made, even the receive routine, which an
    // upload does not use.
    if (!connect || !send || !receive || !disconnect) return ftp_no_function;
    int result = connect(server.c_str(), user.c_str(), password.c_str(), status);
    // A failed connect returns at once, without a send or a disconnect.
    if (result != 0) return result;
    result = send(local_file.c_str(), "", password.c_str());
    // Runs whether or not the send worked. Its own result is dropped, so the caller gets the code
    // from the send.
    disconnect();
    return result;
}

// Searches the table in order: 0x1001 gives "NOFTPPROC", while a code outside it, such as 5, gives
// "UNDEFINED". The views point at string literals and stay valid after the return.
std::string_view ftp_reason_name(int result) {
    for (const auto& [code, name] : reasons)
        if (code == result) return name;
    return "UNDEFINED";
}

} // namespace regwiz
