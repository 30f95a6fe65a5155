// The queue list in Aliases and the queue sections: kept as the worker and the command
// processor read them (names without regard to case, separated by single blanks).
#include "queue_list.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <strings.h>

namespace lpdpanel {
namespace {

// Keeps the list of queues and the settings section each queue has under its own name. The list is
// one string of names separated by blanks: aliases() reads it, queue_names() splits it, and
// changes write the whole string back. Nothing is cached, so each call sees the settings as they
// are stored at that moment. Adding, renaming and deleting touch both the list and the section,
// and new_spool_directory() checks the other queues' sections to avoid a shared directory.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string aliases() {
    std::array<char, 4096> text{};
    GetProfileStringKVT(LPD_PANEL_SECTION, "Aliases", "", text.data(), int(text.size()), 0, 0);
    return text.data();
}

void write_aliases(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : " ") + n;
    WriteProfileStringKVT(LPD_PANEL_SECTION, "Aliases", joined.c_str());
}

std::string without_trailing_separator(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// Compares plain text without regard to case, so the directory must come without a trailing
// separator. The queue's own setting does not count, nor do queues that have none.
bool spooled_by_another_queue(const std::string& directory, const std::string& queue) {
    for (const std::string& other : queue_names()) {
        if (same_name(other, queue)) continue;
        std::string used = without_trailing_separator(queue_setting(other, "SpoolDirectory"));
        if (!used.empty() && strcasecmp(used.c_str(), directory.c_str()) == 0) return true;
    }
    return false;
}

// The directory and any missing parents.
void create_directories(const std::string& path) {
    // The search starts at index 3 to pass over the drive's root. For C:\SPOOL\LPD the next
    // backslash is at 8, so C:\SPOOL is made first and the full path last. Results are ignored
    // because a parent often exists already.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

} // namespace

std::vector<std::string> queue_names() {
    std::string text = aliases();
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        // Runs of blanks and blanks at either end produce no empty names.
        if (end > at) names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool has_queue(std::string_view name) {
    auto names = queue_names();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return same_name(n, name); });
}

bool add_queue(const std::string& name, const std::string& printer) {
    // A one-letter queue is a queue like any other: only a list without names is replaced.
    std::string text = aliases();
    text = queue_names().empty() ? name : text + " " + name;
    // The result is kept instead of returned at once, so the printer is still written when the
    // list could not be; true needs both writes.
    const bool listed = WriteProfileStringKVT(LPD_PANEL_SECTION, "Aliases", text.c_str()) == 1;
    return WriteProfileStringKVT(name.c_str(), "Printer", printer.c_str()) == 1 && listed;
}

void remove_queue_name(std::string_view name) {
    auto names = queue_names();
    // Removes every entry that matches without regard to case, so a name listed twice disappears
    // entirely.
    std::erase_if(names, [&](const std::string& n) { return same_name(n, name); });
    write_aliases(names);
}

void delete_queue(const std::string& name) {
    WriteProfileStringKVT(name.c_str(), nullptr, nullptr);
    remove_queue_name(name);
}

void rename_queue_settings(const std::string& old_name, const std::string& new_name) {
    // The printer is read first and the old section is cleared last, since everything between
    // copies from it. The new name goes to the end of the list, whatever place the old one had.
    std::string printer = queue_setting(old_name, "Printer");
    remove_queue_name(old_name);
    add_queue(new_name, printer);
    // Numbers (0 when absent), as the dialogs read them.
    for (const char* key : {"FileSizeLimit", "DirectorySizeLimit", "LimitFile", "LimitDirectory",
                            "HostRestriction", "UserRestriction"}) {
        int value = GetProfileIntKVT(old_name.c_str(), key, 0, 0, 0);
        WriteProfileIntKVT(new_name.c_str(), key, value);
    }
    // PassThru travels too: without it a renamed raw queue would start formatting its jobs.
    std::string pass_thru = queue_setting(old_name, "PassThru");
    if (!pass_thru.empty()) WriteProfileStringKVT(new_name.c_str(), "PassThru", pass_thru.c_str());
    // A queue that never had a spool directory keeps having none rather than being handed the
    // drive's root, whose other files a worker's start-up clean-up would look at.
    std::string spool = queue_setting(old_name, "SpoolDirectory");
    if (!spool.empty()) WriteProfileStringKVT(new_name.c_str(), "SpoolDirectory", spool.c_str());
    WriteProfileStringKVT(new_name.c_str(), "Printer", printer.c_str());
    WriteProfileStringKVT(old_name.c_str(), nullptr, nullptr);
}

std::string new_spool_directory(const std::string& queue) {
    std::array<char, MAX_PATH> base{};
    if (GetFirstWriteablePathKVT("SPOOL", base.data(), int(base.size())) <= 0 || !base[0]) {
        std::array<char, MAX_PATH> temp_dir{}, temp_file{};
        GetTempPathA(DWORD(temp_dir.size()), temp_dir.data());
        // With 0 as its number this call creates the file as well as naming it. Only the directory
        // part is wanted, so the file is deleted straight away.
        GetTempFileNameA(temp_dir.data(), "printtst", 0, temp_file.data());
        DeleteFileA(temp_file.data());
        std::string made = temp_file.data();
        size_t cut = made.find_last_of('\\');
        std::snprintf(base.data(), base.size(), "%s",
                      cut == std::string::npos ? temp_dir.data() : made.substr(0, cut).c_str());
    }
    std::string directory = without_trailing_separator(base.data());
    std::string leaf = queue.substr(0, 8);
    std::string candidate = directory + "\\" + leaf;
    // Numbers 1 to 999 are tried while another queue uses the candidate; the bound keeps the loop
    // finite. Only the queues' settings are checked, so a directory that merely exists on disk
    // does not count as taken.
    for (int n = 1; spooled_by_another_queue(candidate, queue) && n < 1000; ++n) {
        std::string number = std::to_string(n);
        // The leaf is shortened so that name, tilde and number fit in eight characters: LASERJET
        // becomes LASERJ~1, and with 10 it becomes LASER~10.
        candidate = directory + "\\" + leaf.substr(0, 8 - std::min<size_t>(8, number.size() + 1)) +
                    "~" + number;
    }
    create_directories(candidate);
    return candidate;
}

std::string queue_setting(const std::string& queue, const char* key, const char* fallback) {
    // Values are cut to 511 characters. With an empty fallback, callers here take an empty result
    // to mean that the key is not set.
    std::array<char, 512> text{};
    GetProfileStringKVT(queue.c_str(), key, fallback, text.data(), int(text.size()), 0, 0);
    return text.data();
}

} // namespace lpdpanel
