// The archive library KOMPAK32 bound at run time: the wizard's ArchiveLibrary over its
// ordinal 6. Without the library every archive reads as unreadable.
#pragma once

#include "bindings/outside_libraries.h"

#include "win/kernel.h"

namespace regwiz {

class KompakArchives : public ArchiveLibrary {
  public:
    KompakArchives();
    ~KompakArchives() override;
    KompakArchives(const KompakArchives&) = delete;
    KompakArchives& operator=(const KompakArchives&) = delete;

    bool loaded() const { return entry_ != nullptr; }
    std::optional<std::vector<ArchiveMember>> list(const std::string& archive) override;
    // The library extracts into the current directory; it is changed for the call.
    bool extract(const std::string& archive, const std::vector<std::string>& names,
                 const std::string& directory) override;

  private:
    using Entry = int (*)(int, const char*, void*);
    HMODULE module_ = nullptr;
    Entry entry_ = nullptr;
};

} // namespace regwiz
