// Reading a library's resources straight from its file: the ELF section headers lead to the
// ".kvtrsrc" section, which is copied out and checked entry by entry against its bounds
// before any pointer into the copy is handed out.
#include "data_file_module.h"

#include "abi/resource_image.h"
#include "last_error.h"
#include "win/kernel/errors.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {
namespace {

namespace ri = resource_image;

// True when [offset, offset + size) lies inside a buffer of `limit` bytes.
bool within(uint64_t offset, uint64_t size, uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

template <typename T> std::optional<T> read_at(std::span<const BYTE> bytes, uint64_t offset) {
    if (!within(offset, sizeof(T), bytes.size())) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A NUL-terminated string that starts at `offset` and ends inside `bytes`.
std::optional<std::string_view> string_at(std::span<const BYTE> bytes, uint64_t offset) {
    if (offset >= bytes.size()) return std::nullopt;
    const auto* start = reinterpret_cast<const char*>(bytes.data() + offset);
    const void* end = std::memchr(start, 0, bytes.size() - offset);
    if (!end) return std::nullopt;
    return std::string_view(start, size_t(static_cast<const char*>(end) - start));
}

// Reads exactly [offset, offset + size) of the file; nothing when the file no longer holds
// it (it shrank since it was measured) or cannot be read.
std::optional<std::vector<BYTE>> read_range(int fd, uint64_t offset, uint64_t size,
                                            uint64_t file_size) {
    if (!within(offset, size, file_size)) return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += size_t(n);
    }
    return bytes;
}

// A copy of the resource section; empty when the file has none; nothing when the file is
// not a sound ELF file. Only what is needed is read, and nothing of the file stays mapped,
// so a file changed afterwards cannot take the resources away.
std::optional<std::vector<BYTE>> read_resource_section(int fd, uint64_t file_size) {
    auto header_bytes = read_range(fd, 0, sizeof(Elf64_Ehdr), file_size);
    if (!header_bytes) return std::nullopt;
    auto header = read_at<Elf64_Ehdr>(*header_bytes, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (header->e_shnum == 0) return std::vector<BYTE>{};
    if (header->e_shentsize != sizeof(Elf64_Shdr) || header->e_shstrndx >= header->e_shnum)
        return std::nullopt;
    auto table =
        read_range(fd, header->e_shoff, uint64_t(header->e_shnum) * sizeof(Elf64_Shdr), file_size);
    if (!table) return std::nullopt;
    auto section = [&](size_t index) {
        return read_at<Elf64_Shdr>(*table, index * sizeof(Elf64_Shdr));
    };
    auto names = section(header->e_shstrndx);
    if (!names || names->sh_type == SHT_NOBITS) return std::nullopt;
    auto name_table = read_range(fd, names->sh_offset, names->sh_size, file_size);
    if (!name_table) return std::nullopt;
    for (size_t i = 0; i < header->e_shnum; ++i) {
        auto s = section(i);
        if (!s) return std::nullopt;
        if (s->sh_type == SHT_NULL) continue;
        auto name = string_at(*name_table, s->sh_name);
        if (!name) return std::nullopt;
        if (*name != ri::section_name) continue;
        if (s->sh_type == SHT_NOBITS) return std::nullopt;
        return read_range(fd, s->sh_offset, s->sh_size, file_size);
    }
    return std::vector<BYTE>{};
}

// The entries of a resource image, every offset checked; nothing when it is damaged.
std::optional<std::vector<KvtResourceEntry>> parse_image(std::span<const BYTE> image) {
    std::vector<KvtResourceEntry> entries;
    if (image.empty()) return entries;
    auto header = read_at<ri::Header>(image, 0);
    if (!header || header->magic != ri::magic || header->version != ri::version ||
        header->size > image.size())
        return std::nullopt;
    image = image.first(header->size);
    if (!within(sizeof(ri::Header), uint64_t(header->count) * sizeof(ri::Entry), image.size()))
        return std::nullopt;
    auto id_of = [&](uint32_t name_offset, uint32_t id, const char*& name, WORD& ordinal) {
        name = nullptr;
        ordinal = 0;
        if (name_offset == 0) {
            if (id > 0xFFFF) return false;
            ordinal = WORD(id);
            return true;
        }
        auto text = string_at(image, name_offset);
        if (!text) return false;
        name = text->data();
        return true;
    };
    entries.reserve(header->count);
    for (uint32_t i = 0; i < header->count; ++i) {
        auto e = read_at<ri::Entry>(image, sizeof(ri::Header) + uint64_t(i) * sizeof(ri::Entry));
        KvtResourceEntry entry{};
        if (!e || !id_of(e->type_name, e->type_id, entry.type_name, entry.type_id) ||
            !id_of(e->name_name, e->name_id, entry.name, entry.name_id) || e->language > 0xFFFF ||
            !within(e->data_offset, e->data_size, image.size()))
            return std::nullopt;
        entry.language = WORD(e->language);
        entry.data = e->data_size ? image.data() + e->data_offset : nullptr;
        entry.size = e->data_size;
        entries.push_back(entry);
    }
    return entries;
}

// Closes a descriptor on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

DataFileImage::~DataFileImage() = default;

std::unique_ptr<DataFileImage> DataFileImage::open(const std::string& path,
                                                   const std::string& module_name) {
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        set_last_error_from_errno(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        set_last_error_from_errno(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < off_t(sizeof(Elf64_Ehdr))) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    auto image = std::make_unique<DataFileImage>(Private{});
    auto section = read_resource_section(file.fd, uint64_t(st.st_size));
    if (section) image->section_ = std::move(*section);
    auto entries = section ? parse_image(image->section_) : std::nullopt;
    if (!entries) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    image->entries_ = std::move(*entries);
    image->name_ = module_name;
    image->directory_ = {image->entries_.data(), DWORD(image->entries_.size())};
    image->record_.abi_version = KVT_MODULE_ABI_VERSION;
    image->record_.module_name = image->name_.c_str();
    image->record_.is_program = FALSE;
    image->record_.resources = &image->directory_;
    return image;
}

} // namespace kvt
