// KOMPAK32's listing entries and extraction call.
#include "bindings/archive_binding.h"

#include <cstring>

namespace regwiz {

namespace {

constexpr int list_operation = 3;
constexpr int extract_operation = 1;
// Entries lie back to back, and the name takes the rest of each one: 26 - 13 = 13 bytes.
constexpr size_t entry_size = 26;
constexpr size_t name_offset = 13;

} // namespace

KompakArchives::KompakArchives() : module_(LoadLibraryA("KOMPAK32.DLL")) {
    // The number 6 is passed in place of a name pointer, which makes GetProcAddress look up by
    // ordinal. If the library or the export is missing, entry_ stays null and both operations
    // report failure.
    if (module_)
        entry_ = reinterpret_cast<Entry>(GetProcAddress(module_, reinterpret_cast<LPCSTR>(6)));
}

KompakArchives::~KompakArchives() {
    if (module_) FreeLibrary(module_);
}

std::optional<std::vector<ArchiveMember>> KompakArchives::list(const std::string& archive) {
    if (!entry_) return std::nullopt;
    HGLOBAL block = nullptr;
    int count = entry_(list_operation, archive.c_str(), &block);
    if (count <= 0 || block == nullptr) return std::nullopt;
    std::vector<ArchiveMember> members;
    // The reported count is not enough to bound the loop: a block of 80 bytes holds 80 / 26 = 3
    // whole entries, even if the count says 5.
    size_t available = GlobalSize(block) / entry_size;
    const char* entries = static_cast<const char*>(GlobalLock(block));
    for (size_t i = 0; entries && i < size_t(count) && i < available; ++i) {
        const char* name = entries + i * entry_size + name_offset;
        // A name that fills all 13 bytes has no terminator, so the length is capped at the field.
        members.push_back({std::string(name, strnlen(name, entry_size - name_offset))});
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return members;
}

bool KompakArchives::extract(const std::string& archive, const std::vector<std::string>& names,
                             const std::string& directory) {
    if (!entry_) return false;
    std::vector<const char*> pointers;
    for (const auto& name : names) pointers.push_back(name.c_str());
    // The list carries no count; the null pointer marks its end. The pointers borrow from names,
    // which must stay unchanged during the call.
    pointers.push_back(nullptr);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    if (!SetCurrentDirectoryA(directory.c_str())) return false;
    // The directory has already changed here, so a relative archive path would be resolved against
    // the target directory.
    int extracted = entry_(extract_operation, archive.c_str(), pointers.data());
    SetCurrentDirectoryA(previous);
    return extracted == static_cast<int>(names.size());
}

} // namespace regwiz
