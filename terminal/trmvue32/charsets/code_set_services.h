// CodeSetServices: the 15 entry points of the optional code-set library DADU32.DLL, which converts
// the whole data stream between the Windows code set and the host's (double-byte code sets too).
// The binding is the one the whole suite shares (netutil/common's CodeSetBinding): when the
// library is missing or incomplete, built-in fall-backs take the entries' places, with no code
// sets and every conversion leaving its bytes as they are. The terminal adds the current code
// set's record and the receive path's conversion.
#pragma once

#include "code_set_binding.h"
#include "feed_site.h"

#include "win/types.h"

#include <span>

namespace trmvue32 {

using CodeSetRecord = netutil::CodeSetRecord;
using CodeSetContext = netutil::CodeSetContext;

// CCSSConvert results.
inline constexpr int kConvertAbsorbed = 0;
inline constexpr int kConvertPrintDirect = 1;
inline constexpr int kConvertUnchanged = codesets::kNothingConverted; // the fall-back's answer
inline constexpr int kConvertReparse = 4;

// The entries as the terminal calls them.
using CodeSetServices = netutil::CodeSetEntries;

// The process's code-set state: the shared binding (entry table, library, both contexts), the
// current code-set record and the number of code sets.
class CodeSetLibrary {
  public:
    CodeSetLibrary();
    CodeSetLibrary(const CodeSetLibrary&) = delete;
    CodeSetLibrary& operator=(const CodeSetLibrary&) = delete;

    // 1 when the library is in use, 0 when the fall-backs are installed.
    int LoadCodeSetServices();
    // Destroys both contexts and frees the library (only when it is loaded); 1.
    int UnloadCodeSetServices();
    // Session open: both contexts convert between Windows and the profile's remote code set.
    void SelectRemoteCodeSet(int remote);

    bool loaded() const { return binding_.loaded(); }
    const CodeSetServices& services() const { return binding_.entries(); }
    CodeSetContext* outgoing() const { return binding_.outgoing(); }
    CodeSetContext* incoming() const { return binding_.incoming(); }
    const CodeSetRecord& current_record() const { return *current_; }
    int code_set_count() const { return binding_.code_set_count(); }
    bool double_byte() const { return current_->double_byte != 0; }

    // The receive path's conversion of one host byte, in the feed site's terms.
    CodeSetOutput convert_host_byte(unsigned char byte);

  private:
    netutil::CodeSetBinding binding_;
    const CodeSetRecord* current_;
};

} // namespace trmvue32
