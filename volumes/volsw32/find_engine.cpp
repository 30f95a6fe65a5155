// RFind: a walk from a start directory that lists each visited directory against every
// pattern and reports each match with its full path by the file system's rules.
#include "os_types.h"
#include "switch_state.h"
#include "walker.h"

namespace volsw32 {
namespace {

class FindEngine final : public WalkHandler {
  public:
    FindEngine(HGLOBAL hFS, FS_RECORD& fs, NAME_LIST& patterns, FS_FIND_CALLBACK callback,
               LPARAM user)
        : hFS_(hFS), fs_(fs), patterns_(patterns), callback_(callback), user_(user) {}

    int matches() const { return matches_; }
    DirEntryBuffer& entries() { return entries_; }

    int on_walk(WalkEvent event, const char* path, LONG_PTR*) override {
        if (event != walk_entered) return callback_(user_, nullptr, nullptr);
        int result = callback_(user_, path, nullptr);
        for (int i = 0; i < patterns_.wCount; ++i) result = search_pattern(path, i);
        return result;
    }

  private:
    // The matches of one pattern in the current directory: their count, or the callback's
    // negative reply, which closes the listing at once and counts nothing.
    int search_pattern(const char* directory, int index) {
        std::array<char, 260> pattern;
        name_at(patterns_, index, pattern);
        HGLOBAL hPattern = text_block(pattern.data());
        if (!hPattern) return FSERR_NOMEM;
        HGLOBAL hOD = nullptr;
        int result = GlobOpen(&hOD, hPattern, hFS_);
        if (result < 0) {
            FreeOD(hOD);
            GlobalFree(hPattern);
            return 0;
        }
        // Hidden entries match as well: a search looks at the whole tree.
        WIOCtl(hOD, FS_IOCTL_FILTER, FSL_DIRS | FSL_FILES | FSL_HIDDEN);
        int found = 0;
        bool refused = false;
        for (int read;
             !refused && (read = WRead(hOD, entries_.data(), int(entries_.size()))) > 0;) {
            for (int i = 0; i < read; ++i) {
                DIR_ENTRY& entry = entries_[size_t(i)];
                if (!refused) {
                    Locked<const char> name(entry.hName);
                    std::string full = join_path(directory, name ? name.get() : "", fs_.bOSType);
                    int reply = callback_(user_, nullptr, full.c_str());
                    if (reply < 0) {
                        refused = true;
                        result = reply;
                    } else {
                        ++found;
                    }
                }
                if (entry.hName) GlobalFree(entry.hName);
                if (entry.hDetail) GlobalFree(entry.hDetail);
            }
        }
        WClose(hOD);
        GlobalFree(hPattern);
        if (refused) return result;
        matches_ += found;
        return found;
    }

    HGLOBAL hFS_;
    FS_RECORD& fs_;
    NAME_LIST& patterns_;
    FS_FIND_CALLBACK callback_;
    LPARAM user_;
    int matches_ = 0;
    DirEntryBuffer entries_{};
};

} // namespace
} // namespace volsw32

extern "C" int WINAPI RFind(HGLOBAL hFS, LPCSTR lpStartDirectory, LPNAME_LIST lpPatterns,
                            FS_FIND_CALLBACK lpCallback, LPARAM lUser) {
    if (!lpPatterns || !lpCallback || !lpStartDirectory) return FSERR_INVAL;
    volsw32::LockedFileSystem fs(hFS);
    if (!fs) return FSERR_INVAL;
    volsw32::FindEngine engine(hFS, *fs.get(), *lpPatterns, lpCallback, lUser);
    lpCallback(lUser, nullptr, nullptr);
    int result = volsw32::walk(hFS, *fs.get(), lpStartDirectory, engine, true, engine.entries());
    return result < 0 ? result : engine.matches();
}
