// DADU32 (and KXCCSS, the same library under the remote shell's name): the code-set conversion
// library. Its 15 entries convert text between the local code set (Windows Latin 1; for KXCCSS
// the OEM code set, PC 437) and a host's: ISO 8859-1 and -15, PC 437 and 850, EBCDIC 037 and
// 500, and UTF-8. Code set 0 converts nothing; -1 to CCSSChangeCodeSet keeps a side as it is.
//
// CCSSConvert answers 0 when the byte starts a character still incomplete, 1 when the context
// holds output to show as it is, 3 when the byte stands unchanged, and 4 when the context holds
// output to parse again as received (controls and ASCII on their way to the local code set).
// CCSSConvertBlock and CCSSConvertStr answer 1 when converted (the output's length in the
// context's first field) and 2 when the context converts nothing (the text stands as it is).
#pragma once

#include "code_set_binding.h"
#include "win/types.h"

#define DADU32_API extern "C" __attribute__((visibility("default")))

DADU32_API int WINAPI CCSSGetNumberOfCodeSets();
DADU32_API int WINAPI CCSSGetDOSCodeSet();
DADU32_API int WINAPI CCSSGetWindowsCodeSet();
DADU32_API const netutil::CodeSetRecord* WINAPI CCSSGetCodeSetTable(int code_set);
DADU32_API netutil::CodeSetContext* WINAPI CCSSCreateContext(int kind);
DADU32_API void WINAPI CCSSDestroyContext(netutil::CodeSetContext* context);
DADU32_API void WINAPI CCSSChangeCodeSet(netutil::CodeSetContext* context, int source, int target);
DADU32_API int WINAPI CCSSConvert(netutil::CodeSetContext* context, BYTE byte);
DADU32_API int WINAPI CCSSConvertStr(netutil::CodeSetContext* context, LPCSTR source,
                                     LPSTR destination);
DADU32_API int WINAPI CCSSConvertBlock(netutil::CodeSetContext* context, LPCSTR source,
                                       LPSTR destination, int count);
DADU32_API int WINAPI CCSSHowManyTimesInWorstCase(netutil::CodeSetContext* context);
DADU32_API int WINAPI CCSSCreateDOSFilename(LPCSTR source, LPSTR destination, int size);
DADU32_API int WINAPI CCSSIsTruncatable(netutil::CodeSetContext* context, LPCSTR text, int count);
DADU32_API int WINAPI CCSSIsBinary(netutil::CodeSetContext* context, LPCSTR text, int count);
DADU32_API LPCSTR WINAPI CCSSGetNameOfCodeSet(int code_set);
