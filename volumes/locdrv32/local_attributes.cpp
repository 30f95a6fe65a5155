// Attributes, detail lines and the text-or-binary sniff of local files: what a listing
// shows of an entry, what GetAttributes reports and what SetAttributes changes.
#include "cmkvt32.h"
#include "detail_format.h"
#include "local_driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace locdrv32 {
namespace {

// Serves three driver entries that report or change what the file system knows of a local name.
// Each entry first calls restore() and stops if that fails, then works on the name converted by
// to_oem. The two reading entries get their data from find_entry; one adds a look at the file's
// contents, the other formats a line per name through texts cached for the thread. The setting
// entry changes nothing but the read-only bit.
constexpr UINT detail_format_id = 1;
constexpr UINT attribute_letters_id = 2;
constexpr UINT directory_size_id = 5;

// A found entry that is not hidden or system, as the first-file search finds it.
int find_entry(const std::string& name, WIN32_FIND_DATAA& data) {
    HANDLE find = FindFirstFileA(name.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return FSERR_BADF;
    int result = 0;
    // A pattern moves on to its next match here; a plain name of a hidden file has none, so the
    // search ends with an error code.
    while (passed_over(data)) {
        if (!FindNextFileA(find, &data)) {
            result = ErrorHandler();
            break;
        }
    }
    FindClose(find);
    return result;
}

enum class Sniffed { Text, Binary, Tagged };

bool text_byte(BYTE b) {
    // Tab to carriage return, the DOS end-of-file mark (26) and printable ASCII. One byte above
    // 126, such as an accented ANSI letter, makes the file binary.
    return (b >= 9 && b <= 13) || b == 26 || (b >= 32 && b <= 126);
}

int sniff(const std::string& ansi_name, Sniffed& out) {
    HANDLE file = CreateFileA(ansi_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FSERR_BADF;
    // Closes the handle on each of the returns below.
    struct Close {
        HANDLE h;
        ~Close() { CloseHandle(h); }
    } close{file};
    std::array<BYTE, 512> head{};
    DWORD read = 0;
    if (!ReadFile(file, head.data(), DWORD(head.size()), &read, nullptr)) return FSERR_NOENT;
    // An empty file reads 0 bytes and so stays text. Only the first 512 bytes decide.
    out = Sniffed::Text;
    for (DWORD i = 0; i < read; ++i)
        if (!text_byte(head[i])) out = Sniffed::Binary;
    // A tagged file cannot be lost here: the first tag contains the byte 0x12, which text_byte
    // refuses.
    if (out == Sniffed::Text) return 0;
    // The first read moved the file position past the head, so the tags need a return to the
    // start.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FSERR_IO;
    DWORD words[2] = {};
    if (!ReadFile(file, &words[0], 4, &read, nullptr)) return FSERR_IO;
    if (read == 4 && words[0] == RECORD_FILE_TAG_1) {
        if (!ReadFile(file, &words[1], 4, &read, nullptr)) return FSERR_IO;
        if (read == 4 && words[1] == RECORD_FILE_TAG_2) out = Sniffed::Tagged;
    }
    return 0;
}

// A link to a directory shows as the directory it opens as.
bool is_directory(const WIN32_FIND_DATAA& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool is_link(const WIN32_FIND_DATAA& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool passed_over(const WIN32_FIND_DATAA& data) {
    // The two dot entries stay visible even when their directory is hidden or a system one.
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
        return false;
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

bool dos_date_time(const WIN32_FIND_DATAA& data, WORD& date, WORD& time) {
    return FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time) != FALSE;
}

namespace {

// The detail line's texts, loaded again only when the resources they come from change: a
// listing asks for them once an entry.
struct DetailTexts {
    HMODULE module = nullptr;
    std::string directory_size, attribute_letters;
    DetailFormat format;
};

const DetailTexts& detail_texts() {
    // One copy per thread needs no lock. The returned reference stays valid, but a later call on
    // the same thread may replace the texts behind it.
    thread_local DetailTexts texts;
    if (texts.format.empty() || texts.module != resource_module()) {
        texts.module = resource_module();
        texts.directory_size = load_text(directory_size_id);
        texts.attribute_letters = load_text(attribute_letters_id);
        texts.format = DetailFormat(load_text(detail_format_id));
    }
    return texts;
}

} // namespace

std::string detail_line(const WIN32_FIND_DATAA& data, WORD date, WORD time) {
    const DetailTexts& texts = detail_texts();
    // These strings must outlive the call to line(), since the fields only view them.
    const std::string long_name = to_ansi(data.cFileName);
    const std::string short_name =
        data.cAlternateFileName[0] ? to_ansi(data.cAlternateFileName) : long_name;
    // The size's field as "%8ld" or "%s" wrote it into 16 bytes.
    std::array<char, 16> size_text;
    std::string_view size;
    if (is_directory(data)) {
        size = std::string_view(texts.directory_size).substr(0, size_text.size() - 1);
    } else {
        std::array<char, 12> digits;
        char* end =
            std::to_chars(digits.data(), digits.data() + digits.size(), data.nFileSizeLow).ptr;
        const size_t length = size_t(end - digits.data());
        // 1234 gets four blanks in front; a ten-digit size gets none and still fits the 16 bytes.
        const size_t blanks = length < 8 ? 8 - length : 0;
        std::fill_n(size_text.data(), blanks, ' ');
        std::copy(digits.data(), end, size_text.data() + blanks);
        size = std::string_view(size_text.data(), blanks + length);
    }
    std::array<char, 2> letters = {' ', ' '};
    // The first letter stands for read-only, the second for archive. A shorter resource text
    // leaves blanks.
    std::copy_n(texts.attribute_letters.data(), std::min<size_t>(2, texts.attribute_letters.size()),
                letters.data());
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) letters[0] = ' ';
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE)) letters[1] = ' ';
    DetailFields fields;
    fields.short_name = short_name;
    fields.size = size;
    // The DOS date packs year, month and day: 22639 gives month 3, day 15 and year 44 + 80 = 124,
    // shown as 24.
    fields.month = (date >> 5) & 15;
    fields.day = date & 31;
    // The year's field has two digits: a date from 2000 on shows 00, 01, ... rather than 100.
    fields.year = ((date >> 9) + 80) % 100;
    fields.hour = time >> 11;
    fields.minute = (time >> 5) & 63;
    // DOS time counts seconds in steps of two, so a stored 15 means 30.
    fields.second = (time & 31) * 2;
    fields.letters = std::string_view(letters.data(), letters.size());
    fields.long_name = long_name;
    return texts.format.line(fields);
}

} // namespace locdrv32

using namespace locdrv32;

extern "C" {

int WINAPI Dos_Get_Attributes(LPCSTR lpName, FS_RECORD* fs, LPFS_ATTRIBUTES lpAttributes) {
    if (!lpName || !lpAttributes) return FSERR_INVAL;
    int result = restore(fs);
    if (result < 0) return result;
    WIN32_FIND_DATAA data;
    result = find_entry(to_oem(lpName), data);
    // The search ran out of visible matches: the answer is 0 and the caller's record is left
    // untouched.
    if (result == FSERR_NOMOREFILES) return 0;
    if (result < 0) return result;
    WORD date = 0, time = 0;
    if (!dos_date_time(data, date, time)) return FSERR_NOMOREFILES;
    FS_ATTRIBUTES attributes{};
    attributes.dwSize = data.nFileSizeLow;
    attributes.wDate = date;
    attributes.wTime = time;
    attributes.bAccess = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 1 : 7;
    // A directory is not opened for the contents check.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link to a directory opens as that directory.
        attributes.bFlags = FSA_DIRECTORY;
    } else {
        Sniffed kind = Sniffed::Binary;
        result = sniff(lpName, kind);
        if (result < 0) return result;
        attributes.bFlags = kind == Sniffed::Text     ? FSA_TEXT
                            : kind == Sniffed::Tagged ? FSA_BINARY | FSA_TAGGED
                                                      : FSA_BINARY;
    }
    // Added last, so that a link also keeps the flags of what it opens as.
    if (is_link(data)) attributes.bFlags |= FSA_LINK;
    *lpAttributes = attributes;
    return 0;
}

int WINAPI Dos_Set_Attributes(LPCSTR lpName, FS_RECORD* fs, LPFS_ATTRIBUTES lpAttributes) {
    if (!lpName || !lpAttributes) return FSERR_INVAL;
    int result = restore(fs);
    if (result < 0) return result;
    std::string name = to_oem(lpName);
    int attributes = GetAttributeKVT(name.c_str());
    if (attributes < 0) return ErrorHandler();
    // Either the write or the execute bit asks for a writable file, so the values 7 and 1 from
    // Dos_Get_Attributes lead back to the same state.
    bool writable = lpAttributes->bAccess & (2 | 4);
    bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    if (writable == !read_only) return 0;
    // The other attribute bits are carried over unchanged.
    DWORD changed = writable ? DWORD(attributes) & ~DWORD(FILE_ATTRIBUTE_READONLY)
                             : DWORD(attributes) | FILE_ATTRIBUTE_READONLY;
    result = SetAttributeKVT(name.c_str(), changed);
    return result < 0 ? result : 0;
}

int WINAPI Dos_Get_File_Info(HGLOBAL hList, FS_RECORD* fs, FS_LINE_CALLBACK lpLine) {
    int result = restore(fs);
    if (result < 0) return result;
    auto* list = static_cast<NAME_LIST*>(GlobalLock(hList));
    if (!list) return FSERR_INVAL;
    // The first name that fails ends the loop and gives the result; lines already handed out stay
    // with the caller.
    for (int i = 0; i < list->wCount && result >= 0; ++i) {
        const char* name = LockNameListName(list, i);
        // Copied before the unlock, after which the name's pointer must not be used.
        std::string oem = name ? to_oem(name) : std::string();
        UnlockNameListName(list);
        WIN32_FIND_DATAA data;
        result = find_entry(oem, data);
        if (result < 0) break;
        WORD date = 0, time = 0;
        dos_date_time(data, date, time);
        std::string line = detail_line(data, date, time);
        // The text lives only during the callback, so a receiver that keeps it must copy it. The
        // callback's result does not stop the loop.
        if (lpLine) lpLine(line.c_str(), int(line.size()), fs->lAppWord2);
    }
    GlobalUnlock(hList);
    return result < 0 ? result : 0;
}

} // extern "C"
