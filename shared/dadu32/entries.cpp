// The library's 15 entries over the code-set table and the conversion contexts.
#include "dadu32.h"

#include "conversion.h"

#include <cstring>
#include <memory>

using dadu32::Context;
using dadu32::Conversion;

namespace {

// Serves a caller that creates a context, aims it with a source and a target code set, converts
// bytes, strings or blocks through it and destroys it at the end. The caller holds only a pointer
// to the context's head; the entries get from it to the Conversion behind it and leave output
// pointers and lengths in the head. An unfinished UTF-8 sequence stays in the context between
// calls, so the pieces of one stream must go through the same context in order.
constexpr int kConverted = 1;
constexpr int kUnchanged = 2;
constexpr int kNothingConverted = 3;

Context* context_of(netutil::CodeSetContext* head) {
    // The cast holds only while `head` is the first member of a standard-layout Context; a member
    // placed before it would shift every entry's view.
    return reinterpret_cast<Context*>(head);
}
Conversion* conversion(netutil::CodeSetContext* head) {
    return head ? &context_of(head)->conversion : nullptr;
}

} // namespace

DADU32_API int WINAPI CCSSGetNumberOfCodeSets() {
    return dadu32::kCodeSetCount;
}

DADU32_API int WINAPI CCSSGetDOSCodeSet() {
    return dadu32::kPc437;
}

DADU32_API int WINAPI CCSSGetWindowsCodeSet() {
    return dadu32::local_code_set();
}

DADU32_API const netutil::CodeSetRecord* WINAPI CCSSGetCodeSetTable(int code_set) {
    // An invalid number gets record 0 instead of null, so the result can be read without a check.
    return &dadu32::kRecords[dadu32::valid_code_set(code_set) ? size_t(code_set) : 0];
}

// The context belongs to the caller until it hands it back to CCSSDestroyContext.
DADU32_API netutil::CodeSetContext* WINAPI CCSSCreateContext(int) {
    return &std::make_unique<Context>().release()->head;
}

DADU32_API void WINAPI CCSSDestroyContext(netutil::CodeSetContext* context) {
    // Ownership is taken back as the whole Context that was allocated, not as its head; null
    // destroys nothing.
    std::unique_ptr<Context> owned(context ? context_of(context) : nullptr);
}

DADU32_API void WINAPI CCSSChangeCodeSet(netutil::CodeSetContext* context, int source, int target) {
    if (Conversion* c = conversion(context)) c->change(source, target);
}

DADU32_API int WINAPI CCSSConvert(netutil::CodeSetContext* context, BYTE byte) {
    Conversion* c = conversion(context);
    if (!c) return kNothingConverted;
    const dadu32::ByteResult result = c->convert_byte(byte);
    // This points into the conversion's own buffer, so the caller must use it before the next byte
    // is converted or the context is destroyed.
    context->output = c->output();
    context->output_count = c->output_count();
    switch (result) {
    case dadu32::ByteResult::absorbed:
        return 0;
    case dadu32::ByteResult::printable:
        return 1;
    case dadu32::ByteResult::controls:
        return 4;
    case dadu32::ByteResult::unchanged:
        break;
    }
    return kNothingConverted;
}

DADU32_API int WINAPI CCSSConvertStr(netutil::CodeSetContext* context, LPCSTR source,
                                     LPSTR destination) {
    Conversion* c = conversion(context);
    if (!c || !source || !destination) return kNothingConverted;
    const size_t length = std::strlen(source);
    if (c->identity()) {
        // Source and destination may be the same buffer, hence memmove; the added 1 carries the
        // terminator.
        std::memmove(destination, source, length + 1);
        context->output_count = std::int32_t(length);
        return kUnchanged;
    }
    // Converting into a string first lets the destination overlap the source. No size is passed,
    // so the caller must provide room: E9 74 E9 towards UTF-8 becomes five bytes and a terminator.
    std::string out;
    c->convert_text({source, length}, out);
    std::memcpy(destination, out.c_str(), out.size() + 1);
    context->output_count = std::int32_t(out.size());
    return kConverted;
}

DADU32_API int WINAPI CCSSConvertBlock(netutil::CodeSetContext* context, LPCSTR source,
                                       LPSTR destination, int count) {
    Conversion* c = conversion(context);
    if (!c || count < 0 || (count > 0 && (!source || !destination))) return kNothingConverted;
    // Here the destination and the head's length are left untouched, unlike in CCSSConvertStr; the
    // caller goes on with its source.
    if (c->identity()) return kUnchanged;
    std::string out;
    c->convert_text({source, size_t(count)}, out);
    // The caller's buffer holds the worst case; a sequence completed from the last block may
    // add one byte more, which the buffers' spare byte takes.
    if (!out.empty()) std::memcpy(destination, out.data(), out.size());
    // No terminator is written, so this length is the only end mark. It can be 0 when the whole
    // block belongs to a character still incomplete.
    context->output_count = std::int32_t(out.size());
    return kConverted;
}

DADU32_API int WINAPI CCSSHowManyTimesInWorstCase(netutil::CodeSetContext* context) {
    Conversion* c = conversion(context);
    return c ? c->worst_case() : 1;
}

// File names are not converted: a DOS name is made by the file systems themselves.
DADU32_API int WINAPI CCSSCreateDOSFilename(LPCSTR, LPSTR, int) {
    return kNothingConverted;
}

DADU32_API int WINAPI CCSSIsTruncatable(netutil::CodeSetContext* context, LPCSTR text, int count) {
    Conversion* c = conversion(context);
    if (!c || !text || count <= 0) return 1;
    return c->ends_on_character({text, size_t(count)}) ? 1 : 0;
}

// Text holds no NUL bytes.
DADU32_API int WINAPI CCSSIsBinary(netutil::CodeSetContext*, LPCSTR text, int count) {
    if (!text || count <= 0) return 0;
    return std::memchr(text, 0, size_t(count)) ? 1 : 0;
}

DADU32_API LPCSTR WINAPI CCSSGetNameOfCodeSet(int code_set) {
    // Unlike the record table, an invalid number gives null here.
    return dadu32::valid_code_set(code_set) ? dadu32::kCodeSets[size_t(code_set)].name : nullptr;
}
