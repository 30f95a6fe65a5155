// RDelete: each name of a list confirmed with the caller and deleted; directories with
// RCOPY_RECURSIVE emptied bottom up by a walk first.
#include "switch_state.h"
#include "walker.h"

namespace volsw32 {
namespace {

// Everything but "." and ".."; a link is deleted as the link it is.
constexpr int everything_filter =
    FSL_DIRS | FSL_FILES | FSL_NO_DOTDOT | FSL_NO_DOT | FSL_HIDDEN | FSL_LINKS_APART;

// Runs one RDelete call and is also the handler its own walk reports to: delete_names goes through
// the caller's list, and for a recursive directory the walk comes back through on_walk, which
// empties the levels before the directory itself is removed. A negative result from
// confirm_and_delete ends either loop and travels up to RDelete.
class DeleteEngine final : public WalkHandler {
  public:
    DeleteEngine(HGLOBAL hFS, FS_RECORD& fs, LPARAM user, FS_ENGINE_CALLBACK callback)
        : hFS_(hFS), fs_(fs), user_(user), callback_(callback) {}

    int ask(int code, LPARAM a = 0, LPARAM b = 0) { return callback_(user_, code, a, b); }

    int confirm_and_delete(const char* name, int kind) {
        // The caller is asked before the driver is touched. FSCB_SKIP counts as success, so the
        // loop moves on; a reply other than FSCB_GO is handed back as it came, and a negative one
        // stops the deletion.
        int reply = ask(FSCB_CONFIRM_DELETE, LPARAM(name), kind);
        if (reply == FSCB_SKIP) return 0;
        if (reply != FSCB_GO) return reply;
        if (!fs_.lpRmdir || !fs_.lpDelete) return FSERR_OPNOTSUPP;
        if (kind == FSNAME_DIRECTORY) return fs_.lpRmdir(name, &fs_);
        if (kind == FSNAME_FILE) return fs_.lpDelete(name, &fs_);
        if (fs_.lpDelete(name, &fs_) < 0) fs_.lpRmdir(name, &fs_);
        return 0;
    }

    void announce_current_directory() {
        HGLOBAL directory = nullptr;
        if (fs_.lpPwd && fs_.lpPwd(&fs_, &directory) >= 0) {
            Locked<const char> path(directory);
            if (path) ask(FSCB_DIRECTORY, LPARAM(path.get()));
        }
        // The path lock ended with the block above, so the handle can be freed here, also when
        // lpPwd failed after setting it.
        if (directory) GlobalFree(directory);
    }

    int delete_names(NAME_LIST& list, bool recursive) {
        int result = 0;
        for (int i = 0; i < list.wCount && result >= 0; ++i) {
            int kind = name_kind(fs_, list, i);
            if (kind < 0) return kind;
            std::array<char, 260> name;
            name_at(list, i, name);
            // A link to a directory goes as the link: what it leads to is not the caller's tree.
            if (kind == FSNAME_DIRECTORY && names_link(name.data())) kind = FSNAME_FILE;
            if (kind == FSNAME_DIRECTORY && recursive) {
                // For a/b/c.txt the walk deletes c.txt when level a/b is done and b when level a
                // is done; a itself is left for the confirmation below.
                result = walk(hFS_, fs_, name.data(), *this, false, entries_);
                if (result >= 0) result = confirm_and_delete(name.data(), FSNAME_DIRECTORY);
            } else {
                result = confirm_and_delete(name.data(), kind);
            }
        }
        return result;
    }

    int on_walk(WalkEvent event, const char* path, LONG_PTR*) override {
        switch (event) {
        case walk_level_done:
            return empty_level(path);
        case walk_back:
            return ask(FSCB_DIRECTORY, LPARAM(path));
        default:
            return ask(FSCB_POLL);
        }
    }

  private:
    bool names_link(const char* name) {
        FS_ATTRIBUTES attributes{};
        return fs_.lpGetAttributes && fs_.lpGetAttributes(name, &fs_, &attributes) >= 0 &&
               (attributes.bFlags & FSA_LINK);
    }

    // The level's subdirectories were emptied at their own walk_level_done, so they go too.
    int empty_level(const char* path) {
        int result = ask(FSCB_DIRECTORY, LPARAM(path));
        if (result < 0) return result;
        HGLOBAL hPath = text_block(path);
        if (!hPath) return FSERR_NOMEM;
        OwnedNameList names;
        // The whole level is read and its listing closed before the first deletion, so no listing
        // of it is open while entries disappear.
        result = list_names(hFS_, hPath, everything_filter, entries_, names.out());
        GlobalFree(hPath);
        if (result < 0) return result;
        Locked<NAME_LIST> list(names.get());
        // list_names returned an entry count, say 5, which must not pass for the result of the
        // deletions.
        result = 0;
        for (int i = 0; list && i < list->wCount && result >= 0; ++i) {
            WORD kind = 0;
            GetNameListFlags(list.get(), i, &kind);
            if (kind == FSNAME_LINK) kind = FSNAME_FILE;
            std::array<char, 260> name;
            name_at(*list.get(), i, name);
            // The name goes to the driver as listed, without path in front, so the driver's
            // current directory has to be this level.
            result = confirm_and_delete(name.data(), kind);
        }
        return result;
    }

    HGLOBAL hFS_;
    // Refers to the record RDelete holds locked; that lock is declared before the engine and so
    // outlives it.
    FS_RECORD& fs_;
    LPARAM user_;
    FS_ENGINE_CALLBACK callback_;
    DirEntryBuffer entries_{};
};

} // namespace
} // namespace volsw32

extern "C" int WINAPI RDelete(HGLOBAL hFS, HGLOBAL hList, int nFlags, LPARAM lUser,
                              FS_ENGINE_CALLBACK lpCallback) {
    volsw32::LockedFileSystem fs(hFS);
    if (!fs) return FSERR_NXIO;
    volsw32::Locked<NAME_LIST> list(hList);
    if (!list || !lpCallback) return FSERR_INVAL;
    volsw32::DeleteEngine engine(hFS, *fs.get(), lUser, lpCallback);
    // This first poll lets the caller stop before a name is looked at.
    int result = engine.ask(FSCB_POLL);
    if (result >= 0) {
        engine.announce_current_directory();
        result = engine.delete_names(*list.get(), (nFlags & RCOPY_RECURSIVE) != 0);
    }
    // To the caller a cancelled run is a normal end, not an error.
    if (result == FSERR_CANCELLED) return 0;
    return result < 0 ? result : 0;
}
