// The tables that tell the remote system from the SYST reply and from the greeting.
#include "session/system_detection.h"

#include "volsw32.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ftpdrv {

namespace {

struct Marker {
    std::string_view text;
    int os_type;
};

// Searched in order, case-sensitively; the first found decides.
constexpr std::array kSystMarkers{
    Marker{"UNIX", FSOS_UNIX},
    Marker{"VMS", FSOS_VMS},
    Marker{"VM ", FSOS_VM},
    Marker{"VM/VPS", FSOS_OTHER},
    Marker{"VM/CMS", FSOS_VM},
    Marker{"OS/MVS", FSOS_MVS},
    Marker{"Windows 3.1", FSOS_DOS},
    Marker{"DOS", FSOS_DOS},
    Marker{"MAC-OS", FSOS_MACINTOSH},
    Marker{"OS/2 operating system", FSOS_OS2},
    Marker{"Windows_NT", FSOS_NT_DOS},
    Marker{"Windows_95", FSOS_WIN95},
};

constexpr std::array kGreetingMarkers{
    Marker{"SunOS", FSOS_UNIX},
    Marker{"BBN Version 4.", FSOS_UNIX},
    Marker{"ULTRIX", FSOS_UNIX},
    Marker{"LAN Farlane v4.", FSOS_DOS},
    Marker{"QARN Version 4.5", FSOS_OS2},
    Marker{"Kestrix v", FSOS_KESTRIX},
    Marker{"QZ0Q", FSOS_OTHER},
    Marker{"DG/UX", FSOS_UNIX},
    Marker{"UNIX", FSOS_UNIX},
    Marker{"MultiNet", FSOS_VMS},
    Marker{"LAN Farlane for Mac", FSOS_MACINTOSH},
    Marker{"Windows NT", FSOS_NT_DOS},
    Marker{"Windows 95", FSOS_WIN95},
};

// The driver's system names; the type is the position + 2 (FSOS_DOS first).
constexpr std::array<std::string_view, 12> kSystemNames{
    "DOS",           "Macintosh", "MVS", "Kestrix",           "OS/2",
    "UNIX",          "VM",        "VMS", "MS-Windows NT Dos", "MS-Windows NT Unix",
    "MS-Windows 95", "Other"};

template <std::size_t N>
std::optional<int> first_marker(const std::array<Marker, N>& markers, std::string_view text) {
    for (const Marker& marker : markers)
        if (text.find(marker.text) != std::string_view::npos) return marker.os_type;
    return std::nullopt;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Whether one of the words of text (split at any of the separators) is word, case ignored.
bool has_word(std::string_view text, std::string_view separators, std::string_view word) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t begin = text.find_first_not_of(separators, at);
        if (begin == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(separators, begin), text.size());
        if (equal_ignoring_case(text.substr(begin, end - begin), word)) return true;
        at = end;
    }
    return false;
}

std::string_view after_code(std::string_view greeting) {
    return greeting.size() > 4 ? greeting.substr(4) : std::string_view{};
}

} // namespace

std::optional<int> system_from_syst(std::string_view text) {
    return first_marker(kSystMarkers, text);
}

std::optional<int> system_from_greeting(std::string_view greeting) {
    return first_marker(kGreetingMarkers, greeting);
}

std::optional<int> system_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kSystemNames.size(); ++i)
        if (equal_ignoring_case(kSystemNames[i], name)) return static_cast<int>(i) + FSOS_DOS;
    return std::nullopt;
}

std::optional<int> system_from_setting(std::string_view entry, std::string_view greeting) {
    const auto separator = entry.find(';');
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view substring = entry.substr(separator + 1);
    if (substring.empty() || greeting.find(substring) == std::string_view::npos)
        return std::nullopt;
    return system_from_name(entry.substr(0, separator));
}

bool has_stat_flavour(std::string_view greeting) {
    const std::string_view text = after_code(greeting);
    for (std::size_t at = text.find('('); at != std::string_view::npos;
         at = text.find('(', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (rest.starts_with("QARN ") || rest.starts_with("Kestrix ")) return true;
    }
    return false;
}

std::optional<unsigned> vms_flavour_from_greeting(std::string_view greeting) {
    const std::string_view text = after_code(greeting);
    if (has_word(text, " \t\r\n", "MultiNet")) return 0x02u;
    if (has_word(text, "( \t\r\n", "UCX")) return 0x01u;
    return std::nullopt;
}

} // namespace ftpdrv
