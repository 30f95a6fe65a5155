// The network utilities' binding of the optional code-set library: its 15 entries bound by name,
// two conversion contexts (Windows to host, host to Windows) and built-in fall-backs under which
// no conversion takes place. The entry signatures are the ones the terminal binds, so one library
// serves every program of the suite.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace netutil {

// The head of a code set's table; callers read only the conversion flag.
struct CodeSetTable {
    std::int32_t record_size;
    std::int32_t reserved[3];
    std::int32_t converts; // nonzero turns conversion and the Character Set menu on
};

// A conversion context begins with the length of the output its last call produced and, after a
// CCSSConvert, where those bytes are.
struct CodeSetContext {
    std::int32_t output_count;
    const BYTE* output;
};

struct CodeSetEntries {
    int(WINAPI* CCSSGetNumberOfCodeSets)();
    int(WINAPI* CCSSGetDOSCodeSet)();
    int(WINAPI* CCSSGetWindowsCodeSet)();
    const CodeSetTable*(WINAPI* CCSSGetCodeSetTable)(int code_set);
    CodeSetContext*(WINAPI* CCSSCreateContext)(int kind);
    void(WINAPI* CCSSDestroyContext)(CodeSetContext* context);
    void(WINAPI* CCSSChangeCodeSet)(CodeSetContext* context, int source, int target);
    int(WINAPI* CCSSConvert)(CodeSetContext* context, BYTE byte);
    int(WINAPI* CCSSConvertStr)(CodeSetContext* context, LPCSTR source, LPSTR destination);
    int(WINAPI* CCSSConvertBlock)(CodeSetContext* context, LPCSTR source, LPSTR destination,
                                  int count);
    int(WINAPI* CCSSHowManyTimesInWorstCase)(CodeSetContext* context);
    int(WINAPI* CCSSCreateDOSFilename)(LPCSTR source, LPSTR destination, int size);
    int(WINAPI* CCSSIsTruncatable)(CodeSetContext* context, LPCSTR text, int count);
    int(WINAPI* CCSSIsBinary)(CodeSetContext* context, LPCSTR text, int count);
    LPCSTR(WINAPI* CCSSGetNameOfCodeSet)(int code_set);
};

// CCSSConvertBlock results.
inline constexpr int kBlockConverted = 1;
inline constexpr int kBlockUnchanged = 2;

// Code set numbers to CCSSChangeCodeSet: -1 is the local Windows code set.
inline constexpr int kWindowsCodeSet = -1;

class CodeSetBinding {
  public:
    CodeSetBinding();
    ~CodeSetBinding() { unload(); }
    CodeSetBinding(const CodeSetBinding&) = delete;
    CodeSetBinding& operator=(const CodeSetBinding&) = delete;

    // Loads `library_name` and creates both contexts with `context_kind`; false leaves the
    // fall-backs in place.
    bool load(const char* library_name, int context_kind);
    // Destroys both contexts and frees the library.
    void unload();

    // Conversion is on when the library is loaded and the Windows code set's table says so.
    bool converting() const { return converting_; }
    int code_set_count() const { return count_; }
    int windows_code_set() const { return entries_.CCSSGetWindowsCodeSet(); }
    std::string name_of(int code_set) const;
    // Aims both contexts at `host` (Windows to host, host to Windows).
    void select_host_code_set(int host);

    // The text converted, or unchanged when conversion is off or the library declined.
    std::string to_host(std::string_view text) const { return convert(outgoing_, text); }
    std::string from_host(std::string_view text) const { return convert(incoming_, text); }
    // A block converted either way; none when the library failed on it.
    std::optional<std::string> block_from_host(std::string_view text) const;
    std::optional<std::string> block_to_host(std::string_view text) const {
        return convert_block(outgoing_, text);
    }
    // One typed byte towards the host: the bytes to send, the byte itself when the library
    // produced nothing for it.
    std::string byte_to_host(unsigned char byte) const;

  private:
    void install_fallbacks();
    std::string convert(CodeSetContext* context, std::string_view text) const {
        return convert_block(context, text).value_or(std::string(text));
    }
    std::optional<std::string> convert_block(CodeSetContext* context, std::string_view text) const;

    CodeSetEntries entries_{};
    HMODULE library_ = nullptr;
    CodeSetContext* outgoing_ = nullptr;
    CodeSetContext* incoming_ = nullptr;
    int count_ = 0;
    bool converting_ = false;
};

} // namespace netutil
