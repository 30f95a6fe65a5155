// Default viewer associations for a fresh root: common text files open in the desktop's own
// opener where this machine has one; every other file, and these without one, in the suite's
// plain text viewer, the built-in default notepad.exe.
#include "viewer_associations.h"

#include "win/kernel.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace {

struct Viewer {
    const char* program;
    const char* arguments; // before the file
};

// In order of preference.
constexpr std::array kViewers{Viewer{"xdg-open", ""}, Viewer{"xmessage", "-file "}};

constexpr std::array kTextExtensions{"txt", "text", "log", "ini", "md", "csv"};

bool is_program(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
}

bool has_associations() {
    std::array<char, 64> keys{};
    return GetProfileStringA("Extensions", nullptr, "", keys.data(), DWORD(keys.size())) > 0;
}

} // namespace

std::string DefaultViewerCommand(std::string_view directories) {
    for (const Viewer& viewer : kViewers) {
        std::size_t at = 0;
        while (at <= directories.size()) {
            auto end = directories.find(':', at);
            if (end == std::string_view::npos) end = directories.size();
            const std::string_view directory = directories.substr(at, end - at);
            at = end + 1;
            // Only absolute directories (the viewer starts from the root of the current drive)
            // and none with a blank, at which an association's words are cut.
            if (directory.empty() || directory.front() != '/' ||
                directory.find_first_of(" \t") != std::string_view::npos)
                continue;
            const auto path = std::filesystem::path(directory) / viewer.program;
            if (is_program(path)) return path.string() + " " + viewer.arguments;
        }
    }
    return {};
}

int AddDefaultViewerAssociations(void) {
    if (has_associations()) return 0;
    std::array<char, 4096> directories{};
    const DWORD length =
        GetEnvironmentVariableA("PATH", directories.data(), DWORD(directories.size()));
    if (length == 0 || length >= directories.size()) return 0;
    const std::string command = DefaultViewerCommand(directories.data());
    if (command.empty()) return 0;
    int written = 0;
    for (const char* extension : kTextExtensions) {
        const std::string association = command + "^." + extension;
        if (WriteProfileStringA("Extensions", extension, association.c_str())) ++written;
    }
    return written;
}
