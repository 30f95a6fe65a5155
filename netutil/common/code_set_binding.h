// The suite's one binding of the optional code-set library, as the terminal, the FTP driver, the
// file manager and the network utilities use it: its 15 entries bound by name (code_set_entries.h),
// two conversion contexts (Windows to host, host to Windows) and built-in fall-backs under which
// no conversion takes place.
#pragma once

#include "code_set_entries.h"
#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace netutil {

// A code set's record as the library's table supplies it (28 bytes on the original layout, the
// records of all code sets one after the other). The terminal reads the name and the double-byte
// flag; the utilities read the conversion flag, the fifth 32-bit field of the original layout.
struct CodeSetRecord {
    std::int32_t record_size = 28;
    LPCSTR name = nullptr;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t converts = 0;    // nonzero turns conversion and the Character Set menu on
    std::int32_t double_byte = 0; // nonzero for a double-byte code set
    std::int32_t reserved4 = 0;
};
using CodeSetTable = CodeSetRecord;

// A conversion context begins with the length of the output its last call produced and, after a
// CCSSConvert, where those bytes are.
struct CodeSetContext {
    std::int32_t output_count;
    const BYTE* output;
};

using CodeSetEntries = codesets::CodeSetEntries<CodeSetRecord, CodeSetContext>;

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

    // Loads `library_name`, creates both contexts with `context_kind` and aims them between the
    // Windows code set and code set 2; false leaves the fall-backs in place.
    bool load(const char* library_name, int context_kind);
    // Destroys both contexts and frees the library.
    void unload();

    bool loaded() const { return bound_.library != nullptr; }
    // Conversion is on when the library is loaded and the Windows code set's table says so.
    bool converting() const { return converting_; }
    int code_set_count() const { return count_; }
    int windows_code_set() const { return entries().CCSSGetWindowsCodeSet(); }
    std::string name_of(int code_set) const;
    // Aims both contexts at `host` (Windows to host, host to Windows).
    void select_host_code_set(int host);
    // The record of a code set; the built-in one (size 28, no name, zeros) under the fall-backs.
    const CodeSetRecord& record_of(int code_set) const;
    // The Windows code set's record, as the load found it.
    const CodeSetRecord& windows_record() const { return *windows_record_; }

    // The entries and the contexts for the calls a program makes itself; until a library is
    // bound both contexts are one built-in empty context.
    const CodeSetEntries& entries() const { return bound_.entries; }
    CodeSetContext* outgoing() const { return bound_.outgoing; }
    CodeSetContext* incoming() const { return bound_.incoming; }

    // The text converted, or unchanged when conversion is off or the library declined.
    std::string to_host(std::string_view text) const { return convert(bound_.outgoing, text); }
    std::string from_host(std::string_view text) const { return convert(bound_.incoming, text); }
    // A block converted either way; none when the library failed on it.
    std::optional<std::string> block_from_host(std::string_view text) const;
    std::optional<std::string> block_to_host(std::string_view text) const {
        return convert_block(bound_.outgoing, text);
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

    codesets::BoundCodeSetLibrary<CodeSetRecord, CodeSetContext> bound_;
    const CodeSetRecord* windows_record_ = nullptr;
    int count_ = 0;
    bool converting_ = false;
};

} // namespace netutil
