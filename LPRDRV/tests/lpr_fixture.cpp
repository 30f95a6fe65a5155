// The LPR tests' shared set-up (see lpr_fixture.h).
#include "lpr_fixture.h"

#include "testing/testing.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "win/kernel.h"
#include "win/mpr.h"
#include "win/spool.h"

#include <gtest/gtest.h>

namespace lpr_testing {
namespace {

// Gives the LPR tests a loopback of their own, installs the two providers and prints raw documents
// through the spooler. A test enters the network namespace first, then calls install_providers,
// which writes the settings and registry values before its first router call sets off the loading.
// After that print_document can open the port, and the spool file helpers show whether a job left
// anything behind. These steps change the state of the whole process: its network, current
// directory and registry.
void set_value(const char* path, const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

} // namespace

bool enter_private_network(std::string& why) {
    if (geteuid() != 0) {
        why = "needs root: the client binds reserved ports and the test a private loopback";
        return false;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        why = std::string("cannot make a network namespace: ") + strerror(errno);
        return false;
    }
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroed, so copying at most IFNAMSIZ - 1 characters leaves the name terminated.
    ifreq request{};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0;
    // SIOCSIFFLAGS replaces the whole flag word, so the bit is added to the flags just read. A new
    // namespace starts with its loopback down.
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0) close(s);
    if (!up) why = "cannot bring up the namespace's loopback";
    return up;
}

void install_providers(const std::string& settings) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", settings);
    set_value("System\\CurrentControlSet\\Control\\NetworkProvider\\Order", "ProviderOrder",
              "KVTLPR");
    set_value("System\\CurrentControlSet\\Services\\KVTLPR\\NetworkProvider", "ProviderPath",
              "KVTLPR.DLL");
    set_value("System\\CurrentControlSet\\Services\\KVTLPR\\NetworkProvider", "Name",
              "LPR Network");
    // The router loads the network provider at its first call and asks for its capabilities;
    // the provider then registers the print provider with the spooler.
    char remote[256];
    DWORD size = sizeof(remote);
    // The result is ignored: the call is made for the loading it causes, and LPT9 need not be
    // connected.
    WNetGetConnectionA("LPT9", remote, &size);
    HKEY key = nullptr;
    // The key exists only once the print provider is registered, so opening it is the check. A
    // failed ASSERT returns from this function alone; the caller goes on.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\"
                            "Vantrel LAN Farlane PrintProvidor",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // spool_files_left looks in "c" for files left in the current directory, which this makes
    // true.
    SetCurrentDirectoryA("C:\\");
}

// A failed open leaves both flags false; a failed start leaves only opened set. In either case
// error holds that call's code.
PrintResult print_document(const char* port, const char* document, const std::string& data) {
    PrintResult result;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(port), &printer, nullptr)) {
        result.error = GetLastError();
        return result;
    }
    result.opened = true;
    DOC_INFO_1A doc{const_cast<LPSTR>(document), nullptr, const_cast<LPSTR>("RAW")};
    if (StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        result.error = GetLastError();
        ClosePrinter(printer);
        return result;
    }
    // Written in uneven pieces, as an application's output arrives.
    for (size_t at = 0; at < data.size();) {
        // Sizes follow the offset: 1000 bytes at 0, 1223 at 1000, 1669 at 2223. The minimum cuts
        // the last piece to what remains.
        size_t piece = std::min<size_t>(data.size() - at, 1000 + at % 777);
        DWORD written = 0;
        WritePrinter(printer, const_cast<char*>(data.data() + at), DWORD(piece), &written);
        at += piece;
    }
    result.ended = EndDocPrinter(printer) != 0;
    // Read before ClosePrinter, which could replace it. It is taken after a successful end too,
    // and the tests expect 0 then.
    result.error = GetLastError();
    ClosePrinter(printer);
    return result;
}

// Returns full paths in directory order. Only the first three letters are compared, in either
// case, and a directory that cannot be opened gives an empty list.
std::vector<std::string> spool_files_in(const std::string& root_relative) {
    std::vector<std::string> names;
    std::string directory = kvt::testing::root_dir() + "/" + root_relative;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* e = readdir(dir))
            if (strncasecmp(e->d_name, "DFA", 3) == 0) names.push_back(directory + "/" + e->d_name);
        closedir(dir);
    }
    return names;
}

int spool_files_left() {
    return int(spool_files_in("c").size() + spool_files_in("c/TEMP").size());
}

std::string local_host() {
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

} // namespace lpr_testing
