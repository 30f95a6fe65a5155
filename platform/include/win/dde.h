// The DDE management library: instances, string and data handles, conversations between
// programs of the desktop, client transactions and the server's advise links.
#pragma once

#include "win/types.h"

extern "C" {

// Each kind of handle has its own release call below: DdeDisconnect for HCONV, DdeDisconnectList
// for HCONVLIST, DdeFreeStringHandle for HSZ and DdeFreeDataHandle for HDDEDATA.
DECLARE_HANDLE(HCONV);
DECLARE_HANDLE(HCONVLIST);
DECLARE_HANDLE(HSZ);
DECLARE_HANDLE(HDDEDATA);

#ifndef CF_TEXT
#define CF_TEXT 1
#endif

#define CP_WINANSI 1004
#define CP_WINUNICODE 1200

// Transaction classes and flags.
#define XCLASS_MASK 0xFC00
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000

#define XTYPF_NOBLOCK 0x0002
#define XTYPF_NODATA 0x0004
#define XTYPF_ACKREQ 0x0008

// A transaction type packs a number in bits 4 to 7, a class in the high bits and XTYPF flags in
// the low ones. XTYP_ADVREQ is 0x0020 | 0x2000 | 0x0002 = 0x2022, so compare wType with the full
// constants.
#define XTYP_ERROR (0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_ADVDATA (0x0010 | XCLASS_FLAGS)
#define XTYP_ADVREQ (0x0020 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_ADVSTART (0x0030 | XCLASS_BOOL)
#define XTYP_ADVSTOP (0x0040 | XCLASS_NOTIFICATION)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_XACT_COMPLETE (0x0080 | XCLASS_NOTIFICATION)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REGISTER (0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_UNREGISTER (0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_WILDCONNECT (0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_MONITOR (0x00F0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
// Mask and shift turn a type into a small table index: XTYP_REQUEST is 0x20B0, and (0x20B0 &
// 0x00F0) >> 4 is 11.
#define XTYP_MASK 0x00F0
#define XTYP_SHIFT 4

// Acknowledgement flags of a transaction's status word.
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
// Shares its bit with DDE_FBUSY, as DDE_FACKREQ does with DDE_FACK; which meaning holds depends on
// whether the word acknowledges a transaction or describes an advise link.
#define DDE_FDEFERUPD 0x4000
#define DDE_FACKREQ 0x8000
#define DDE_FRELEASE 0x2000
#define DDE_FREQUESTED 0x1000
#define DDE_FAPPSTATUS 0x00FF
#define DDE_FNOTPROCESSED 0x0000

// A marker that a callback returns to suspend a conversation's transactions until
// DdeEnableCallback lets them through; it is no data handle and must not be freed or read.
#define CBR_BLOCK ((HDDEDATA)(LONG_PTR)-1)

// DdeInitialize's command flags and callback filters.
#define APPCLASS_STANDARD 0x00000000
#define APPCLASS_MONITOR 0x00000001
#define APPCLASS_MASK 0x0000000F
#define APPCMD_CLIENTONLY 0x00000010
#define APPCMD_FILTERINITS 0x00000020
#define APPCMD_MASK 0x00000FF0

#define CBF_FAIL_SELFCONNECTIONS 0x00001000
#define CBF_FAIL_CONNECTIONS 0x00002000
#define CBF_FAIL_ADVISES 0x00004000
#define CBF_FAIL_EXECUTES 0x00008000
#define CBF_FAIL_POKES 0x00010000
#define CBF_FAIL_REQUESTS 0x00020000
// The union of the six CBF_FAIL flags above, 0x1000 through 0x20000; a new flag in that range
// would have to fit this mask.
#define CBF_FAIL_ALLSVRXACTIONS 0x0003F000
#define CBF_SKIP_CONNECT_CONFIRMS 0x00040000
#define CBF_SKIP_REGISTRATIONS 0x00080000
#define CBF_SKIP_UNREGISTRATIONS 0x00100000
#define CBF_SKIP_DISCONNECTS 0x00200000
// The union of the four skip flags: 0x40000 + 0x80000 + 0x100000 + 0x200000 = 0x3C0000.
#define CBF_SKIP_ALLNOTIFICATIONS 0x003C0000

// DdeNameService commands.
#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define DNS_FILTERON 0x0004
#define DNS_FILTEROFF 0x0008

// With this flag a data handle stays valid after it is handed to a transaction, so the server can
// give it out repeatedly and must free it itself.
#define HDATA_APPOWNED 0x0001

// Both names have all bits set but belong to different parameters: QID_SYNC is a transaction id
// for DdeQueryConvInfo, TIMEOUT_ASYNC a timeout for DdeClientTransaction.
#define QID_SYNC 0xFFFFFFFF
#define TIMEOUT_ASYNC 0xFFFFFFFF

// DdeEnableCallback commands.
#define EC_ENABLEALL 0
// Uses status bits defined further down, which works because a macro is expanded where it is used.
#define EC_ENABLEONE ST_BLOCKNEXT
#define EC_DISABLE ST_BLOCKED
#define EC_QUERYWAITING 2

// Conversation status bits (CONVINFO.wStatus).
#define ST_CONNECTED 0x0001
#define ST_ADVISE 0x0002
#define ST_ISLOCAL 0x0004
#define ST_BLOCKED 0x0008
#define ST_CLIENT 0x0010
#define ST_TERMINATED 0x0020
#define ST_INLIST 0x0040
#define ST_BLOCKNEXT 0x0080
#define ST_ISSELF 0x0100

// Conversation states (CONVINFO.wConvst).
#define XST_NULL 0
#define XST_INCOMPLETE 1
#define XST_CONNECTED 2
#define XST_INIT1 3
#define XST_INIT2 4
#define XST_REQSENT 5
#define XST_DATARCVD 6
#define XST_POKESENT 7
#define XST_POKEACKRCVD 8
#define XST_EXECSENT 9
#define XST_EXECACKRCVD 10
#define XST_ADVSENT 11
#define XST_UNADVSENT 12
#define XST_ADVACKRCVD 13
#define XST_UNADVACKRCVD 14
#define XST_ADVDATASENT 15
#define XST_ADVDATAACKRCVD 16

// DdeGetLastError's numbers.
#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

// A wildcard connect is answered with an array of these pairs, ended by a pair whose two handles
// are null.
typedef struct tagHSZPAIR {
    HSZ hszSvc;
    HSZ hszTopic;
} HSZPAIR, *PHSZPAIR;

// The security part of a conversation context; carried, never acted on.
typedef struct _DDE_SECURITY_QUALITY_OF_SERVICE {
    DWORD Length;
    int ImpersonationLevel;
    BYTE ContextTrackingMode;
    BYTE EffectiveOnly;
} DDE_SECURITY_QUALITY_OF_SERVICE;

typedef struct tagCONVCONTEXT {
    // Size of the structure in bytes, set by the caller; CONVINFO's cb is filled the same way
    // before DdeQueryConvInfo.
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
    DDE_SECURITY_QUALITY_OF_SERVICE qos;
} CONVCONTEXT, *PCONVCONTEXT;

typedef struct tagCONVINFO {
    DWORD cb;
    DWORD_PTR hUser;
    HCONV hConvPartner;
    HSZ hszSvcPartner;
    HSZ hszServiceReq;
    HSZ hszTopic;
    HSZ hszItem;
    UINT wFmt;
    UINT wType;
    UINT wStatus;
    UINT wConvst;
    UINT wLastError;
    HCONVLIST hConvList;
    CONVCONTEXT ConvCtxt;
    HWND hwnd;
    HWND hwndPartner;
} CONVINFO, *PCONVINFO;

// One callback serves client and server roles; wType decides which of the remaining arguments mean
// something and how the HDDEDATA result is read, so check it first.
typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2,
                                        HDDEDATA hData, ULONG_PTR dwData1, ULONG_PTR dwData2);

// *pidInst must be 0 for a first initialization; a nonzero id changes that instance instead. The
// result is a DMLERR number, so 0 means success, the reverse of the BOOL calls.
KVT_API UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd,
                                   DWORD ulRes);
KVT_API BOOL WINAPI DdeUninitialize(DWORD idInst);
KVT_API UINT WINAPI DdeGetLastError(DWORD idInst);

KVT_API HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage);
KVT_API BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz);
// With a null psz the result is the string's length without the terminator, so a caller allocates
// one character more.
KVT_API DWORD WINAPI DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);

KVT_API HDDEDATA WINAPI DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

KVT_API HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
KVT_API BOOL WINAPI DdeDisconnect(HCONV hConv);
KVT_API UINT WINAPI DdeQueryConvInfo(HCONV hConv, DWORD idTransaction, PCONVINFO pConvInfo);
KVT_API HCONVLIST WINAPI DdeConnectList(DWORD idInst, HSZ hszService, HSZ hszTopic,
                                        HCONVLIST hConvList, PCONVCONTEXT pCC);
KVT_API HCONV WINAPI DdeQueryNextServer(HCONVLIST hConvList, HCONV hConvPrev);
KVT_API BOOL WINAPI DdeDisconnectList(HCONVLIST hConvList);

// With TIMEOUT_ASYNC the call returns at once, pdwResult receives a transaction id and the outcome
// arrives as XTYP_XACT_COMPLETE; otherwise it waits up to dwTimeout milliseconds.
KVT_API HDDEDATA WINAPI DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                             UINT wFmt, UINT wType, DWORD dwTimeout,
                                             LPDWORD pdwResult);
// Makes the server's own callback receive XTYP_ADVREQ for advise links on the topic and item, and
// the data it returns goes to the clients.
KVT_API BOOL WINAPI DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem);

KVT_API HDDEDATA WINAPI DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff,
                                            HSZ hszItem, UINT wFmt, UINT afCmd);
// A null pDst asks for the size of the data; cbOff then lets a caller copy a large block in
// pieces.
KVT_API DWORD WINAPI DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
KVT_API BOOL WINAPI DdeFreeDataHandle(HDDEDATA hData);

} // extern "C"

#define DdeInitialize DdeInitializeA
#define DdeCreateStringHandle DdeCreateStringHandleA
#define DdeQueryString DdeQueryStringA
