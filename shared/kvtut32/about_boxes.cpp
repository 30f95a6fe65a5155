// The about boxes: the version box built from the callers' modules' version resources and the
// older box built from a description text, both modal dialogs from KVTUT32's own templates with
// texts and the logo from the language resource library.
#include "about_ids.h"
#include "kvtut32.h"
#include "library_state.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

namespace {

// Collects all that a box shows into one record, then opens a modal dialog with that record as its
// parameter. On WM_INITDIALOG the dialog procedure attaches the record to the window as a property
// and fills the text controls; on painting it fetches the record again and draws the bitmap and
// the icon straight onto their controls; IDOK or IDCANCEL removes the property and ends the
// dialog. The record belongs to the function that opened the box and must outlive the dialog.
// ProAboutKVT fills its record from version resources, AboutKVT from a description text.
constexpr size_t text_size = 128;
constexpr int version_rows = 6;
// ProAboutKVT allocates this much whatever the record needs. The fifteen texts of 128 bytes take
// 1920 of it, and the assertion below stops the build if added fields outgrow it.
constexpr SIZE_T about_record_size = 2952;
constexpr const char* record_property = "KVT_ABOUT";

using Text = std::array<char, text_size>;

// The logo points into resource data and is not owned; the texts are copies held in the record
// itself, so nothing in it needs a destructor.
struct AboutRecord {
    const BITMAPINFOHEADER* logo;
    DWORD logo_size;
    HICON icon;
    Text product;
    Text notice;
    Text internal_name;
    std::array<Text, version_rows> row_names;
    std::array<Text, version_rows> row_versions;
};
static_assert(sizeof(AboutRecord) <= about_record_size);

// AboutKVT keeps this one on its stack. Both record types hang under the same property name, so
// each dialog procedure must ask for its own type.
struct OldAboutRecord {
    const BITMAPINFOHEADER* bitmap;
    DWORD bitmap_size;
    HICON icon;
    Text title;
    Text product;
    Text notice;
    std::array<char, 8> ok_label;
};

// Text longer than 127 bytes is cut so that the terminator fits: 200 bytes become 127 and a NUL.
// An empty view may hold a null pointer, which is why memcpy is skipped for length 0.
void copy_text(Text& to, std::string_view from) {
    size_t length = std::min(from.size(), to.size() - 1);
    if (length != 0) std::memcpy(to.data(), from.data(), length);
    to[length] = '\0';
}

// Without a language library loaded, texts and bitmaps come from KVTUT32 itself.
HMODULE resource_library() {
    auto& state = kvtut32::library_state();
    return state.resource_module ? state.resource_module : state.own_module;
}

// A bitmap resource of the resource library, with its size; nothing when it is absent.
std::pair<const BITMAPINFOHEADER*, DWORD> find_bitmap(LPCSTR name) {
    HMODULE module = resource_library();
    HRSRC found = FindResource(module, name, RT_BITMAP);
    if (!found) return {nullptr, 0};
    HGLOBAL data = LoadResource(module, found);
    auto* header = static_cast<const BITMAPINFOHEADER*>(data ? LockResource(data) : nullptr);
    // The pointer refers to the module's own resource data, so it is not freed and holds only
    // while that module stays loaded.
    return {header, header ? SizeofResource(module, found) : 0};
}

// The header is followed by its colour table and the bits; a bitmap whose parts do not fit in
// the resource is left undrawn rather than read past its end.
void draw_bitmap(HWND control, const BITMAPINFOHEADER* header, DWORD size) {
    // The size is checked before any other header field is read, since a shorter resource would
    // not hold them.
    if (!control || !header || size < sizeof(BITMAPINFOHEADER) || header->biSize > size) return;
    UpdateWindow(control); // painted later, the control's background would cover the bitmap
    size_t colours = 0;
    // Bitmaps of up to 8 bits carry a colour table, and a biClrUsed of 0 stands for the full one:
    // 4 bits give 16 entries or 64 bytes, so after a 40-byte header the bits start at 104.
    if (header->biBitCount <= 8 && header->biBitCount > 0)
        colours = header->biClrUsed ? header->biClrUsed : size_t(1) << header->biBitCount;
    size_t offset = header->biSize + colours * sizeof(RGBQUAD);
    // A negative height marks a bitmap stored from the top down, so sizes are reckoned from
    // absolute values.
    size_t width = size_t(std::abs(header->biWidth));
    size_t height = size_t(std::abs(header->biHeight));
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, and (40 + 31) / 32 * 4 gives 8
    // bytes.
    size_t stride = (width * header->biBitCount + 31) / 32 * 4;
    // The offset is tested first, because the subtraction after it would wrap around if the offset
    // were larger than the size.
    if (offset > size || stride * height > size - offset) return;
    const auto* bits = reinterpret_cast<const BYTE*>(header) + offset;
    HDC dc = GetDC(control);
    if (!dc) return;
    SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    ReleaseDC(control, dc);
}

// The control paints itself first: painted later, its background would cover the icon.
void draw_icon(HWND control, HICON icon) {
    if (!control || !icon) return;
    UpdateWindow(control);
    if (HDC dc = GetDC(control)) {
        DrawIcon(dc, 0, 0, icon);
        ReleaseDC(control, dc);
    }
}

// ---- Version resources -------------------------------------------------------------------------

std::u16string_view as_utf16(std::span<const BYTE> block, size_t offset) {
    auto* start = reinterpret_cast<const char16_t*>(block.data() + offset);
    // Text without a terminator ends with the block. The offset must not lie beyond the block, or
    // this subtraction wraps; value() checks that before it calls.
    size_t limit = (block.size() - offset) / 2;
    size_t length = 0;
    while (length < limit && start[length] != u'\0') ++length;
    return {start, length};
}

// The byte offset of the UTF-16 text (with its terminator) in the block.
std::optional<size_t> find_utf16(std::span<const BYTE> block, std::u16string_view text) {
    // The terminator counts as part of the match, so a search does not stop at a longer word that
    // merely begins with the text.
    size_t bytes = (text.size() + 1) * 2;
    // The step is one UTF-16 unit, and the bound covers the terminator too, so an empty block
    // yields nothing without being read.
    for (size_t at = 0; at + bytes <= block.size(); at += 2) {
        bool same = true;
        for (size_t i = 0; i <= text.size() && same; ++i) {
            // The unit is put together from two bytes, low byte first, as the resource stores it.
            char16_t c = char16_t(block[at + 2 * i] | (block[at + 2 * i + 1] << 8));
            same = c == (i < text.size() ? text[i] : u'\0');
        }
        if (same) return at;
    }
    return std::nullopt;
}

// Reads version strings by searching the raw resource for a key's text instead of walking its
// nested structure. A module without the resource, or one whose resource has no StringFileInfo,
// leaves the block empty, and then value() finds nothing for any key.
class VersionBlock {
  public:
    explicit VersionBlock(HMODULE module) {
        HRSRC found = FindResource(module, MAKEINTRESOURCE(1), RT_VERSION);
        HGLOBAL data = found ? LoadResource(module, found) : nullptr;
        auto* bytes = static_cast<const BYTE*>(data ? LockResource(data) : nullptr);
        if (!bytes) return;
        block_ = {bytes, SizeofResource(module, found)};
        if (!find_utf16(block_, u"StringFileInfo")) block_ = {};
    }

    // The value after a key: the text at the next 4-byte boundary after the key, in the ANSI
    // code page and at most 255 bytes; nothing when the key is not there.
    std::optional<std::string> value(std::u16string_view key) const {
        // The first match in the block wins, so with strings in several languages the earliest one
        // is shown.
        auto at = find_utf16(block_, key);
        if (!at) return std::nullopt;
        // The key and its terminator are skipped, then the offset is rounded up to a multiple of
        // 4. FileVersion found at 146 takes 24 bytes and ends at 170, so its value is read from
        // 172.
        size_t offset = (*at + (key.size() + 1) * 2 + 3) & ~size_t(3);
        if (offset >= block_.size()) return std::nullopt;
        std::u16string_view text = as_utf16(block_, offset);
        std::array<char, 256> ansi{};
        int length =
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()),
                                ansi.data(), int(ansi.size() - 1), nullptr, nullptr);
        // A conversion that yields no bytes gives an empty text, not nothing, so the caller then
        // overwrites its default with an empty one.
        return std::string(ansi.data(), size_t(std::max(length, 0)));
    }

  private:
    std::span<const BYTE> block_;
};

// Only the first module names the product, the notice and the caption; each module fills its own
// row. A value that is not found leaves the field as it was, which keeps the defaults ProAboutKVT
// loaded beforehand.
void fill_from_version(AboutRecord& record, HMODULE module, int row) {
    VersionBlock version(module);
    if (row == 0) {
        if (auto v = version.value(u"ProductName")) copy_text(record.product, *v);
        if (auto v = version.value(u"LegalCopyright")) copy_text(record.notice, *v);
        if (auto v = version.value(u"InternalName")) copy_text(record.internal_name, *v);
    }
    if (auto v = version.value(u"OriginalFilename")) copy_text(record.row_names[size_t(row)], *v);
    if (auto v = version.value(u"FileVersion"))
        copy_text(record.row_versions[size_t(row)], ": " + *v);
}

void show_registered_user(HWND dialog) {
    // Made the first time it is needed, as an installation would have left it.
    kvtut32::register_product();
    HKEY key = nullptr;
    // If the key cannot be opened, both controls keep the template's text.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kvtut32::product_key, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    auto show = [&](LPCSTR name, int control) {
        // The buffer is one byte longer than the size offered to the query and starts zeroed, so a
        // value of 128 bytes stored without a terminator still ends properly. The size is set anew
        // for each value because the query overwrites it.
        std::array<char, text_size + 1> value{};
        DWORD size = text_size;
        DWORD type = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()),
                            &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            SetDlgItemText(dialog, control, value.data());
    };
    show("RegisteredOrganization", IDC_ABOUT_COMPANY);
    show("RegisteredOwner", IDC_ABOUT_OWNER);
    RegCloseKey(key);
}

// Controls missing from the template are skipped.
void update_controls(HWND dialog, std::span<const int> ids) {
    for (int id : ids)
        if (HWND control = GetDlgItem(dialog, id)) UpdateWindow(control);
}

// Gives null before WM_INITDIALOG has stored a record and after closing has removed it. The cast
// is unchecked, so the type must be the one the same dialog procedure stored.
template <typename Record> Record* record_of(HWND dialog) {
    return static_cast<Record*>(GetProp(dialog, record_property));
}

} // namespace

extern "C" INT_PTR CALLBACK ProAboutDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* record = reinterpret_cast<AboutRecord*>(lParam);
        // Opened without a record, the dialog shows the template's texts, and painting finds no
        // property and draws nothing.
        if (!record) return TRUE;
        SetProp(hDlg, record_property, record);
        std::string caption = "About " + std::string(record->internal_name.data());
        SetWindowText(hDlg, caption.c_str());
        SetDlgItemText(hDlg, IDC_ABOUT_PRODUCT, record->product.data());
        SetDlgItemText(hDlg, IDC_ABOUT_NOTICE, record->notice.data());
        // Controls are addressed by adding the row to a base number, so the template must number
        // each column's six controls consecutively.
        for (int row = 0; row < version_rows; ++row) {
            SetDlgItemText(hDlg, IDC_ABOUT_ROW_NAME + row, record->row_names[size_t(row)].data());
            SetDlgItemText(hDlg, IDC_ABOUT_ROW_VERSION + row,
                           record->row_versions[size_t(row)].data());
        }
        show_registered_user(hDlg);
        return TRUE;
    }
    // The bitmap and the icon are drawn on top of controls that know nothing of them, so they are
    // drawn again after a move as well as after a paint.
    case WM_PAINT:
    case WM_MOVE: {
        auto* record = record_of<AboutRecord>(hDlg);
        if (!record) return FALSE;
        if (uMsg == WM_PAINT) {
            // This pair marks the dialog's area as painted; without it WM_PAINT would keep coming.
            // A move has no paint request to settle, so it goes without.
            PAINTSTRUCT paint{};
            BeginPaint(hDlg, &paint);
            EndPaint(hDlg, &paint);
        }
        static constexpr int controls[] = {IDOK,
                                           IDC_ABOUT_OWNER_LABEL,
                                           IDC_ABOUT_COMPANY_LABEL,
                                           IDC_ABOUT_COMPANY,
                                           IDC_ABOUT_OWNER,
                                           IDC_ABOUT_NOTICE,
                                           1100,
                                           1101,
                                           1102,
                                           1103,
                                           1104,
                                           1105,
                                           1200,
                                           1201,
                                           1202,
                                           1203,
                                           1204,
                                           1205,
                                           IDC_ABOUT_PRODUCT,
                                           IDC_ABOUT_LOGO};
        // Pending control painting is flushed before the drawing below, so that it does not come
        // later and cover the pictures.
        update_controls(hDlg, controls);
        draw_bitmap(GetDlgItem(hDlg, IDC_ABOUT_LOGO), record->logo, record->logo_size);
        draw_icon(GetDlgItem(hDlg, IDC_ABOUT_ICON), record->icon);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The property only refers to the record, so removing it frees nothing; ProAboutKVT
            // releases the memory once the dialog has returned.
            RemoveProp(hDlg, record_property);
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Answers -1 when there is no memory for the record, otherwise what the dialog returns, which is 0
// after IDOK or IDCANCEL.
extern "C" INT_PTR WINAPI ProAboutKVT(HWND hOwner, const HMODULE* lpModules, int nCount,
                                      LPCSTR lpIconName) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, about_record_size);
    void* block = memory ? GlobalLock(memory) : nullptr;
    if (!block) {
        if (memory) GlobalFree(memory);
        return -1;
    }
    auto* record = new (block) AboutRecord{};
    // The count is held to the six rows the record has: 9 becomes 6, while a negative count or a
    // null list gives 0 and leaves just the default texts.
    int count = lpModules ? std::clamp(nCount, 0, version_rows) : 0;
    // The icon comes from the first module of the list, the same one that names the product.
    if (count > 0 && lpIconName) record->icon = LoadIcon(lpModules[0], lpIconName);
    std::tie(record->logo, record->logo_size) = find_bitmap("VazuzedOrir");
    HMODULE texts = resource_library();
    // These defaults must be loaded before the version resources are read, since the values found
    // there replace them.
    LoadString(texts, IDS_ABOUT_INTERNAL_NAME, record->internal_name.data(), int(text_size));
    LoadString(texts, IDS_ABOUT_FIRST_NAME, record->row_names[0].data(), int(text_size));
    LoadString(texts, IDS_ABOUT_FIRST_VERSION, record->row_versions[0].data(), int(text_size));
    for (int row = 0; row < count; ++row) fill_from_version(*record, lpModules[row], row);

    // The template comes from KVTUT32 itself, though the texts may come from the language library.
    // The call returns only when the box is closed, so the record can be freed right after it.
    INT_PTR result = DialogBoxParam(kvtut32::library_state().own_module, "APP_DIALOG_STATUS",
                                    hOwner, ProAboutDP, reinterpret_cast<LPARAM>(record));
    GlobalUnlock(memory);
    GlobalFree(memory);
    return result;
}

extern "C" INT_PTR CALLBACK AboutDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* record = reinterpret_cast<OldAboutRecord*>(lParam);
        if (!record) return TRUE;
        SetProp(hDlg, record_property, record);
        SetWindowText(hDlg, record->title.data());
        SetDlgItemText(hDlg, IDC_OLD_TITLE, record->title.data());
        SetDlgItemText(hDlg, IDC_OLD_PRODUCT, record->product.data());
        SetDlgItemText(hDlg, IDC_OLD_NOTICE, record->notice.data());
        // When no label could be loaded, the button keeps the one from the template.
        if (record->ok_label[0]) SetDlgItemText(hDlg, IDOK, record->ok_label.data());
        return TRUE;
    }
    // Unlike the version box, this one redraws its pictures on WM_PAINT alone.
    case WM_PAINT: {
        auto* record = record_of<OldAboutRecord>(hDlg);
        if (!record) return FALSE;
        PAINTSTRUCT paint{};
        BeginPaint(hDlg, &paint);
        EndPaint(hDlg, &paint);
        draw_bitmap(GetDlgItem(hDlg, IDC_OLD_BITMAP), record->bitmap, record->bitmap_size);
        draw_icon(GetDlgItem(hDlg, IDC_OLD_ICON), record->icon);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Nothing is freed here, because the record lives on AboutKVT's stack.
            RemoveProp(hDlg, record_property);
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The description text is "title\nproduct\nnotice"; missing parts stay empty.
extern "C" INT_PTR WINAPI AboutKVT(HWND hOwner, LPCSTR lpDescription, HICON hIcon) {
    // A record on the stack is enough because the dialog is modal and closes before this function
    // returns.
    OldAboutRecord record{};
    record.icon = hIcon;
    std::string_view rest = lpDescription ? lpDescription : "";
    // Each turn takes the text up to the next line end and drops that line end. "A\nB" gives title
    // A and product B, then an empty rest leaves the notice empty; anything after a third line end
    // is not shown.
    for (Text* part : {&record.title, &record.product, &record.notice}) {
        size_t line_end = rest.find('\n');
        copy_text(*part, rest.substr(0, line_end));
        rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
    }
    HDC screen = GetDC(nullptr);
    // A screen with just two colours gets a bitmap of its own; if no screen context is available,
    // the ordinary one is used.
    bool two_colours = screen && GetDeviceCaps(screen, NUMCOLORS) == 2;
    if (screen) ReleaseDC(nullptr, screen);
    std::tie(record.bitmap, record.bitmap_size) = find_bitmap(two_colours ? "KVT40M" : "KVT40");
    // The label has room for seven bytes and a terminator.
    LoadString(resource_library(), IDS_ABOUT_OK, record.ok_label.data(),
               int(record.ok_label.size()));
    return DialogBoxParam(kvtut32::library_state().own_module, "APP_DIALOG_STATUS_OLD", hOwner,
                          AboutDP, reinterpret_cast<LPARAM>(&record));
}
