// CodeSetServices: the 15 entry points of the optional code-set library DADU32.DLL, which converts
// the whole data stream between the Windows code set and the host's (double-byte code sets too).
// When the library is missing or incomplete, built-in fall-backs take the entries' places: no
// code sets, and every conversion leaves its bytes as they are.
#pragma once

#include "code_set_entries.h"
#include "feed_site.h"

#include "win/types.h"

#include <cstdint>
#include <span>

namespace trmvue32 {

// A code set's record as the library's table supplies it (28 bytes on the original layout).
struct CodeSetRecord {
    std::int32_t record_size;
    LPCSTR name;
    std::int32_t reserved1;
    std::int32_t reserved2;
    std::int32_t reserved3;
    std::int32_t double_byte; // nonzero for a double-byte code set
    std::int32_t reserved4;
};

// What a conversion context begins with: the bytes a CCSSConvert call left ready.
struct CodeSetContext {
    std::int32_t output_count;
    std::uint8_t output[32];
};

// CCSSConvert results.
inline constexpr int kConvertAbsorbed = 0;
inline constexpr int kConvertPrintDirect = 1;
inline constexpr int kConvertUnchanged = codesets::kNothingConverted; // the fall-back's answer
inline constexpr int kConvertReparse = 4;

// The entries as the terminal reads them; the binding is the one every program shares.
using CodeSetServices = codesets::CodeSetEntries<CodeSetRecord, CodeSetContext>;

// The process's code-set state: the entry table, the library, both contexts, the current
// code-set record and the number of code sets.
class CodeSetLibrary {
  public:
    CodeSetLibrary();
    ~CodeSetLibrary() { UnloadCodeSetServices(); }
    CodeSetLibrary(const CodeSetLibrary&) = delete;
    CodeSetLibrary& operator=(const CodeSetLibrary&) = delete;

    // 1 when the library is in use, 0 when the fall-backs are installed.
    int LoadCodeSetServices();
    // Destroys both contexts and frees the library (only when it is loaded); 1.
    int UnloadCodeSetServices();
    // Session open: both contexts convert between Windows and the profile's remote code set.
    void SelectRemoteCodeSet(int remote);

    bool loaded() const { return reinterpret_cast<UINT_PTR>(bound_.library) > 32; }
    const CodeSetServices& services() const { return bound_.entries; }
    CodeSetContext* outgoing() const { return bound_.outgoing; }
    CodeSetContext* incoming() const { return bound_.incoming; }
    const CodeSetRecord& current_record() const { return *current_; }
    int code_set_count() const { return count_; }
    bool double_byte() const { return current_->double_byte != 0; }

    // The receive path's conversion of one host byte, in the feed site's terms.
    CodeSetOutput convert_host_byte(unsigned char byte);

  private:
    void install_fallbacks();

    codesets::BoundCodeSetLibrary<CodeSetRecord, CodeSetContext> bound_;
    const CodeSetRecord* current_;
    int count_ = 0;
};

} // namespace trmvue32
