// The Edit menu on the active display's names: to the clipboard, to a text file, and Select
// All.
#include "display.h"
#include "program_state.h"
#include "resource_ids.h"
#include "shell.h"

#include "kvtut32.h"
#include "win/commdlg.h"
#include "win/kernel.h"

#include <cstring>
#include <string>

namespace {

// Turns the active display's selection into text for the clipboard or a file, and marks all
// entries as selected. Both copy commands get their text from selection_text, which reads the
// EIF_SELECTED flags that SelectAllFiles sets. The display state and its entry blocks are locked
// only while they are read or changed, and each lock has its matching unlock. The name of the last
// file written to is kept for the next save dialog.
std::string handle_text(HGLOBAL h) {
    if (!h) return {};
    auto* p = static_cast<LPCSTR>(GlobalLock(h));
    std::string out = p ? p : "";
    GlobalUnlock(h);
    return out;
}

// The selected entries in display order, each name (brief) or detail line (detailed) with CR LF.
bool selection_text(std::string* out) {
    // False means there is no display to read. A display with nothing selected still gives true,
    // with an empty text.
    HWND display = ActiveDisplay(nullptr, nullptr, nullptr);
    LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr;
    if (!s) return false;
    out->clear();
    if (s->entry_index && s->entries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->entries));
        const bool detailed = (s->flags & DSF_DETAILED) != 0;
        for (int i = 0; i < array->wCount; ++i) {
            // The loop follows the index, not the entry array, which is what gives display order.
            if (!(index[i].bFlags & EIF_SELECTED)) continue;
            const DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            std::string line = detailed ? handle_text(e->hDetail) : handle_text(e->hName);
            // An entry without a detail line still gets its name, so no selected entry turns into
            // a blank line.
            if (detailed && line.empty()) line = handle_text(e->hName);
            *out += line + "\r\n";
        }
        GlobalUnlock(s->entries);
        GlobalUnlock(s->entry_index);
    }
    UnlockDisplayState(display);
    return true;
}

std::string last_names_file = "DIRLIST.TXT";

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which accented
    // letters can have as plain char.
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

int CopyFileNamesToClipboard(void) {
    std::string text;
    if (!selection_text(&text)) return -1;
    // The clipboard requires movable memory, and CF_TEXT a closing zero, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block) return -1;
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(Program().hMain)) {
        GlobalFree(block);
        return 0;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
    // after a failure it is still ours.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    CloseClipboard();
    return 0;
}

int CopyFileNamesToFile(void) {
    FILEMGR_STATE& p = Program();
    std::string text;
    if (!selection_text(&text)) return 0;
    char filter[256] = {};
    LoadFilterKVT(p.hResources, IDS_TEXTFILTER, filter, sizeof filter);
    char title[64];
    LoadProgramString(IDS_COPYTOFILE, title, sizeof title);
    char file[260];
    lstrcpynA(file, last_names_file.c_str(), sizeof file);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = p.hMain;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // Cancelling counts as a normal end and returns 0; -1 is kept for a failed write.
    if (!GetSaveFileNameA(&ofn)) return 0;
    last_names_file = file;
    HANDLE out =
        CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A short write counts as a failure too, as on a full disk.
    const bool ok =
        out != INVALID_HANDLE_VALUE &&
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!ok) {
        ErrorBox(p.hMain, IDS_SAVEFAILED, 0);
        return -1;
    }
    std::string dir = file;
    const size_t slash = dir.find_last_of('\\');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    // A file in a drive's root, such as C:\A.TXT, leaves "C:", which needs its backslash back to
    // match a display showing "C:\".
    if (dir.size() < 3) dir += '\\';
    for (const DISPLAY_SLOT& slot : p.slots) {
        if (!slot.in_use) continue;
        HWND display = DisplayWindowOf(slot.frame);
        char current[260];
        DisplayCurrentPath(display, current, sizeof current);
        // Windows paths ignore case, so both sides are compared in upper case. Each display on
        // that directory is refreshed, not just the active one.
        if (upper(current) != upper(dir)) continue;
        if (LPDISPLAY_STATE s = LockDisplayState(display)) {
            FreeDisplayEntries(s);
            UnlockDisplayState(display);
        }
        RefreshDisplay(display, 0);
    }
    return 0;
}

// Returns the number of entries marked, 0 for an empty display and -1 when there is no active one.
int SelectAllFiles(void) {
    HWND list = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, nullptr);
    LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr;
    if (!s) return -1;
    int count = 0;
    if (s->entry_index && s->entries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        count = EntryArrayCount(s->entries);
        for (int i = 0; i < count; ++i) index[i].bFlags |= EIF_SELECTED;
        GlobalUnlock(s->entry_index);
        s->selected = static_cast<WORD>(count);
        s->flags ^= DSF_ALLSELECTED;
    }
    // The state is unlocked before the repaint is requested and the buttons are updated.
    UnlockDisplayState(display);
    InvalidateRect(list, nullptr, TRUE);
    UpdateButtonStates(count);
    return count;
}
