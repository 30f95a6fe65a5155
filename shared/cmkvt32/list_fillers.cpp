// Filling list windows: the drives with their labels, and a directory tree walked depth first
// (a directory reached again through a link is not entered twice on one branch).
#include "cmkvt32.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sends lines of text to a window with an add message chosen by the caller. The drive list asks
// the platform about each letter and widens the window's scroll range to fit the longest line. The
// directory list changes into the start directory and lets TreeWalk recurse, listing a directory
// before those below it. The walk searches relative to the process's current directory, so a
// directory must be current before it is listed, and the caller's directory is put back at the
// end.
constexpr size_t directory_limit = 255;
constexpr int extent_margin = 4;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::optional<std::string> current_directory() {
    std::array<char, MAX_PATH + 1> text{};
    DWORD length = GetCurrentDirectoryA(DWORD(text.size()), text.data());
    if (length == 0 || length >= text.size()) return std::nullopt;
    return std::string(text.data(), length);
}

// The label a drive is listed with, or nullopt for a drive that is not listed.
std::optional<std::string> drive_label(char letter, bool remote_names) {
    std::string root = std::string(1, letter) + ":";
    switch (GetDriveTypeA(root.c_str())) {
    case DRIVE_UNKNOWN:
    case DRIVE_NO_ROOT_DIR:
        return std::nullopt;
    case DRIVE_REMOTE:
        if (!remote_names) return std::nullopt;
        // The platform keeps no record of what a network drive is connected to.
        return std::string("Network");
    default:
        // Listed without a label, so drive c shows as "c: ".
        return std::string();
    }
}

int text_width(HWND window, const std::string& text) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    // A fresh device context does not carry the window's font, so measuring without selecting it
    // would give the wrong width. Zero means the window uses the system font.
    HGDIOBJ font = HGDIOBJ(SendMessageA(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    // The window's font must not stay selected in a context that is being released.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size.cx;
}

// What identifies a directory however it is reached.
struct DirectoryIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

std::optional<DirectoryIdentity> identity_of(const std::string& directory) {
    HANDLE handle =
        CreateFileA(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return DirectoryIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                             information.nFileIndexLow};
}

// Closes a search handle when its scope ends. Each level of the recursion holds one open, and
// copying is barred because two owners would close the same handle twice.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (valid()) FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

class TreeWalk {
  public:
    TreeWalk(HWND list, UINT add_message) : list_(list), add_message_(add_message) {}

    // Lists the current directory and, below it, every directory not already on the branch.
    void list_current(const std::string& directory) {
        // A directory that cannot be identified is still listed and searched, but it is not put on
        // the branch and so cannot be recognised further down.
        std::optional<DirectoryIdentity> identity = identity_of(directory);
        if (identity && std::find(branch_.begin(), branch_.end(), *identity) != branch_.end())
            return;
        // Only the displayed copy is lowered; the path used for changing directory keeps its case.
        std::string shown = lower(directory);
        SendMessageA(list_, add_message_, 0, LPARAM(shown.c_str()));
        // Paired with the pop at the end: the branch holds only the directories from the start
        // down to this one, so the same directory may be listed again on a separate branch.
        if (identity) branch_.push_back(*identity);

        WIN32_FIND_DATAA entry{};
        FindHandle find(FindFirstFileA("*.*", &entry));
        for (bool more = find.valid(); more; more = FindNextFileA(find.get(), &entry)) {
            std::string_view name = entry.cFileName;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            if (name == "." || name == "..") continue;
            // Skips the directory together with everything below it.
            if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
            std::string child = directory;
            // A root such as "c:\" already ends in a backslash, so its child is "c:\docs" and not
            // "c:\\docs".
            if (child.empty() || child.back() != '\\') child += '\\';
            child += name;
            if (child.size() > directory_limit) continue;
            // A directory that cannot be entered is left out of the list.
            if (!SetCurrentDirectoryA(child.c_str())) continue;
            list_current(child);
            SetCurrentDirectoryA(directory.c_str());
        }
        if (identity) branch_.pop_back();
    }

  private:
    HWND list_;
    UINT add_message_;
    std::vector<DirectoryIdentity> branch_;
};

} // namespace

extern "C" {

void WINAPI DisplayDriveList(HWND hList, UINT uAddMessage, int bRemoteNames) {
    int widest = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::optional<std::string> label = drive_label(letter, bRemoteNames != 0);
        if (!label) continue;
        std::array<char, 300> line{};
        std::snprintf(line.data(), line.size(), "%c: %s", letter, label->c_str());
        // Lowers the label too, so a network drive shows as "n: network".
        std::string text = lower(line.data());
        SendMessageA(hList, uAddMessage, 0, LPARAM(text.c_str()));
        // Keeps the largest width so far, so a short line never narrows the range: widths 60 and
        // then 20 both set 64.
        widest = std::max(widest, text_width(hList, text));
        SendMessageA(hList, LB_SETHORIZONTALEXTENT, WPARAM(widest + extent_margin), 0);
    }
}

void WINAPI FindSubdirectoriesKVT(HWND hList, LPCSTR lpDirectory, UINT uAddMessage) {
    std::optional<std::string> remembered = current_directory();
    if (lpDirectory && SetCurrentDirectoryA(lpDirectory)) {
        // Reading the directory back turns a relative argument into a full path, from which the
        // paths of all children are built.
        if (std::optional<std::string> start = current_directory())
            TreeWalk(hList, uAddMessage).list_current(*start);
    }
    MSG message{};
    // Handles at most one waiting message for the list window and does not wait if there is none.
    if (PeekMessageA(&message, hList, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (remembered) SetCurrentDirectoryA(remembered->c_str());
}

} // extern "C"
