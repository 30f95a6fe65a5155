// Writing and reading the system report.
#include "bindings/system_report.h"

#include "files/answer_file.h"
#include "files/path_macros.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace regwiz {

namespace {

// Builds a plain-text system report from two ini-style sources and turns text files into
// edit-control text. A fixed table gives the order of the lines and says for each one which source
// to read, under which key, and what label to print. WriteSystemReport has the communications
// library write its information file first, then walks the table. ReadFileToBlock is independent
// of that and works on any path.
enum class Source { system_info, modem_diagnostics };

// The key is what is looked up in the source and the label is what the report prints; they can
// differ, as with "Chip type" and "Modem chip type".
struct ReportItem {
    Source source;
    std::string_view key;
    std::string_view label;
};

// Table order is report order. The declared size must match the number of rows: extra rows do not
// compile, and missing ones would become empty entries.
constexpr std::array<ReportItem, 26> report_items{{
    {Source::system_info, "CPU", "CPU"},
    {Source::system_info, "OS", "OS"},
    {Source::system_info, "Windows version", "Windows version"},
    {Source::system_info, "Windows Directory", "Windows Directory"},
    {Source::system_info, "OS", "OS"},
    {Source::system_info, "Display", "Display"},
    {Source::system_info, "Network", "Network"},
    {Source::system_info, "Mouse", "Mouse"},
    {Source::system_info, "Country", "Country"},
    {Source::system_info, "Free Memory", "Free Memory"},
    {Source::system_info, "Comm Driver", "CommDriver"},
    {Source::system_info, "Comm Description", "CommDescription"},
    {Source::system_info, "System Ram", "SystemRam"},
    {Source::system_info, "CDRom", "CD Rom"},
    {Source::system_info, "Windows directory free disk bytes", "Windows directory free disk bytes"},
    {Source::modem_diagnostics, "COMM PORT", "Comm Port"},
    {Source::modem_diagnostics, "Modem Attached?", "Modem attached?"},
    {Source::modem_diagnostics, "Phone Line Attached?", "Phone line attached?"},
    {Source::modem_diagnostics, "Modem Type", "Modem type"},
    {Source::modem_diagnostics, "Max Fax send", "Maximum Fax send rate"},
    {Source::modem_diagnostics, "Max Fax receive", "Maximum Fax receive rate"},
    {Source::modem_diagnostics, "Chip type", "Modem chip type"},
    {Source::modem_diagnostics, "Model", "Modem chip model"},
    {Source::modem_diagnostics, "Revision", "Modem chip revision"},
    {Source::modem_diagnostics, "Manufacturer ID", "Manufacturer ID"},
    {Source::modem_diagnostics, "Max data rate", "Maximum data rate"},
}};

} // namespace

// Also returns -1 when either path macro cannot be expanded. Items without a value are left out,
// so a report with no lines still counts as success.
int WriteSystemReport(const std::string& base_directory, const std::string& answer_file,
                      CommsLibrary* comms) {
    auto sysinfo = ExpandPathMacros("$(home)\\sysinfo.ini", base_directory);
    auto report = ExpandPathMacros("$(home)\\system.inf", base_directory);
    if (!sysinfo || !report) return -1;
    // Any earlier report is emptied here, and share mode 0 keeps others from opening the file
    // until it is closed. Creating it before the library call means a failure costs no system
    // scan.
    HANDLE file = CreateFileA(report->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Must come before the loop, which reads the values from this file.
    if (comms) comms->write_system_information(*sysinfo);
    IniFile system_info(*sysinfo), answers(answer_file);
    for (const auto& item : report_items) {
        // System items come from the "System" section of sysinfo.ini, modem items from "Modem
        // Diagnostics" in the answer file.
        std::string value = item.source == Source::system_info
                                ? system_info.read("System", item.key, 128)
                                : answers.read("Modem Diagnostics", item.key, 128);
        if (value.empty()) continue;
        char line[256];
        int n =
            std::snprintf(line, sizeof line, "%30.*s : %s\r\n", static_cast<int>(item.label.size()),
                          item.label.data(), value.c_str());
        DWORD written = 0;
        // snprintf returns the length the full text would have had, so the count is capped at the
        // 255 characters the buffer can hold.
        WriteFile(file, line, static_cast<DWORD>(std::min<int>(n, sizeof line - 1)), &written,
                  nullptr);
    }
    CloseHandle(file);
    return 0;
}

// An empty file gives an empty string, which differs from the nullopt of a file that cannot be
// opened.
std::optional<std::string> ReadFileToBlock(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // The size is tested after each read, which bounds the text at about 1 MB; the rest of a
    // larger file is left out without an error.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0 &&
           bytes.size() < (1u << 20))
        bytes.append(buffer, got);
    CloseHandle(file);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each carriage return is dropped and each line feed written as a pair, so both
        // line-ending styles come out alike: "a\nb" becomes "a\r\nb\r\n".
        if (bytes[i] == '\r') continue;
        if (bytes[i] == '\n')
            out += "\r\n";
        else
            out += bytes[i];
    }
    // Ends an unfinished last line; empty text stays empty.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out;
}

} // namespace regwiz
