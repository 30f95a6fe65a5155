// Path texts in the remote system's own syntax: join, cut at a component, split into the path
// bar's components, shorten, and the separators a partial-view pattern must not hold.
#include "path_texts.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds, splits, shortens and checks directory paths in the notation of the system they belong
// to. Apart from PatternHasSeparator, the public functions map nOSType through syntax_of to one
// notation and branch on that. SplitPath records where each component ends as a character count
// from the start of the path, and PathUpToComponent turns such a count back into a path, so a
// change to what the counts include must be made in both. JoinPath and PathUpToComponent return
// new moveable blocks that the caller owns.
enum class Syntax { backslash, slash, macintosh, mvs, vms, none };

Syntax syntax_of(int os) {
    switch (os) {
    case FSOS_DOS:
    case FSOS_OS2:
    case FSOS_NT_DOS:
    case FSOS_WIN95:
        return Syntax::backslash;
    case FSOS_KESTRIX:
    case FSOS_UNIX:
    case FSOS_NT_UNIX:
        return Syntax::slash;
    case FSOS_MACINTOSH:
        return Syntax::macintosh;
    case FSOS_MVS:
        return Syntax::mvs;
    case FSOS_VMS:
        return Syntax::vms;
    default:
        // FSOS_VM lands here with the unlisted types: JoinPath then returns null and SplitPath
        // treats the whole path as one component.
        return Syntax::none;
    }
}

char separator_of(Syntax s) {
    switch (s) {
    case Syntax::backslash:
        return '\\';
    case Syntax::slash:
        return '/';
    case Syntax::macintosh:
        return ':';
    default:
        return 0;
    }
}

HGLOBAL to_block(std::string_view text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!h) return nullptr;
    auto* p = static_cast<char*>(GlobalLock(h));
    text.copy(p, text.size());
    p[text.size()] = 0;
    GlobalUnlock(h);
    return h;
}

bool ends_with(std::string_view s, char c) {
    return !s.empty() && s.back() == c;
}

// Strips a name's VMS version (from ";") and a final ".DIR".
std::string vms_directory_name(std::string_view name) {
    std::string out(name.substr(0, name.find(';')));
    if (out.size() >= 4) {
        std::string tail = out.substr(out.size() - 4);
        for (char& c : tail) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (tail == ".DIR") out.resize(out.size() - 4);
    }
    return out;
}

} // namespace

HGLOBAL JoinPath(int nOSType, LPCSTR lpDirectory, LPCSTR lpName) {
    const Syntax s = syntax_of(nOSType);
    const std::string_view name = lpName ? lpName : "";
    switch (s) {
    case Syntax::backslash:
    case Syntax::slash:
    case Syntax::macintosh: {
        const char sep = separator_of(s);
        std::string out = lpDirectory ? lpDirectory : std::string(1, sep);
        if (lpName) {
            if (!ends_with(out, sep)) out += sep;
            out += name;
        }
        return to_block(out);
    }
    case Syntax::mvs: {
        std::string out = lpDirectory ? lpDirectory : ".";
        // The closing quote comes off before the name is added: 'A.B' and C give 'A.B.C'.
        if (ends_with(out, '\'')) out.pop_back();
        if (lpName) {
            if (!ends_with(out, '.')) out += '.';
            out += name;
            out += '\'';
        }
        return to_block(out);
    }
    case Syntax::vms: {
        std::string out = lpDirectory ? lpDirectory : "[]";
        if (!lpName) return to_block(out);
        // A wildcard is a file pattern, not a subdirectory, so it goes behind the bracket: [A] and
        // *.* give [A]*.*.
        if (name.find('*') != std::string_view::npos) return to_block(out + std::string(name));
        // A directory ending in ".]" already has its dot: [A.] and [A] both give [A.SUB] for
        // SUB.DIR;1.
        const bool add_dot = !(out.size() >= 2 && out[out.size() - 2] == '.');
        if (ends_with(out, ']')) out.pop_back();
        if (add_dot) out += '.';
        out += vms_directory_name(name);
        out += ']';
        return to_block(out);
    }
    case Syntax::none:
        break;
    }
    return nullptr;
}

HGLOBAL PathUpToComponent(int nOSType, LPCSTR lpPath, int nChars) {
    // With "DISK:[A.B]" and a count of 7 from SplitPath this is "DISK:[A", and the bracket added
    // below closes the directory again.
    std::string out(std::string_view(lpPath ? lpPath : "").substr(0, static_cast<size_t>(nChars)));
    const Syntax s = syntax_of(nOSType);
    if (s == Syntax::mvs) out += '\'';
    if (s == Syntax::vms) out += ']';
    return to_block(out);
}

int SplitPath(int nOSType, LPCSTR lpPath, HDC hDC, HGLOBAL* lphSegments, WORD* lpCount,
              LONG* lpFullWidth) {
    const std::string_view path = lpPath ? lpPath : "";
    // Widths are measured from the start of the path, so a component's pixel_width is its right
    // edge, not its own width. The font is whatever the caller has selected into hDC.
    auto width_of = [&](size_t chars) -> LONG {
        SIZE size{};
        GetTextExtentPoint32A(hDC, path.data(), static_cast<int>(chars), &size);
        return size.cx;
    };
    std::vector<size_t> ends; // character count of the prefix ending each component
    const Syntax s = syntax_of(nOSType);
    if (s == Syntax::backslash || s == Syntax::slash || s == Syntax::macintosh) {
        const char sep = separator_of(s);
        size_t first = path.find(sep);
        if (first == std::string_view::npos) return FSERR_BADPATH;
        // The root component includes its separator, later ones stop before theirs: "C:\a\b" gives
        // 3, 4 and 6. A doubled or final separator adds no component.
        ends.push_back(first + 1);
        size_t pos = first + 1;
        while (pos < path.size()) {
            size_t next = path.find(sep, pos);
            if (next == std::string_view::npos) next = path.size();
            if (next > pos) ends.push_back(next);
            pos = next + 1;
        }
    } else if (s == Syntax::vms) {
        size_t open = path.find('[');
        if (open == std::string_view::npos) return FSERR_BADPATH;
        ends.push_back(open + 1);
        size_t pos = open + 1;
        bool closed = false;
        for (; pos < path.size(); ++pos) {
            // "DISK:[A.B]" gives 6, 7 and 9; a dot directly after the bracket, as in "[.A]", does
            // not end a component.
            if (path[pos] == '.' && pos > ends.back()) ends.push_back(pos);
            if (path[pos] == ']') {
                if (pos > ends.back()) ends.push_back(pos);
                closed = true;
                break;
            }
        }
        if (!closed) return FSERR_BADPATH;
    } else {
        ends.push_back(path.size());
    }
    // Each branch above has added at least one end, so the requested size is never zero. The
    // outputs are written only after the last failure return, so an error leaves them untouched.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PATH_SEGMENT) * ends.size());
    if (!h) return FSERR_NOMEM;
    auto* segments = static_cast<PATH_SEGMENT*>(GlobalLock(h));
    for (size_t i = 0; i < ends.size(); ++i) {
        segments[i].pixel_width = static_cast<WORD>(width_of(ends[i]));
        segments[i].char_count = static_cast<WORD>(ends[i]);
    }
    GlobalUnlock(h);
    *lphSegments = h;
    *lpCount = static_cast<WORD>(ends.size());
    *lpFullWidth = width_of(path.size());
    return 0;
}

int ShortenPath(int nOSType, LPCSTR lpPath, int nMax, LPSTR lpOut, int nSize) {
    const std::string path = lpPath ? lpPath : "";
    std::string out;
    if (static_cast<int>(path.size()) < nMax) {
        out = path;
    } else {
        Syntax s = syntax_of(nOSType);
        if (nOSType == FSOS_OS2) s = Syntax::none; // its separator for shortening is "."
        char sep = separator_of(s);
        std::string prefix;
        if (s == Syntax::backslash || s == Syntax::slash || s == Syntax::macintosh) {
            prefix = path.substr(0, std::min<size_t>(path.find(sep), 64));
        } else if (s == Syntax::vms) {
            prefix = path.substr(0, std::min<size_t>(path.find('['), 64));
            sep = '.';
        } else {
            sep = '.';
        }
        // With no separator in a path of up to 64 characters the prefix is the whole path, which
        // would repeat it before the dots.
        if (prefix.size() == path.size()) prefix.clear();
        // "C:\alpha\beta\gamma" has 19 characters; with nMax 15 the skip is 2 + 3 + 19 - 15 + 1 =
        // 10, inside "beta", so the cut moves on to the next separator at 13 and gives
        // "C:...\gamma". Without a later separator it stays inside the name.
        const long skip =
            static_cast<long>(prefix.size() + 3) + static_cast<long>(path.size()) - nMax + 1;
        size_t start = static_cast<size_t>(std::max(0L, skip));
        if (start > path.size()) start = path.size();
        if (start > 0 && path[start - 1] != sep) {
            const size_t next = path.find(sep, start);
            if (next != std::string::npos) start = next;
        }
        out = prefix + "..." + path.substr(start);
        if (s == Syntax::vms) out += ']';
        if (s == Syntax::macintosh) out += ':';
    }
    lstrcpynA(lpOut, out.c_str(), nSize);
    return lstrlenA(lpOut);
}

// "a:b" is refused for FSOS_MACINTOSH but accepted for FSOS_UNIX; a null pattern counts as empty
// and passes.
bool PatternHasSeparator(int nOSType, LPCSTR lpPattern) {
    const char* refused = "";
    switch (nOSType) {
    case FSOS_DOS:
    case FSOS_KESTRIX:
    case FSOS_OS2:
    case FSOS_NT_DOS:
    case FSOS_NT_UNIX:
    case FSOS_WIN95:
        refused = ":/\\";
        break;
    case FSOS_UNIX:
        refused = "/\\";
        break;
    case FSOS_MACINTOSH:
        refused = ":";
        break;
    case FSOS_MVS:
    case FSOS_VM:
    case FSOS_VMS:
        refused = "$/[\\";
        break;
    default:
        break;
    }
    return std::string_view(lpPattern ? lpPattern : "").find_first_of(refused) !=
           std::string_view::npos;
}
