// Remote names and the checks on names that go on the wire.
#include "lpr_names.h"

#include <cctype>

namespace kvt::lpr {

// Tests, splits and cleans names by plain string work, with no shared state. A UNC name is checked
// and split into host and queue, a local port name is turned into a settings key, and text bound
// for the wire is either refused or cleaned. The split relies on the UNC check having run first,
// since it drops the two leading characters without looking at them.
bool is_unc_name(std::string_view name) {
    if (name.size() < 3 || name[0] != '\\' || name[1] != '\\') return false;
    size_t end = name.find('\\', 2);
    size_t host = (end == std::string_view::npos ? name.size() : end) - 2;
    return host <= max_unc_host;
}

std::optional<RemoteName> split_unc_name(std::string_view name) {
    if (name.size() >= 260 || !is_unc_name(name)) return std::nullopt;
    // Without a colon, find gives npos and the whole name is kept. The host limit was checked
    // before this cut, so a colon and what follows it count towards the 16 characters.
    name = name.substr(0, name.find(':'));
    std::string_view rest = name.substr(2);
    size_t slash = rest.find('\\');
    RemoteName out;
    out.host = std::string(rest.substr(0, slash));
    if (slash != std::string_view::npos) out.queue = std::string(rest.substr(slash + 1));
    return out;
}

std::string port_key(std::string_view local_name) {
    std::string key(local_name.substr(0, 63));
    // A name that already has a colon keeps it as it is, so "lpt2" and "LPT2:" both give the key
    // "LPT2:".
    if (key.find(':') == std::string::npos) key += ':';
    for (char& c : key) c = char(toupper(static_cast<unsigned char>(c)));
    return key;
}

bool is_lpt_port(std::string_view name) {
    return name.size() > 3 && toupper(static_cast<unsigned char>(name[0])) == 'L' &&
           toupper(static_cast<unsigned char>(name[1])) == 'P' &&
           toupper(static_cast<unsigned char>(name[2])) == 'T';
}

bool is_wire_name(std::string_view name, size_t limit) {
    if (name.empty() || name.size() > limit) return false;
    // Reading the bytes as unsigned keeps those from 0x80 up from comparing as negative and being
    // refused as control characters.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

std::string control_text(std::string_view text, size_t limit) {
    std::string out(text.substr(0, limit));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '_';
    return out;
}

} // namespace kvt::lpr
