// What the system reports about itself: the Windows version that platform.ini [Version]
// sets (Platform=NT or 95, Major, Minor, Build, CSDVersion; Windows NT 4.0 build 1381 by
// default) and the processor and memory layout.
#include "root.h"

#include "win/kernel/errors.h"
#include "win/kernel/system.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

struct Version {
    // reported_version overwrites each of these, so the defaults that take effect are the
    // fallbacks it passes, and the two sets should be changed together.
    bool nt = true;
    DWORD major = 4, minor = 0, build = 1381;
    std::string service_pack;
};

DWORD number_setting(std::string_view key, DWORD fallback, DWORD limit) {
    std::string text = kvt::platform_setting("Version", key);
    DWORD value = 0;
    // The whole text must be a plain decimal number: "12a" and "0x10" stop before the end, and a
    // sign or leading space fails at once. A number above the limit is not clamped but dropped, so
    // 300 for Major gives 4.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return fallback;
    return value;
}

Version reported_version() {
    Version v;
    std::string platform = kvt::platform_setting("Version", "Platform", "NT");
    // Only these two words, in any letter case, select the Windows 95 line; other text counts as
    // NT.
    v.nt =
        ::strcasecmp(platform.c_str(), "95") != 0 && ::strcasecmp(platform.c_str(), "Windows") != 0;
    // Major and minor are held to one byte each because GetVersionExA packs them above the build
    // number for Windows 95: 4.0 build 1381 becomes 0x04000565.
    v.major = number_setting("Major", 4, 0xFF);
    v.minor = number_setting("Minor", 0, 0xFF);
    v.build = number_setting("Build", 1381, v.nt ? 0xFFFF : 0x7FFF);
    v.service_pack = kvt::platform_setting("Version", "CSDVersion");
    return v;
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    // The size tells which of two layouts the caller has, and so how many bytes may be written.
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Version v = reported_version();
    // Clearing wipes the size field too, hence the copy taken before and put back after.
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    // Windows 95 keeps the version in the high word of the build number.
    info->dwBuildNumber = v.nt ? v.build : (v.major << 24) | (v.minor << 16) | v.build;
    info->dwPlatformId = v.nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    // One byte is held back, so a long text is cut and still ends in a zero from the clearing
    // above.
    size_t length = std::min(v.service_pack.size(), sizeof info->szCSDVersion - 1);
    std::memcpy(info->szCSDVersion, v.service_pack.data(), length);
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        // "Service Pack 6a" gives 6, as atoi stops at the letter; with no digit the field stays 0.
        size_t digit = v.service_pack.find_first_of("0123456789");
        if (digit != std::string::npos)
            ex->wServicePackMajor = WORD(std::atoi(v.service_pack.c_str() + digit));
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return TRUE;
}

KVT_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info) return;
    *info = {};
#if defined(__x86_64__)
    info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__aarch64__)
    info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    info->dwProcessorType = 0;
#elif defined(__i386__)
    info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#else
    info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    long page = ::sysconf(_SC_PAGESIZE);
    // A failed query returns -1 and becomes 1; the top is the number of bits in a 64-bit mask.
    long processors = std::clamp(::sysconf(_SC_NPROCESSORS_ONLN), 1L, 64L);
    // Falls back to 4096 when the page size cannot be read.
    info->dwPageSize = DWORD(page > 0 ? page : 4096);
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
    info->dwNumberOfProcessors = DWORD(processors);
    // One bit per processor, so 4 give 0xF. Shifting by 64 is undefined, so a full mask is made
    // separately.
    info->dwActiveProcessorMask =
        processors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}
}
