// The copy engine: RCopy, CopyOneFile and PassThru. The engine names, opens and closes the
// files, makes the destination directories and negotiates names with the caller; one of the
// two drivers pumps the bytes.
#include "descriptors.h"
#include "new_names.h"
#include "os_types.h"
#include "switch_state.h"
#include "walker.h"

#include <cstring>
#include <memory>
#include <string>

namespace volsw32 {
namespace {

// The driver that pumps a pair: the FTP side when there is one, else the source.
FS_PASSTHRU_PROC pump_of(const COPY_CONTEXT& context) {
    const FS_RECORD& source = *context.lpSource;
    const FS_RECORD& destination = *context.lpDestination;
    if (source.bKind == FS_KIND_FTP || destination.bKind != FS_KIND_FTP) return source.lpPassthru;
    return destination.lpPassthru;
}

int pump(OD& source, OD& destination, COPY_CONTEXT& context) {
    context.dwByteCount = 0;
    context.lpCallback(context.lUser, FSCB_PROGRESS, 0, 0);
    context.lpCallback(context.lUser, FSCB_TRANSFER_START, 0, 0);
    FS_PASSTHRU_PROC passthru = pump_of(context);
    if (!passthru) return FSERR_OPNOTSUPP;
    return passthru(&source, &destination, &context);
}

// The destination's part of a name's last component for a directory path of the source.
std::string directory_name(std::string_view path, int type) {
    if (type == FSOS_VMS) {
        size_t close = path.rfind(']');
        if (close == std::string_view::npos) return std::string(path);
        std::string_view inside = path.substr(0, close);
        size_t start = inside.find_last_of(".[");
        return std::string(start == std::string_view::npos ? inside : inside.substr(start + 1));
    }
    if (type == FSOS_MACINTOSH) {
        std::string_view trimmed = path;
        if (trimmed.ends_with(':')) trimmed.remove_suffix(1);
        size_t colon = trimmed.rfind(':');
        return std::string(colon == std::string_view::npos ? trimmed : trimmed.substr(colon + 1));
    }
    return std::string(last_component(path, type));
}

class CopyEngine final : public WalkHandler {
  public:
    CopyEngine(HGLOBAL hSrc, HGLOBAL hDst, COPY_CONTEXT& context)
        : hSrc_(hSrc), hDst_(hDst), src_(*context.lpSource), dst_(*context.lpDestination),
          context_(context) {
        // The drivers stay for the whole copy: their file entries are looked up once.
        bind_descriptor(src_.hLibrary, 30, bound_source_);
        bind_descriptor(dst_.hLibrary, 30, bound_destination_);
    }

    int ask(int code, LPARAM a = 0, LPARAM b = 0) {
        return context_.lpCallback(context_.lUser, code, a, b);
    }

    // One file under a destination name in the destination's current directory.
    int copy_file(const char* source_name, std::string destination_name, int flags) {
        OD source = bound_source_, destination = bound_destination_;
        if (!src_.lpFileOpen || !dst_.lpFileOpen || !dst_.lpDelete) return FSERR_OPNOTSUPP;
        char scratch[16] = {};
        int result = src_.lpFileOpen(&source, source_name, &src_, FS_OPEN_READ, scratch);
        if (result == FSERR_NOENT) return tell_missing(source_name);
        if (result < 0 && src_.bKind == FS_KIND_LOCAL) return tell_unreadable(source_name);
        if (result < 0) return result;
        bool open = false, source_closed = false;
        result = open_destination(destination, destination_name, flags, open);
        if (open) {
            bool keeps_old_file = false;
            if (result == 0) {
                result = pump(source, destination, context_);
                // A source is read whole only when its driver says so at its close: a server's
                // completion reply, not the end of its data. A local file takes its name only
                // after that.
                int closed = 0;
                if (dst_.bKind == FS_KIND_LOCAL) {
                    closed = close(source);
                    source_closed = true;
                    if (result >= 0 && closed < 0) result = closed;
                }
                keeps_old_file = tell_result(destination, result);
                closed = close(destination);
                if (result >= 0 && closed < 0) result = closed;
                if (!source_closed) {
                    closed = close(source);
                    source_closed = true;
                    if (result >= 0 && closed < 0) result = closed;
                }
            } else {
                keeps_old_file = tell_result(destination, result);
                close(destination);
            }
            // Nothing half written stays under the destination's name, and a file that was
            // there before stays as it was.
            if (result < 0 && result != FSERR_DSTPERM && !keeps_old_file)
                dst_.lpDelete(destination_name.c_str(), &dst_);
        }
        if (!source_closed) close(source);
        // A server that will not give the file (it answers the first read) keeps nothing else
        // from the copy, as an unreadable local file does.
        if (result == FSERR_SRCOPEN) return tell_unreadable(source_name);
        return result;
    }

    int copy_names(NAME_LIST& list, int flags) {
        int result = 0;
        for (int i = 0; i < list.wCount && result >= 0; ++i) {
            int kind = name_kind(src_, list, i);
            if (kind < 0) return kind;
            std::array<char, 260> name;
            name_at(list, i, name);
            if (kind == FSNAME_FILE) {
                result = copy_file(name.data(),
                                   std::string(last_component(name.data(), src_.bOSType)), flags);
            } else if (flags & RCOPY_RECURSIVE) {
                flags_ = flags;
                result = walk(hSrc_, src_, name.data(), *this, false, entries_);
            }
        }
        return result;
    }

    // A level's files come with its subdirectories, hidden ones too; a link met on a walk is not
    // followed out of the tree being copied.
    bool wants_files() const override { return true; }
    void take_files(HGLOBAL files) override { level_files_.reset(files); }

    // A local directory no DOS name reaches is named as a file that cannot be read is, and the
    // rest of the tree is copied without it.
    int cannot_enter(const char* name, int code) override {
        if (src_.bKind != FS_KIND_LOCAL) return code;
        return tell_unreadable(name);
    }

    int on_walk(WalkEvent event, const char* path, LONG_PTR* word) override {
        switch (event) {
        case walk_before_child: {
            int reply = ask(FSCB_POLL);
            if (reply < 0) return reply;
            free_saved(word);
            HGLOBAL saved = nullptr;
            if (dst_.lpPwd && dst_.lpPwd(&dst_, &saved) >= 0) *word = LONG_PTR(saved);
            return 0;
        }
        case walk_entered:
            return copy_directory(path);
        case walk_level_done:
            return ask(FSCB_POLL);
        case walk_back: {
            auto saved = reinterpret_cast<HGLOBAL>(*word);
            int result = 0;
            if (saved) {
                Locked<const char> directory(saved);
                result = directory ? dst_.lpChdir(directory.get(), &dst_) : FSERR_NOMEM;
            }
            free_saved(word);
            return result < 0 ? result : ask(FSCB_POLL);
        }
        case walk_discard:
            free_saved(word);
            return 0;
        }
        return 0;
    }

  private:
    static void free_saved(LONG_PTR* word) {
        if (*word) GlobalFree(reinterpret_cast<HGLOBAL>(*word));
        *word = 0;
    }

    static int close(OD& od) { return od.Close ? od.Close(&od) : 0; }

    // True when the destination replaces an existing file only at a close after a copy that
    // went well, so that the old file is still under the name after a failure.
    static bool tell_result(OD& destination, int result) {
        return destination.Ioctl &&
               destination.Ioctl(&destination, FS_IOCTL_COPY_RESULT, result < 0 ? result : 0) == 1;
    }

    // A name the destination may be asked to create: an 8.3 name where DOS needs one, one
    // that cannot reach outside the directory it is made in, and on a local drive one that
    // names no device (a file copied to NUL would be lost without a word).
    bool acceptable(const std::string& name) const {
        if (dst_.bKind == FS_KIND_LOCAL && names_dos_device(name)) return false;
        return stays_in_directory(name) && passes_dos_83_test(name, dst_.bOSType);
    }

    int ask_name(std::string& name, LONG error) {
        FS_NAME_PROBLEM problem{};
        problem.lError = error;
        int reply = ask(FSCB_NAME_PROBLEM, LPARAM(name.c_str()), LPARAM(&problem));
        if (reply == FSCB_RENAME) {
            problem.szNewName[sizeof problem.szNewName - 1] = 0;
            name = problem.szNewName;
        }
        return reply;
    }

    // Names what is missing: a source that leads nowhere (a link to nothing), or the destination
    // directory (removed after the caller chose it). No other name would do, so nothing is
    // asked again: the reply skips the file (FSCB_SKIP), stops the copy (below zero), or the
    // copy ends with -2.
    int tell_missing(const std::string& name) {
        FS_NAME_PROBLEM problem{};
        problem.lError = FSERR_NOENT;
        int reply = ask(FSCB_NAME_PROBLEM, LPARAM(name.c_str()), LPARAM(&problem));
        if (reply == FSCB_SKIP || reply < 0) return reply;
        return FSERR_NOENT;
    }

    // Names a file that cannot be opened for reading, or a local directory that cannot be
    // entered: most often a local name no DOS name reaches (a newline, a backslash, a trailing
    // dot, a device's name), else one the user, or the server, will not let be read. It is passed
    // over unless the reply stops the copy, so that one such name keeps nothing else from its copy.
    int tell_unreadable(const std::string& name) {
        FS_NAME_PROBLEM problem{};
        problem.lError = FSERR_SRCOPEN;
        int reply = ask(FSCB_NAME_PROBLEM, LPARAM(name.c_str()), LPARAM(&problem));
        return reply < 0 ? reply : FSCB_SKIP;
    }

    std::string destination_directory() const { return directory_of(dst_); }

    // Opens the destination, asking the caller about every name that needs a decision; the
    // result is 0 with the file open, FSCB_SKIP, or a negative code.
    int open_destination(OD& destination, std::string& name, int flags, bool& open) {
        // A file from a server arrives as slowly as the network brings it: on a local drive it
        // is written beside its name until it is whole. Between local drives a new file is
        // written under its name, as cp writes it: a rename more for each of a tree of small
        // files would halve the rate at which the disk takes them.
        const int beside =
            src_.bKind != FS_KIND_LOCAL && dst_.bKind == FS_KIND_LOCAL ? FS_OPEN_BESIDE : 0;
        int mode = FS_OPEN_WRITE | beside |
                   ((flags & RCOPY_OVERWRITE) ? FS_OPEN_REPLACE : FS_OPEN_CREATE_NEW);
        char scratch[16] = {};
        for (;;) {
            int outcome = acceptable(name)
                              ? dst_.lpFileOpen(&destination, name.c_str(), &dst_, mode, scratch)
                              : FSERR_BADNAME;
            int reply;
            switch (outcome) {
            case FSERR_BADNAME:
                reply = ask_name(name, FSERR_BADNAME);
                break;
            case FSERR_EXIST:
                reply = ask_name(name, FSERR_EXIST);
                if (reply == FSCB_OVERWRITE) mode = FS_OPEN_WRITE | beside | FS_OPEN_REPLACE;
                break;
            case FSERR_ACCES: {
                std::string kept = name;
                reply = ask_name(kept, FSERR_ACCES);
                break;
            }
            case FSERR_NOENT:
                return tell_missing(destination_directory());
            case 0:
                open = true;
                reply = ask_name(name, 0);
                if (reply == FSCB_GO) return 0;
                return reply == FSERR_CANCELLED ? FSERR_CANCELLED : FSERR_SKIPPED;
            default:
                return outcome;
            }
            if (reply < 0) return reply;
            if (reply == FSCB_SKIP) return FSCB_SKIP;
            if (reply != FSCB_OVERWRITE && reply != FSCB_RENAME) return outcome;
        }
    }

    // Makes and enters the destination directory of a source directory; 0 also when the
    // caller let it go and the copy goes on in the destination's current directory.
    int make_and_enter(std::string name) {
        for (;;) {
            int outcome = acceptable(name) ? enter_or_make(name) : FSERR_BADNAME;
            if (outcome >= 0) return 0;
            if (outcome == FSERR_NOENT) {
                int reply = tell_missing(destination_directory());
                return reply == FSCB_SKIP ? 0 : reply;
            }
            LONG error = outcome == FSERR_NOSPC || outcome == FSERR_ACCES ? outcome : FSERR_BADNAME;
            int reply = ask_name(name, error);
            if (reply == FSCB_RENAME) continue;
            if (reply == FSERR_CANCELLED) return reply;
            return reply < 0 ? FSERR_NOTCREATED : 0;
        }
    }

    // An existing entry is entered only when it is a real directory: a link by that name is
    // not followed out of the destination.
    int enter_or_make(const std::string& name) {
        FS_ATTRIBUTES attributes{};
        bool exists = dst_.lpGetAttributes &&
                      dst_.lpGetAttributes(name.c_str(), &dst_, &attributes) >= 0 &&
                      (attributes.bFlags || attributes.dwSize || attributes.wDate);
        if (exists) {
            if (!(attributes.bFlags & FSA_DIRECTORY) || (attributes.bFlags & FSA_LINK))
                return FSERR_BADNAME;
            return dst_.lpChdir(name.c_str(), &dst_);
        }
        if (dst_.lpChdir(name.c_str(), &dst_) >= 0) return 0;
        int result = dst_.lpMkdir(name.c_str(), &dst_);
        if (result < 0) return result;
        result = dst_.lpChdir(name.c_str(), &dst_);
        if (result < 0) dst_.lpRmdir(name.c_str(), &dst_);
        return result;
    }

    // A link met in a tree: between local drives it is made again as a link; to another kind
    // of volume what it leads to goes, a file by its contents (a link to nothing is named as
    // missing) and a directory named as a name problem, since no link can stand for it there
    // and its tree may hold the link itself.
    int copy_link(const char* name, int flags) {
        if (src_.bKind == FS_KIND_LOCAL && dst_.bKind == FS_KIND_LOCAL) {
            std::string destination = name;
            return copy_link_as_link(name, destination, flags);
        }
        FS_ATTRIBUTES attributes{};
        if (src_.lpGetAttributes && src_.lpGetAttributes(name, &src_, &attributes) >= 0 &&
            (attributes.bFlags & FSA_DIRECTORY)) {
            FS_NAME_PROBLEM problem{};
            problem.lError = FSERR_ISDIR;
            int reply = ask(FSCB_NAME_PROBLEM, LPARAM(name), LPARAM(&problem));
            return reply == FSCB_SKIP || reply < 0 ? reply : FSERR_ISDIR;
        }
        return copy_file(name, name, flags);
    }

    int copy_link_as_link(const char* name, std::string& destination, int flags) {
        const std::string from = join_path(directory_of(src_), name, src_.bOSType);
        bool replace = flags & RCOPY_OVERWRITE;
        for (;;) {
            int outcome = FSERR_BADNAME;
            if (acceptable(destination)) {
                const std::string to = join_path(directory_of(dst_), destination, dst_.bOSType);
                outcome = make_link(from, to, replace);
            }
            if (outcome != FSERR_BADNAME && outcome != FSERR_EXIST) return outcome;
            const int reply = ask_name(destination, outcome);
            if (reply < 0 || reply == FSCB_SKIP) return reply;
            if (reply == FSCB_OVERWRITE) replace = true;
            if (reply != FSCB_OVERWRITE && reply != FSCB_RENAME) return outcome;
        }
    }

    // A link at `to` like the one at `from`; one that replaces an existing entry is made
    // beside it and put in its place, so that a failure leaves the old one.
    static int make_link(const std::string& from, const std::string& to, bool replace) {
        if (CopySymbolicLinkKVT(from.c_str(), to.c_str())) return 0;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return link_failure(error);
        if (!replace) return FSERR_EXIST;
        const std::string beside = to + ".~link";
        DeleteFileA(beside.c_str());
        if (!CopySymbolicLinkKVT(from.c_str(), beside.c_str())) return link_failure(GetLastError());
        if (MoveFileExA(beside.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
        error = GetLastError();
        DeleteFileA(beside.c_str());
        return link_failure(error);
    }

    static int link_failure(DWORD error) {
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return FSERR_NOENT;
        if (error == ERROR_DISK_FULL) return FSERR_NOSPC;
        return FSERR_ACCES;
    }

    static std::string directory_of(FS_RECORD& fs) {
        HGLOBAL directory = nullptr;
        std::string path;
        if (fs.lpPwd && fs.lpPwd(&fs, &directory) >= 0) {
            Locked<const char> text(directory);
            if (text) path = text.get();
        }
        if (directory) GlobalFree(directory);
        return path;
    }

    int copy_directory(const char* path) {
        int result = ask(FSCB_DIRECTORY, LPARAM(path));
        if (result < 0) return result;
        result = make_and_enter(directory_name(path, src_.bOSType));
        if (result < 0) return result;
        OwnedNameList files;
        files.reset(level_files_.release());
        Locked<NAME_LIST> list(files.get());
        result = 0;
        for (int i = 0; list && i < list->wCount && result >= 0; ++i) {
            std::array<char, 260> name;
            name_at(*list.get(), i, name);
            WORD kind = FSNAME_FILE;
            GetNameListFlags(list.get(), i, &kind);
            result = kind == FSNAME_LINK ? copy_link(name.data(), flags_)
                                         : copy_file(name.data(), name.data(), flags_);
        }
        return result < 0 ? result : 0;
    }

    HGLOBAL hSrc_;
    HGLOBAL hDst_;
    FS_RECORD& src_;
    FS_RECORD& dst_;
    COPY_CONTEXT& context_;
    int flags_ = 0;
    OwnedNameList level_files_; // the files of the level being entered
    DirEntryBuffer entries_{};
    OD bound_source_{};      // the source driver's file entries, nothing open
    OD bound_destination_{}; // the destination driver's
};

struct CopyCall {
    LockedFileSystem source;
    LockedFileSystem destination;
    std::unique_ptr<COPY_CONTEXT> context;

    CopyCall(HGLOBAL hSrc, HGLOBAL hDst) : source(hSrc), destination(hDst) {}

    int start(LPARAM user, FS_ENGINE_CALLBACK callback, HGLOBAL hSrc) {
        if (!source || !destination) return FSERR_NXIO;
        if (!callback) return FSERR_INVAL;
        context.reset(new (std::nothrow) COPY_CONTEXT{});
        if (!context) return FSERR_NOMEM;
        context->lpSource = source.get();
        context->lpDestination = destination.get();
        context->lUser = user;
        context->lpCallback = callback;
        if (source->lpStateInit) source->lpStateInit(hSrc);
        return 0;
    }
};

int finished(int result) {
    if (result == FSERR_CANCELLED) return 0;
    return result < 0 ? result : 0;
}

} // namespace
} // namespace volsw32

extern "C" {

int WINAPI RCopy(HGLOBAL hList, HGLOBAL hSrcFS, HGLOBAL hDstFS, int nFlags, LPARAM lUser,
                 FS_ENGINE_CALLBACK lpCallback) {
    volsw32::CopyCall call(hSrcFS, hDstFS);
    if (!call.source || !call.destination) return FSERR_NXIO;
    volsw32::Locked<NAME_LIST> list(hList);
    if (!list) return FSERR_INVAL;
    int result = call.start(lUser, lpCallback, hSrcFS);
    if (result < 0) return result;
    FS_RECORD& source = *call.source.get();
    HGLOBAL directory = nullptr;
    if (source.lpPwd && source.lpPwd(&source, &directory) >= 0) {
        volsw32::Locked<const char> path(directory);
        result = lpCallback(lUser, FSCB_DIRECTORY, LPARAM(path ? path.get() : ""), 0);
    }
    if (directory) GlobalFree(directory);
    volsw32::CopyEngine engine(hSrcFS, hDstFS, *call.context);
    if (result >= 0) result = engine.copy_names(*list.get(), nFlags);
    return volsw32::finished(result);
}

int WINAPI CopyOneFile(HGLOBAL hSrcFS, HGLOBAL hDstFS, LPCSTR lpSourceName,
                       LPCSTR lpDestinationName, int nFlags, LPARAM lUser,
                       FS_ENGINE_CALLBACK lpCallback) {
    volsw32::CopyCall call(hSrcFS, hDstFS);
    if (!lpSourceName || !lpDestinationName) return FSERR_INVAL;
    int result = call.start(lUser, lpCallback, hSrcFS);
    if (result < 0) return result;
    volsw32::CopyEngine engine(hSrcFS, hDstFS, *call.context);
    return volsw32::finished(engine.copy_file(lpSourceName, lpDestinationName, nFlags));
}

int WINAPI PassThru(LPOD lpSource, LPOD lpDestination, LPCOPY_CONTEXT lpContext) {
    if (!lpSource || !lpDestination || !lpContext || !lpContext->lpSource ||
        !lpContext->lpDestination || !lpContext->lpCallback)
        return FSERR_INVAL;
    return volsw32::pump(*lpSource, *lpDestination, *lpContext);
}

} // extern "C"
