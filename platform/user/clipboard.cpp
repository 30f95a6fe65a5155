// The desktop's clipboard: who has it open and who owns it, the formats it holds, in a shared
// region; each format's bytes in a file of the desktop directory, so that any process of the
// desktop reads what another one put there. Text formats are made from one another as Win32
// makes them, and a format promised with a null handle is rendered by its owner on demand.
#include "clipboard_bridge.h"
#include "own_process.h"
#include "desktop/desktop_channel.h"
#include "desktop/shared_region.h"
#include "last_error.h"
#include "message_queue.h"
#include "messages.h"
#include "remote_windows.h"
#include "root.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvt::user {
namespace {

constexpr uint32_t clipboard_magic = 0x4B434C50; // "KCLP"
constexpr size_t max_formats = 64;
// How long EmptyClipboard waits for the previous owner to take note.
constexpr UINT destroy_notice_timeout_ms = 5000;
constexpr UINT render_timeout_ms = 30000;

struct FormatSlot {
    uint32_t format;
    uint32_t delayed; // promised with a null handle, rendered by the owner when asked
    uint64_t size;
    char file[48]; // the data's file in the desktop directory; empty while delayed
};

struct ClipboardRegion {
    RegionHeader header;
    int32_t open_pid;
    uint32_t open_thread;
    uint64_t open_start;
    uint32_t open_hwnd;
    uint32_t owner_hwnd;
    int32_t owner_pid;
    uint32_t sequence; // every change
    uint64_t owner_start;
    uint32_t content_id; // one per EmptyClipboard: names the content the formats belong to
    uint32_t outside;    // the content belongs to an owner outside the desktop
    uint32_t format_count;
    uint32_t reserved;
    FormatSlot formats[max_formats];
};

ClipboardRegion* region() {
    static ClipboardRegion* r = reinterpret_cast<ClipboardRegion*>(
        kvt::map_region("clipboard.table", sizeof(ClipboardRegion), clipboard_magic, nullptr));
    return r;
}

// What this process holds of the clipboard: the handles GetClipboardData handed out and the
// ones SetClipboardData was given, each valid while its content lasts.
struct CachedHandle {
    uint32_t content_id;
    UINT format;
    HGLOBAL handle;
    bool fetched; // a copy made for GetClipboardData, freed at CloseClipboard
};

struct ClipboardState {
    std::mutex mutex;
    std::vector<CachedHandle> handles;
    bool changed_while_open = false;
    ClipboardBridge* bridge = nullptr;
    uint32_t next_file = 0;
};

ClipboardState& state() {
    static auto* s = new ClipboardState;
    return *s;
}

HWND to_hwnd(uint32_t value) {
    return reinterpret_cast<HWND>(uintptr_t(value));
}
uint32_t from_hwnd(HWND hwnd) {
    return uint32_t(reinterpret_cast<uintptr_t>(hwnd));
}

std::string data_path(const char* file) {
    return kvt::desktop_dir() + "/" + file;
}

bool opened_by_caller(const ClipboardRegion& r) {
    return r.open_pid == kvt::own_pid() && r.open_thread == current_thread_id();
}

bool opener_alive(const ClipboardRegion& r) {
    if (r.open_pid == 0) return false;
    return kvt::process_alive(r.open_pid, r.open_start) &&
           kvt::thread_alive(r.open_pid, pid_t(r.open_thread));
}

bool owner_alive(const ClipboardRegion& r) {
    return r.owner_pid != 0 && kvt::process_alive(r.owner_pid, r.owner_start);
}

FormatSlot* find_slot(ClipboardRegion& r, UINT format) {
    for (uint32_t i = 0; i < r.format_count && i < max_formats; ++i)
        if (r.formats[i].format == format) return &r.formats[i];
    return nullptr;
}

void drop_slot_data(FormatSlot& slot) {
    if (slot.file[0]) ::unlink(data_path(slot.file).c_str());
    slot.file[0] = 0;
    slot.size = 0;
}

// Frees this process's handles of contents that are gone (and, with close, every copy).
void release_stale_handles(uint32_t current_content, bool close) {
    std::vector<HGLOBAL> to_free;
    {
        std::lock_guard lock(state().mutex);
        std::erase_if(state().handles, [&](const CachedHandle& h) {
            bool stale = h.content_id != current_content || (close && h.fetched);
            if (stale) to_free.push_back(h.handle);
            return stale;
        });
    }
    for (HGLOBAL h : to_free) GlobalFree(h);
}

HGLOBAL cached_handle(uint32_t content_id, UINT format) {
    std::lock_guard lock(state().mutex);
    for (const CachedHandle& h : state().handles)
        if (h.content_id == content_id && h.format == format) return h.handle;
    return nullptr;
}

void cache_handle(uint32_t content_id, UINT format, HGLOBAL handle, bool fetched) {
    HGLOBAL replaced = nullptr;
    {
        std::lock_guard lock(state().mutex);
        for (auto it = state().handles.begin(); it != state().handles.end(); ++it) {
            if (it->content_id == content_id && it->format == format) {
                if (it->handle != handle) replaced = it->handle;
                state().handles.erase(it);
                break;
            }
        }
        state().handles.push_back({content_id, format, handle, fetched});
    }
    if (replaced) GlobalFree(replaced);
}

bool write_data_file(const char* file, const void* data, size_t size) {
    std::string path = data_path(file);
    // A fresh file of our own, never one that a name already there leads to.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const auto* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    ::close(fd);
    return ::rename(temp.c_str(), path.c_str()) == 0;
}

std::optional<std::string> read_data_file(const char* file, uint64_t size) {
    int fd = ::open(data_path(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string data(size_t(size), '\0');
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != data.size()) return std::nullopt; // cut short: refuse rather than hand out half
    return data;
}

HGLOBAL to_global(std::string_view bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!h) return nullptr;
    if (void* p = GlobalLock(h)) {
        if (!bytes.empty())
            std::memcpy(p, bytes.data(), bytes.size());
        else
            static_cast<char*>(p)[0] = 0;
        GlobalUnlock(h);
    }
    return h;
}

// ---- Text formats made from one another -----------------------------------------------------

constexpr std::array<UINT, 3> text_formats = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT};

bool is_text_format(UINT format) {
    return std::find(text_formats.begin(), text_formats.end(), format) != text_formats.end();
}

// The text of a format's bytes up to its terminator, as UTF-16.
std::u16string decode_text(UINT format, std::string_view bytes) {
    std::u16string wide;
    if (format == CF_UNICODETEXT) {
        size_t count = bytes.size() / sizeof(WCHAR);
        const auto* units = reinterpret_cast<const WCHAR*>(bytes.data());
        size_t n = 0;
        while (n < count && units[n]) ++n;
        wide.assign(units, units + n);
        return wide;
    }
    std::string_view text = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    if (text.empty()) return wide;
    UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    int n = MultiByteToWideChar(page, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return wide;
    wide.resize(size_t(n));
    MultiByteToWideChar(page, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

// A format's bytes for the text, terminator included.
std::string encode_text(UINT format, const std::u16string& wide) {
    if (format == CF_UNICODETEXT) {
        std::string bytes(reinterpret_cast<const char*>(wide.c_str()),
                          (wide.size() + 1) * sizeof(WCHAR));
        return bytes;
    }
    UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    std::string bytes;
    if (!wide.empty()) {
        int n = WideCharToMultiByte(page, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
        if (n > 0) {
            bytes.resize(size_t(n));
            WideCharToMultiByte(page, 0, wide.data(), int(wide.size()), bytes.data(), n, nullptr,
                                nullptr);
        }
    }
    bytes.push_back('\0');
    return bytes;
}

// The text format a missing one is made from: the first text format the clipboard holds.
std::optional<UINT> synthesis_source(ClipboardRegion& r, UINT format) {
    if (!is_text_format(format) || find_slot(r, format)) return std::nullopt;
    for (uint32_t i = 0; i < r.format_count && i < max_formats; ++i)
        if (is_text_format(r.formats[i].format)) return r.formats[i].format;
    return std::nullopt;
}

// Formats in enumeration order: those put there, then those made from them.
std::vector<UINT> listed_formats(ClipboardRegion& r) {
    std::vector<UINT> formats;
    for (uint32_t i = 0; i < r.format_count && i < max_formats; ++i)
        formats.push_back(r.formats[i].format);
    for (UINT f : text_formats)
        if (synthesis_source(r, f)) formats.push_back(f);
    return formats;
}

// ---- Reading ----------------------------------------------------------------------------

// The bytes of a format the clipboard holds itself, asking its owner (or the outside
// owner) to render a promised one. Called without the region's lock.
std::optional<std::string> read_stored(ClipboardRegion& r, UINT format) {
    HWND owner = nullptr;
    bool outside = false;
    {
        RegionLock lock(&r.header);
        FormatSlot* slot = find_slot(r, format);
        if (!slot) return std::nullopt;
        if (!slot->delayed) return read_data_file(slot->file, slot->size);
        outside = r.outside != 0;
        if (!outside && owner_alive(r)) owner = to_hwnd(r.owner_hwnd);
    }
    if (outside) {
        ClipboardBridge* bridge;
        {
            std::lock_guard lock(state().mutex);
            bridge = state().bridge;
        }
        if (!bridge || format != CF_TEXT) return std::nullopt;
        auto text = bridge->fetch_outside_text();
        if (!text) return std::nullopt;
        std::string bytes = *text;
        bytes.push_back('\0');
        return bytes;
    }
    if (!owner) return std::nullopt;
    LRESULT ignored;
    send_message_with(owner, WM_RENDERFORMAT, WPARAM(format), 0,
                      {SMTO_ABORTIFHUNG, render_timeout_ms}, &ignored);
    RegionLock lock(&r.header);
    FormatSlot* slot = find_slot(r, format);
    if (!slot || slot->delayed) return std::nullopt;
    return read_data_file(slot->file, slot->size);
}

std::optional<std::string> read_format(ClipboardRegion& r, UINT format) {
    std::optional<UINT> source;
    {
        RegionLock lock(&r.header);
        source = synthesis_source(r, format);
    }
    if (!source) return read_stored(r, format);
    auto bytes = read_stored(r, *source);
    if (!bytes) return std::nullopt;
    return encode_text(format, decode_text(*source, *bytes));
}

// Installs a format's slot (its data already in `file`, or promised when file is null).
bool install_format(ClipboardRegion& r, UINT format, const char* file, uint64_t size) {
    FormatSlot* slot = find_slot(r, format);
    if (!slot) {
        if (r.format_count >= max_formats) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        slot = &r.formats[r.format_count++];
        *slot = {};
        slot->format = format;
    } else {
        drop_slot_data(*slot);
    }
    slot->delayed = file ? 0 : 1;
    slot->size = size;
    if (file) std::snprintf(slot->file, sizeof slot->file, "%s", file);
    ++r.sequence;
    return true;
}

void empty_locked(ClipboardRegion& r) {
    for (uint32_t i = 0; i < r.format_count && i < max_formats; ++i) drop_slot_data(r.formats[i]);
    r.format_count = 0;
    r.outside = 0;
    ++r.content_id;
    ++r.sequence;
}

ClipboardRegion* reachable_region() {
    ClipboardRegion* r = region();
    if (!r && GetLastError() == 0) SetLastError(ERROR_ACCESS_DENIED);
    return r;
}

} // namespace

void set_clipboard_bridge(ClipboardBridge* bridge) {
    std::lock_guard lock(state().mutex);
    state().bridge = bridge;
}

void outside_clipboard_changed() {
    ClipboardRegion* r = region();
    if (!r) return;
    HWND previous_owner = nullptr;
    {
        RegionLock lock(&r->header);
        if (owner_alive(*r)) previous_owner = to_hwnd(r->owner_hwnd);
        empty_locked(*r);
        r->owner_hwnd = 0;
        r->owner_pid = 0;
        r->owner_start = 0;
        r->outside = 1;
        install_format(*r, CF_TEXT, nullptr, 0);
    }
    // Called from the display's event handling: no waiting on the old owner.
    if (previous_owner) SendNotifyMessageA(previous_owner, WM_DESTROYCLIPBOARD, 0, 0);
}

std::optional<std::string> clipboard_text_for_outside() {
    ClipboardRegion* r = region();
    if (!r) return std::nullopt;
    {
        RegionLock lock(&r->header);
        if (r->outside) return std::nullopt; // it is the outside owner's own text
    }
    auto bytes = read_format(*r, CF_TEXT);
    if (!bytes) return std::nullopt;
    return std::string(bytes->c_str());
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    if (hWndNewOwner && !IsWindow(hWndNewOwner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ClipboardRegion* r = reachable_region();
    if (!r) return FALSE;
    uint32_t content;
    {
        kvt::RegionLock lock(&r->header);
        if (r->open_pid != 0 && !opened_by_caller(*r) && opener_alive(*r)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Free, left open by a thread that has ended, or opened again by its opener.
        if (!opened_by_caller(*r)) {
            std::lock_guard state_lock(state().mutex);
            state().changed_while_open = false;
        }
        r->open_pid = kvt::own_pid();
        r->open_thread = current_thread_id();
        r->open_start = kvt::own_start_time();
        r->open_hwnd = from_hwnd(hWndNewOwner);
        content = r->content_id;
    }
    release_stale_handles(content, false);
    return TRUE;
}

KVT_API BOOL WINAPI CloseClipboard(void) {
    ClipboardRegion* r = reachable_region();
    if (!r) return FALSE;
    uint32_t content;
    {
        kvt::RegionLock lock(&r->header);
        if (!opened_by_caller(*r)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        r->open_pid = 0;
        r->open_thread = 0;
        r->open_start = 0;
        r->open_hwnd = 0;
        content = r->content_id;
        kvt::publish_change(r->header);
    }
    release_stale_handles(content, true);
    ClipboardBridge* bridge;
    bool changed;
    {
        std::lock_guard lock(state().mutex);
        bridge = state().bridge;
        changed = state().changed_while_open;
        state().changed_while_open = false;
    }
    if (changed && bridge) bridge->clipboard_changed();
    return TRUE;
}

KVT_API BOOL WINAPI EmptyClipboard(void) {
    ClipboardRegion* r = reachable_region();
    if (!r) return FALSE;
    HWND previous_owner = nullptr;
    uint32_t content;
    {
        kvt::RegionLock lock(&r->header);
        if (!opened_by_caller(*r)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        if (owner_alive(*r)) previous_owner = to_hwnd(r->owner_hwnd);
        empty_locked(*r);
        r->owner_hwnd = r->open_hwnd;
        r->owner_pid = r->open_hwnd ? kvt::own_pid() : 0;
        r->owner_start = r->open_hwnd ? r->open_start : 0;
        content = r->content_id;
        kvt::publish_change(r->header);
    }
    {
        std::lock_guard lock(state().mutex);
        state().changed_while_open = true;
    }
    release_stale_handles(content, false);
    // Not under the lock: the old owner may be another process that reads the clipboard in
    // answer. A hung one does not hold us up for long.
    if (previous_owner) {
        LRESULT ignored;
        send_message_with(previous_owner, WM_DESTROYCLIPBOARD, 0, 0,
                          {SMTO_ABORTIFHUNG, destroy_notice_timeout_ms}, &ignored);
    }
    return TRUE;
}

KVT_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    if (uFormat == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ClipboardRegion* r = reachable_region();
    if (!r) return nullptr;
    // The data goes to its file first, so the lock is not held while it is written.
    char file[48] = {};
    uint64_t size = 0;
    if (hMem) {
        HGLOBAL block = static_cast<HGLOBAL>(hMem);
        size = GlobalSize(block);
        const void* data = GlobalLock(block);
        if (!data) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        uint32_t n;
        {
            std::lock_guard lock(state().mutex);
            n = state().next_file++;
        }
        std::snprintf(file, sizeof file, "clipboard-%d-%u", int(kvt::own_pid()), n);
        bool written = write_data_file(file, data, size_t(size));
        GlobalUnlock(block);
        if (!written) {
            kvt::set_last_error_from_errno();
            return nullptr;
        }
    }
    uint32_t content;
    {
        kvt::RegionLock lock(&r->header);
        FormatSlot* promised = find_slot(*r, uFormat);
        // The opener may set anything; the owner may also render a format it promised,
        // while another program has the clipboard open and is waiting for it.
        bool rendering = promised && promised->delayed && hMem && r->owner_pid == kvt::own_pid() &&
                         kvt::process_alive(r->owner_pid, r->owner_start);
        if (!opened_by_caller(*r) && !rendering) {
            if (file[0]) ::unlink(data_path(file).c_str());
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        if (!install_format(*r, uFormat, hMem ? file : nullptr, size)) {
            if (file[0]) ::unlink(data_path(file).c_str());
            return nullptr;
        }
        content = r->content_id;
        kvt::publish_change(r->header);
    }
    {
        std::lock_guard lock(state().mutex);
        state().changed_while_open = true;
    }
    // The clipboard owns the block now; it stays this format's handle here while the
    // content lasts.
    if (hMem) cache_handle(content, uFormat, static_cast<HGLOBAL>(hMem), false);
    return hMem;
}

KVT_API HANDLE WINAPI GetClipboardData(UINT uFormat) {
    ClipboardRegion* r = reachable_region();
    if (!r) return nullptr;
    uint32_t content;
    {
        kvt::RegionLock lock(&r->header);
        if (!opened_by_caller(*r)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        content = r->content_id;
    }
    if (HGLOBAL h = cached_handle(content, uFormat)) return h;
    auto bytes = read_format(*r, uFormat);
    if (!bytes) return nullptr;
    HGLOBAL h = to_global(*bytes);
    if (h) cache_handle(content, uFormat, h, true);
    return h;
}

KVT_API BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    ClipboardRegion* r = region();
    if (!r || format == 0) return FALSE;
    kvt::RegionLock lock(&r->header);
    return find_slot(*r, format) || synthesis_source(*r, format) ? TRUE : FALSE;
}

KVT_API int WINAPI CountClipboardFormats(void) {
    ClipboardRegion* r = region();
    if (!r) return 0;
    kvt::RegionLock lock(&r->header);
    return int(listed_formats(*r).size());
}

KVT_API UINT WINAPI EnumClipboardFormats(UINT format) {
    ClipboardRegion* r = reachable_region();
    if (!r) return 0;
    kvt::RegionLock lock(&r->header);
    if (!opened_by_caller(*r)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    std::vector<UINT> formats = listed_formats(*r);
    auto it = formats.begin();
    if (format != 0) {
        it = std::find(formats.begin(), formats.end(), format);
        if (it != formats.end()) ++it;
    }
    SetLastError(ERROR_SUCCESS); // 0 at the end is not a failure
    return it == formats.end() ? 0 : *it;
}

KVT_API HWND WINAPI GetClipboardOwner(void) {
    ClipboardRegion* r = region();
    if (!r) return nullptr;
    kvt::RegionLock lock(&r->header);
    return owner_alive(*r) ? to_hwnd(r->owner_hwnd) : nullptr;
}

KVT_API HWND WINAPI GetOpenClipboardWindow(void) {
    ClipboardRegion* r = region();
    if (!r) return nullptr;
    kvt::RegionLock lock(&r->header);
    return opener_alive(*r) ? to_hwnd(r->open_hwnd) : nullptr;
}

KVT_API DWORD WINAPI GetClipboardSequenceNumber(void) {
    ClipboardRegion* r = region();
    if (!r) return 0;
    kvt::RegionLock lock(&r->header);
    return r->sequence;
}

KVT_API UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat) {
    if (!lpszFormat || IS_INTRESOURCE(lpszFormat) || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Registered names are global atoms, so every process of the desktop gets the same number.
    ATOM atom = GlobalAddAtomA(lpszFormat);
    if (atom != 0 && atom < 0xC000) {
        SetLastError(ERROR_INVALID_PARAMETER); // "#123" names a number, not a format
        return 0;
    }
    return atom;
}

KVT_API int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    if (format < 0xC000 || format > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER); // the predefined formats have no names
        return 0;
    }
    return int(GlobalGetAtomNameA(ATOM(format), lpszFormatName, cchMaxCount));
}

} // extern "C"
