// The directory walker: one frame per depth level (the driver's path of the level, its
// subdirectories, the next child to enter and the handler's word), entered with the driver's
// change-directory so that the handlers work in the visited directory with plain names.
#include "switch_state.h"
#include "walker.h"

#include <algorithm>
#include <vector>

namespace volsw32 {
namespace {

// Subdirectories only; a link never leads a walk anywhere (it comes apart, among the files,
// where the driver knows links, and is left out where it cannot tell them).
constexpr int subdirectory_filter =
    FSL_DIRS | FSL_NO_DOTDOT | FSL_NO_DOT | FSL_NO_LINKS | FSL_LINKS_APART | FSL_HIDDEN;

struct Frame {
    HGLOBAL path = nullptr; // the driver's current directory of the level
    HGLOBAL children = nullptr;
    WORD next_child = 0;
    LONG_PTR word = 0;
};

class Walk {
  public:
    Walk(HGLOBAL hFS, FS_RECORD& fs, WalkHandler& handler, bool search, DirEntryBuffer& entries)
        : hFS_(hFS), fs_(fs), handler_(handler), search_(search), entries_(entries) {}

    ~Walk() {
        while (!frames_.empty()) pop();
    }

    int run(const char* start) {
        frames_.emplace_back();
        if (!fs_.lpPwd || !fs_.lpChdir) return FSERR_OPNOTSUPP;
        int result = fs_.lpPwd(&fs_, &frames_.back().path);
        if (result < 0) return finish(result);
        result = AddNameToList(&frames_.back().children, start, FSNAME_DIRECTORY);
        if (result < 0) return finish(result);
        result = 0;
        for (;;) {
            Frame& level = frames_.back();
            Locked<NAME_LIST> children(level.children);
            if (children && level.next_child < children->wCount) {
                int step = enter_next_child(*children.get());
                if (step < 0) return fail(step);
                continue;
            }
            if (frames_.size() == 1) return finish(result);
            int step = leave_level();
            if (step < 0) return fail(step);
        }
    }

  private:
    int event(WalkEvent code, Frame& frame) {
        Locked<const char> path(frame.path);
        return handler_.on_walk(code, path ? path.get() : "", &frame.word);
    }

    int enter_next_child(NAME_LIST& children) {
        Frame& level = frames_.back();
        int result = event(walk_before_child, level);
        if (result < 0) return result;
        std::array<char, 260> name;
        name_at(children, level.next_child++, name);
        result = fs_.lpChdir(name.data(), &fs_);
        if (result < 0 && search_ && result == FSERR_ACCES) return 0;
        if (result < 0) return std::min(handler_.cannot_enter(name.data(), result), 0);
        frames_.emplace_back();
        Frame& child = frames_.back();
        result = fs_.lpPwd(&fs_, &child.path);
        if (result < 0) return result;
        const bool with_files = handler_.wants_files();
        HGLOBAL files = nullptr;
        result =
            list_names_by_kind(hFS_, child.path, subdirectory_filter | (with_files ? FSL_FILES : 0),
                               entries_, &child.children, with_files ? &files : &child.children);
        if (result == FSERR_ACCES) {
            // A directory that may be entered but not read is passed over as one that cannot
            // be entered: the walk is back where it was before it, and nothing of it is made.
            pop();
            result = change_to(frames_.back());
            if (result < 0) return result;
            if (search_) return 0;
            return std::min(handler_.cannot_enter(name.data(), FSERR_ACCES), 0);
        }
        if (result < 0) return result;
        if (with_files) handler_.take_files(files);
        return event(walk_entered, child);
    }

    int leave_level() {
        int result = event(walk_level_done, frames_.back());
        if (result < 0) return result;
        pop();
        result = change_to(frames_.back());
        if (result < 0) return result;
        return event(walk_back, frames_.back());
    }

    int change_to(Frame& frame) {
        Locked<const char> path(frame.path);
        if (!path) return FSERR_NOMEM;
        return fs_.lpChdir(path.get(), &fs_);
    }

    void pop() {
        Frame& frame = frames_.back();
        handler_.on_walk(walk_discard, nullptr, &frame.word);
        DeleteNameList(frame.children);
        if (frame.path) GlobalFree(frame.path);
        frames_.pop_back();
    }

    // Back to the starting directory with every level below the top discarded.
    int fail(int code) {
        while (frames_.size() > 1) pop();
        if (frames_.back().path) {
            change_to(frames_.back());
            event(walk_back, frames_.back());
        }
        return finish(code);
    }

    int finish(int result) {
        while (!frames_.empty()) pop();
        return result;
    }

    HGLOBAL hFS_;
    FS_RECORD& fs_;
    WalkHandler& handler_;
    bool search_;
    DirEntryBuffer& entries_;
    std::vector<Frame> frames_;
};

} // namespace

int walk(HGLOBAL hFS, FS_RECORD& fs, const char* start, WalkHandler& handler, bool search,
         DirEntryBuffer& entries) {
    Walk walk(hFS, fs, handler, search, entries);
    return walk.run(start);
}

} // namespace volsw32
