// What a volume driver keeps from the first attach in a process to the last detach: the attach
// count, its own module handle and its optional language library, loaded at the first attach
// and released at the last. Each driver keeps one, in its DllMain, beside its own start-up.
#pragma once

#include "kvtut32.h"
#include "win/kernel.h"

namespace volumes {

class DriverLibraryEntry {
  public:
    explicit constexpr DriverLibraryEntry(const char* language_library)
        : language_library_(language_library) {}

    // True at the first attach of the process, once the module and its language library are
    // known.
    bool attach(HINSTANCE instance) {
        if (attach_count_++ != 0) return false;
        module_ = reinterpret_cast<HMODULE>(instance);
        resources_ = GetResourcesKVT(language_library_, module_);
        return true;
    }
    // At the last detach: runs the driver's own ending while its texts are still there, then
    // releases the language library; true then. An unbalanced detach does nothing.
    template <typename Ending> bool detach(Ending ending) {
        if (attach_count_ == 0 || --attach_count_ != 0) return false;
        ending();
        FreeResourcesKVT(module_, resources_);
        resources_ = nullptr;
        return true;
    }
    bool detach() {
        return detach([] {});
    }

    HMODULE module() const { return module_; }
    // The language library as GetResourcesKVT gave it; none once the last detach is past.
    HMODULE resources() const { return resources_; }

  private:
    const char* language_library_;
    int attach_count_ = 0;
    HMODULE module_ = nullptr;
    HMODULE resources_ = nullptr;
};

} // namespace volumes
