// The shell's drag-and-drop functions and the HDROP record: a DROPFILES header followed by
// NUL-terminated paths and a final NUL, in one moveable global block as Win32 lays it out.
#include "drop_files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace kvt::user {
namespace {

// A locked view of an HDROP's block; the parsing never reads past the block's size, so a
// record built by hand with a bad offset or missing terminator cannot run off its end.
class DropView {
  public:
    // Every failure leaves base_ null, which is what valid() tests; header() and paths() may be
    // called only when it returns true.
    explicit DropView(HDROP drop) : handle_(reinterpret_cast<HGLOBAL>(drop)) {
        if (!handle_) {
            SetLastError(ERROR_INVALID_HANDLE);
            return;
        }
        size_ = GlobalSize(handle_);
        base_ = static_cast<const BYTE*>(GlobalLock(handle_));
        // A block too short for the header is unlocked here, because clearing base_ keeps the
        // destructor from doing it.
        if (base_ && size_ < sizeof(DROPFILES)) {
            GlobalUnlock(handle_);
            base_ = nullptr;
            SetLastError(ERROR_INVALID_PARAMETER);
        }
    }
    ~DropView() {
        if (base_) GlobalUnlock(handle_);
    }
    // A copy would unlock the same block a second time in its destructor.
    DropView(const DropView&) = delete;
    DropView& operator=(const DropView&) = delete;

    bool valid() const { return base_ != nullptr; }
    DROPFILES header() const {
        DROPFILES h;
        std::memcpy(&h, base_, sizeof h);
        return h;
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        DROPFILES h = header();
        // The list must start after the header and inside the block. This also keeps the
        // subtraction size_ - h.pFiles below from wrapping around.
        if (h.pFiles < sizeof(DROPFILES) || h.pFiles >= size_) return out;
        if (h.fWide) return wide_paths(h.pFiles);
        std::string_view text(reinterpret_cast<const char*>(base_) + h.pFiles, size_ - h.pFiles);
        // An empty string ends the list: "a", NUL, "b", NUL, NUL gives two paths. Running out of
        // bytes ends it as well.
        while (!text.empty() && text.front() != '\0') {
            size_t end = text.find('\0');
            if (end == std::string_view::npos) break; // unterminated: not a path
            out.emplace_back(text.substr(0, end));
            text.remove_prefix(end + 1);
        }
        return out;
    }

  private:
    // Paths in UTF-16, given back in UTF-8 (the "A" functions' code page).
    std::vector<std::string> wide_paths(size_t offset) const {
        std::vector<std::string> out;
        std::string current;
        // Each unit is put together from two bytes, low byte first, so an odd offset in pFiles
        // causes no misaligned read.
        auto unit_at = [&](size_t at) { return char16_t(base_[at] | (base_[at + 1] << 8)); };
        // Both bytes of a unit must lie inside the block; a single byte left at the end is
        // ignored.
        for (size_t at = offset; at + 1 < size_; at += 2) {
            char32_t c = unit_at(at);
            if (c == 0) {
                // A zero unit with nothing gathered since the last one is the terminator of the
                // whole list.
                if (current.empty()) return out;
                out.push_back(std::move(current));
                current.clear();
                continue;
            }
            // A high surrogate is joined with the low one after it, if that still fits in the
            // block: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && at + 3 < size_) {
                char32_t low = unit_at(at + 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    // Skips the low surrogate; the loop's own step then moves past the pair.
                    at += 2;
                }
            }
            append_utf8(current, c);
        }
        return out; // an unterminated last path is dropped
    }

    // The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9, and
    // 0x20AC becomes E2 82 AC.
    static void append_utf8(std::string& s, char32_t c) {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }

    HGLOBAL handle_;
    SIZE_T size_ = 0;
    const BYTE* base_ = nullptr;
};

bool accepts_files(HWND hwnd) {
    return (DWORD(GetWindowLongA(hwnd, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES) != 0;
}

} // namespace

HDROP make_drop_handle(POINT pt, bool nonclient, std::span<const std::string> dos_paths) {
    // The extra byte is the NUL that closes the list. Paths of 4 and 5 characters need 5 + 6 + 1 =
    // 12 bytes after the header. An empty path would read as the end of the list.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : dos_paths) size += p.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    if (!block) return nullptr;
    auto* base = static_cast<BYTE*>(GlobalLock(block));
    if (!base) {
        GlobalFree(block);
        return nullptr;
    }
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.pt = pt;
    header.fNC = nonclient ? TRUE : FALSE;
    header.fWide = FALSE;
    std::memcpy(base, &header, sizeof header);
    BYTE* at = base + sizeof(DROPFILES);
    for (const std::string& p : dos_paths) {
        std::memcpy(at, p.data(), p.size());
        at += p.size() + 1; // the block is zeroed: the NUL is there already
    }
    GlobalUnlock(block);
    // The handle, not the locked address, is returned, and the caller owns the block until it is
    // passed on or freed with DragFinish.
    return reinterpret_cast<HDROP>(block);
}

HWND drop_target_at(POINT screen) {
    HWND hwnd = WindowFromPoint(screen);
    while (hwnd && !accepts_files(hwnd)) {
        // The climb stops at the first window that is not a child. For a popup GetParent gives the
        // owner, which must not receive a drop made on the popup.
        if (!(DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    // A disabled window that accepts files ends the search with null; its ancestors are not tried
    // in its place.
    if (!hwnd || !IsWindowEnabled(hwnd)) return nullptr;
    return hwnd;
}

HWND drop_files_at(POINT screen, std::span<const std::string> dos_paths) {
    if (dos_paths.empty()) return nullptr;
    HWND target = drop_target_at(screen);
    if (!target) return nullptr;
    POINT client = screen;
    ScreenToClient(target, &client);
    RECT area{};
    GetClientRect(target, &area);
    // The target may be hit on its caption or border. The record then keeps the screen point and
    // sets fNC, so that DragQueryPoint returns FALSE.
    bool nonclient = !PtInRect(&area, client);
    HDROP drop = make_drop_handle(nonclient ? screen : client, nonclient, dos_paths);
    if (!drop) return nullptr;
    // Once posted, the block belongs to the receiver, which frees it with DragFinish. If posting
    // fails nobody else has the handle, so it is freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        DragFinish(drop);
        return nullptr;
    }
    return target;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (!IsWindow(hWnd)) return;
    LONG ex_style = GetWindowLongA(hWnd, GWL_EXSTYLE);
    LONG wanted = fAccept ? (ex_style | WS_EX_ACCEPTFILES) : (ex_style & ~WS_EX_ACCEPTFILES);
    if (wanted != ex_style) SetWindowLongA(hWnd, GWL_EXSTYLE, wanted);
}

KVT_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    // The view keeps the block locked until the function returns. Each call parses the list again,
    // so nothing is remembered between queries.
    DropView view(hDrop);
    if (!view.valid()) return 0;
    std::vector<std::string> paths = view.paths();
    // This index asks for the number of paths and must be tested before the range check, which
    // would reject it.
    if (iFile == 0xFFFFFFFF) return UINT(paths.size());
    if (iFile >= paths.size()) return 0;
    const std::string& path = paths[iFile];
    // The length leaves out the NUL, so a caller sizing a buffer from it has to add one.
    if (!lpszFile) return UINT(path.size());
    // cch is unsigned, so cch - 1 would wrap to a huge limit for zero.
    if (cch == 0) return 0;
    // A longer path is cut to leave room for the NUL: with cch 5, an 8-character path gives 4
    // characters and returns 4.
    size_t n = std::min<size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = '\0';
    return UINT(n);
}

KVT_API BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    DropView view(hDrop);
    if (!view.valid() || !lppt) return FALSE;
    DROPFILES header = view.header();
    *lppt = header.pt;
    // The point is filled in for both results; FALSE here means that it is in screen coordinates.
    return header.fNC ? FALSE : TRUE;
}

KVT_API void WINAPI DragFinish(HDROP hDrop) {
    if (hDrop) GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}

} // extern "C"
