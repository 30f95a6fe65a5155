// Reading a file for the viewer through the layer's files (a DOS path, as the suite's programs
// hand it), refusing one too large or that cannot be read, and making its line ends CR LF.
#include "text_file.h"

#include "win/kernel.h"

#include <string_view>

namespace notepad {

// Turns a file into text the edit control can show, or into a sentence saying why not.
// read_text_for_edit checks the size before it allocates room for the contents, reads them in one
// call and sets `shown` only after text_for_edit has run. The conversion goes byte by byte: in
// "a\r\r\nb" the first CR stands alone and the second takes the LF with it, giving "a\r\n\r\nb".
std::string text_for_edit(std::string_view bytes) {
    std::string out;
    // Room for one added CR per 32 bytes: 3200 bytes reserve 3300, and text with shorter lines
    // makes the string grow.
    out.reserve(bytes.size() + bytes.size() / 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c == '\0' ? ' ' : c;
        }
    }
    return out;
}

TextForEdit read_text_for_edit(const char* dos_path) {
    TextForEdit result;
    HANDLE file = CreateFileA(dos_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? "The file does not exist."
                     : error == ERROR_ACCESS_DENIED ? "You may not read the file."
                                                    : "The file cannot be opened.";
        return result;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const unsigned long long size = (static_cast<unsigned long long>(high) << 32) | low;
    // 0xFFFFFFFF can also be the true low half of a size, so the last error decides.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        CloseHandle(file);
        result.why = "The file cannot be read.";
        return result;
    }
    if (size > kLargestText) {
        CloseHandle(file);
        result.why = "The file is too large for Notepad: it shows files of up to " +
                     std::to_string(kLargestText / (1024 * 1024)) + " MB.";
        return result;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    DWORD read = 0;
    // An empty file skips the read and leaves `read` at 0.
    const BOOL ok = bytes.empty() ||
                    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok) {
        result.why = "The file cannot be read.";
        return result;
    }
    // Cuts the zero bytes left by a short read, which would otherwise show as blanks.
    bytes.resize(read);
    result.text = text_for_edit(bytes);
    result.shown = true;
    return result;
}

} // namespace notepad
