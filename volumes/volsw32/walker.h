// The directory walker the copy, delete and search engines share, and the listing helpers
// they all use: a directory read into a name list, and the kind of a listed name.
#pragma once

#include "volsw32.h"

#include <array>
#include <string_view>
#include <utility>

namespace volsw32 {

// Walk events, in the order a level sees them.
enum WalkEvent {
    walk_before_child = 1, // the current level's path; about to enter one of its children
    walk_entered = 2,      // a child was entered and its subdirectories listed
    walk_level_done = 3,   // every subdirectory of a level below the top is done
    walk_back = 4,         // back in the parent after leaving a child
    walk_discard = 5,      // a level's word is about to go; no path
};

// An engine's side of a walk; a negative result stops the walk with that code.
class WalkHandler {
  public:
    virtual int on_walk(WalkEvent event, const char* path, LONG_PTR* word) = 0;

    // A handler that works on the files of each level it enters takes them from the walk's own
    // read of the directory, which spares it a second read: files by the subdirectories' rules
    // (hidden ones too, links as FSNAME_LINK where the driver knows them), handed over just
    // before walk_entered. The list is the handler's to free, null when the level has none.
    virtual bool wants_files() const { return false; }
    virtual void take_files(HGLOBAL /*files*/) {}

    // A directory of the tree that cannot be entered (`code` from the driver's change of
    // directory): a result of 0 or more passes over it and the walk goes on; a negative one
    // stops the walk. By default the walk stops with the driver's code.
    virtual int cannot_enter(const char* /*name*/, int code) { return code; }

  protected:
    ~WalkHandler() = default;
};

using DirEntryBuffer = std::array<DIR_ENTRY, 50>;

// Walks the tree below start (a directory name the driver's change-directory takes from the
// current directory), depth first in listing order. The file system's current directory is
// the visited one during each event and the starting one afterwards, whatever happened.
// A search walk skips subdirectories it may not enter.
int walk(HGLOBAL hFS, FS_RECORD& fs, const char* start, WalkHandler& handler, bool search,
         DirEntryBuffer& entries);

// The names of a directory (path in a moveable block) that pass the filter; the list is null
// when there are none. Returns the number of entries read or a negative code.
int list_names(HGLOBAL hFS, HGLOBAL hPath, int filter, DirEntryBuffer& entries, HGLOBAL* lphList);

// The same in one read into two lists: the directories that pass the filter, and its files.
int list_names_by_kind(HGLOBAL hFS, HGLOBAL hPath, int filter, DirEntryBuffer& entries,
                       HGLOBAL* lphDirectories, HGLOBAL* lphFiles);

// FSNAME_DIRECTORY or FSNAME_FILE for entry index of a list, asking the driver when the list
// does not know; a negative code when the driver cannot say.
int name_kind(FS_RECORD& fs, NAME_LIST& list, int index);

// A name list freed when it goes out of scope.
class OwnedNameList {
  public:
    OwnedNameList() = default;
    ~OwnedNameList() { DeleteNameList(handle_); }
    OwnedNameList(const OwnedNameList&) = delete;
    OwnedNameList& operator=(const OwnedNameList&) = delete;
    HGLOBAL* out() { return &handle_; }
    HGLOBAL get() const { return handle_; }
    void reset(HGLOBAL list) {
        if (list != handle_) DeleteNameList(handle_);
        handle_ = list;
    }
    HGLOBAL release() { return std::exchange(handle_, nullptr); }

  private:
    HGLOBAL handle_ = nullptr;
};

// The text of entry index, copied out of the pool.
std::string_view name_at(NAME_LIST& list, int index, std::array<char, 260>& out);

} // namespace volsw32
