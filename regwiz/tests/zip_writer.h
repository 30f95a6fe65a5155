// Zip files for the tests, written with the archive library's own writer: each member a regular
// file of the given bytes.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace regwiz_test {

using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// False when the file could not be opened for writing.
inline bool write_zip(const std::string& linux_path, const ZipMembers& members) {
    std::filesystem::create_directories(std::filesystem::path(linux_path).parent_path());
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    if (archive_write_open_filename(zip, linux_path.c_str()) != ARCHIVE_OK) {
        archive_write_free(zip);
        return false;
    }
    for (const auto& [name, bytes] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, la_int64_t(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
    return true;
}

} // namespace regwiz_test
