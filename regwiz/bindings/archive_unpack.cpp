// Checked unpacking of session archives.
#include "bindings/archive_unpack.h"

#include "files/profile_text.h"
#include "files/screen_fields.h"
#include "win/kernel.h"

namespace regwiz {

// Decides on the name alone, without touching the disk: UnpackArchive sorts the listing with it
// and hands only the accepted names to extraction. Bytes are compared as unsigned, so characters
// from 0x80 up are not mistaken for control characters. "README.TXT" passes, "A\B" and "C:X" do
// not.
bool archive_member_allowed(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || byte < 0x20) return false;
    }
    return true;
}

std::optional<UnpackedArchive> UnpackArchive(ArchiveLibrary& archives, const std::string& archive,
                                             const std::string& data_directory) {
    auto listed = archives.list(archive);
    if (!listed || listed->empty()) return std::nullopt;
    UnpackedArchive out;
    for (const auto& member : *listed)
        (archive_member_allowed(member.name) ? out.members : out.refused).push_back(member.name);
    // An archive with only refused names is still a success: nothing is extracted and the result
    // has an empty member list.
    if (!out.members.empty() && !archives.extract(archive, out.members, data_directory))
        return std::nullopt;
    return out;
}

std::optional<std::string> ReadArchiveMemberLine(const UnpackedArchive& archive,
                                                 std::string_view prefix,
                                                 const std::string& data_directory, size_t size) {
    for (const auto& name : archive.members) {
        // The length test comes first so that the comparison covers a full prefix.
        if (name.size() < prefix.size() ||
            !names_equal(std::string_view(name).substr(0, prefix.size()), prefix))
            continue;
        // The sixth character is replaced by the dot: "ABCDEFGHIJ" becomes "ABCDE.GHI", and
        // "ABCDE.TXT" stays as it is. A name of six characters or fewer gets an empty extension.
        std::string file =
            name.substr(0, 5) + "." + (name.size() > 6 ? name.substr(6, 3) : std::string{});
        HANDLE h =
            CreateFileA(join_data_path(data_directory, file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The first matching member decides; if its file cannot be opened, later members are not
        // tried.
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string buffer(size, '\0');
        DWORD got = 0;
        // Reads at most size - 1 bytes, so 80 allows 79, and a size of 0 reads nothing instead of
        // wrapping around. An empty file gives an empty string, not none.
        ReadFile(h, buffer.data(), static_cast<DWORD>(size > 0 ? size - 1 : 0), &got, nullptr);
        CloseHandle(h);
        buffer.resize(got);
        // Cuts at the first control byte, so a tab ends the line just as a line break does.
        for (size_t i = 0; i < buffer.size(); ++i)
            if (static_cast<unsigned char>(buffer[i]) < 32) {
                buffer.resize(i);
                break;
            }
        return buffer;
    }
    return std::nullopt;
}

} // namespace regwiz
