// The network utilities' binding of the optional code-set library: its 15 entries bound by name,
// two conversion contexts (Windows to host, host to Windows) and built-in fall-backs under which
// no conversion takes place. The entries are the ones the terminal binds (code_set_entries.h);
// what differs is how the utilities read a table and a context.
#pragma once

#include "code_set_entries.h"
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

using CodeSetEntries = codesets::CodeSetEntries<CodeSetTable, CodeSetContext>;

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
    int windows_code_set() const { return entries().CCSSGetWindowsCodeSet(); }
    std::string name_of(int code_set) const;
    // Aims both contexts at `host` (Windows to host, host to Windows).
    void select_host_code_set(int host);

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
    const CodeSetEntries& entries() const { return bound_.entries; }
    std::string convert(CodeSetContext* context, std::string_view text) const {
        return convert_block(context, text).value_or(std::string(text));
    }
    std::optional<std::string> convert_block(CodeSetContext* context, std::string_view text) const;

    codesets::BoundCodeSetLibrary<CodeSetTable, CodeSetContext> bound_;
    int count_ = 0;
    bool converting_ = false;
};

} // namespace netutil
