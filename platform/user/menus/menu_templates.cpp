// LoadMenu and LoadMenuIndirect: menus built from MENU templates (a header, then per item its
// option word, an id unless it opens a popup, and its UTF-16 text) and from MENUEX templates
// (DWORD-aligned records of type, state, id, a popup/end word, text and a popup's help id).
// Every read is checked against the bytes there are, so a damaged template is refused.
#include "menus/menu.h"
#include "win/resource.h"

#include <cstring>
#include <span>

using namespace kvt::user::menus;

namespace {

// A template built in memory comes without a size: it is read up to this many bytes at most.
constexpr size_t unbounded_template_limit = 1 << 20;
// Marks the last item of its menu level in both template formats.
constexpr WORD end_of_level = 0x80;
// Limits the recursion. The root is read at depth 0, so a template nested to depth 33 is refused.
constexpr int deepest_level = 32;

// Reads little-endian values in sequence. The first read or seek past the end clears ok_ for good
// and later reads give 0, so callers can read a whole record and test ok() once. at_ never exceeds
// the size, which keeps the subtraction in word() from wrapping.
class TemplateReader {
  public:
    explicit TemplateReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    size_t offset() const { return at_; }
    void seek(size_t to) {
        if (to > bytes_.size()) ok_ = false;
        at_ = std::min(to, bytes_.size());
    }
    // Rounds up to a multiple of 4 counted from the start of the template: 13 becomes 16, and 16
    // stays.
    void align4() { seek((at_ + 3) & ~size_t(3)); }

    WORD word() {
        if (!ok_ || bytes_.size() - at_ < 2) return fail();
        // Put together byte by byte, so the data may start at an odd address: 0x34 0x12 gives
        // 0x1234.
        WORD v = WORD(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    DWORD dword() {
        DWORD low = word();
        return low | (DWORD(word()) << 16);
    }
    // A terminated UTF-16 string, converted to the ANSI code page.
    std::string text() {
        std::u16string wide;
        for (;;) {
            WORD c = word();
            if (!ok_) return {};
            if (c == 0) break;
            wide.push_back(char16_t(c));
        }
        // WideCharToMultiByte treats a length of 0 as an error, so empty text returns before the
        // call.
        if (wide.empty()) return {};
        // The first call only measures. The length is passed explicitly, so the count has no
        // terminator in it.
        int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                    int(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string out(size_t(std::max(n, 0)), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), int(wide.size()),
                                out.data(), n, nullptr, nullptr);
        return out;
    }

  private:
    WORD fail() {
        ok_ = false;
        return 0;
    }

    std::span<const BYTE> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Menus made while reading; all destroyed again when the template turns out to be damaged.
struct Building {
    std::vector<HMENU> made;
    HMENU make(bool popup) {
        HMENU m = popup ? CreatePopupMenu() : CreateMenu();
        if (m) made.push_back(m);
        return m;
    }
    void abandon() {
        for (HMENU m : made) DestroyMenu(m);
        made.clear();
    }
};

// Reads one level, up to and including the item marked as its last. A false result leaves the
// menus half built, for load_template to abandon.
bool read_items(TemplateReader& in, HMENU into, Building& building, int depth) {
    if (depth > deepest_level) return false;
    for (;;) {
        WORD options = in.word();
        // A popup item has no id word in the template; reading one would take the first character
        // of its text.
        WORD id = (options & MF_POPUP) ? 0 : in.word();
        std::string text = in.text();
        if (!in.ok()) return false;
        // The two template bits are stripped before AppendMenuA sees them, since 0x80 is also the
        // value of MF_HILITE. A last popup item with options 0x90 ends up with flags 0.
        UINT flags = options & ~UINT(MF_POPUP | end_of_level);
        bool separator = (flags & MF_SEPARATOR) || (!(options & MF_POPUP) && id == 0 &&
                                                    text.empty() && !(flags & MF_OWNERDRAW));
        if (options & MF_POPUP) {
            HMENU sub = building.make(true);
            // The submenu's items follow the popup's text directly, so they are read now, leaving
            // the reader at the next item of this level.
            if (!sub || !read_items(in, sub, building, depth + 1)) return false;
            if (!AppendMenuA(into, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str()))
                return false;
        } else if (separator) {
            AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
        } else if (!AppendMenuA(into, flags, id, text.c_str())) {
            return false;
        }
        // Tested after the recursion, on this item's own options: the mark on a popup item ends
        // the level it stands in, not its submenu.
        if (options & end_of_level) return true;
    }
}

bool read_items_ex(TemplateReader& in, HMENU into, Building& building, int depth) {
    if (depth > deepest_level) return false;
    for (;;) {
        in.align4();
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fType = in.dword();
        info.fState = in.dword();
        info.wID = in.dword();
        WORD resinfo = in.word();
        std::string text = in.text();
        in.align4();
        if (!in.ok()) return false;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
        // For separators, bitmaps and owner-drawn items the text is read, to stay in step, but not
        // passed on.
        if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
            info.fMask |= MIIM_STRING;
            // Points into the local string, which lives until InsertMenuItemA below has run.
            info.dwTypeData = text.data();
        }
        if (resinfo & 0x01) {
            // Must be consumed even though it is not used, or the submenu's first record would be
            // read 4 bytes too early.
            in.dword(); // the popup's help id
            HMENU sub = building.make(true);
            if (!sub || !in.ok() || !read_items_ex(in, sub, building, depth + 1)) return false;
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        }
        // Position 0xFFFFFFFF adds the item at the end, keeping the template's order.
        if (!InsertMenuItemA(into, 0xFFFFFFFF, TRUE, &info)) return false;
        if (resinfo & end_of_level) return true;
    }
}

HMENU load_template(std::span<const BYTE> bytes) {
    TemplateReader in(bytes);
    WORD version = in.word();
    WORD offset = in.word();
    if (!in.ok() || version > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Building building;
    HMENU menu = building.make(false);
    if (!menu) return nullptr;
    // The offset counts from the end of the two header words: 0 puts the first item at byte 4, and
    // 4 puts it at byte 8.
    in.seek(4 + size_t(offset));
    bool read =
        version == 0 ? read_items(in, menu, building, 0) : read_items_ex(in, menu, building, 0);
    if (!read || !in.ok()) {
        building.abandon();
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

} // namespace

extern "C" {

KVT_API HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate) {
    if (!lpMenuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load_template({static_cast<const BYTE*>(lpMenuTemplate), unbounded_template_limit});
}

KVT_API HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    if (!lpMenuName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HRSRC info = FindResourceA(hInstance, lpMenuName, RT_MENU);
    if (!info) return nullptr;
    HGLOBAL data = LoadResource(hInstance, info);
    auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    // The resource's own size becomes the reader's bound, in place of the fixed limit
    // LoadMenuIndirectA uses.
    DWORD size = SizeofResource(hInstance, info);
    if (!bytes || size == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return load_template({bytes, size});
}

} // extern "C"
