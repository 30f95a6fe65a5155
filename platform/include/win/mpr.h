// The multiple-provider router: network connections of local device names to remote resources,
// made through the network-provider libraries the registry names, their enumerations, their
// extended errors and the authentication dialog a provider asks the router to show.
#pragma once

#include "win/types.h"

#ifndef ERROR_ALREADY_ASSIGNED
#define ERROR_ALREADY_ASSIGNED 85L
#endif
#ifndef ERROR_BAD_DEVICE
#define ERROR_BAD_DEVICE 1200L
#endif
#ifndef ERROR_BAD_PROVIDER
#define ERROR_BAD_PROVIDER 1204L
#endif
#ifndef ERROR_EXTENDED_ERROR
#define ERROR_EXTENDED_ERROR 1208L
#endif
#ifndef ERROR_NO_NETWORK
#define ERROR_NO_NETWORK 1222L
#endif
#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif
#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L
#endif

#define WN_SUCCESS 0L
#define WN_NO_ERROR 0L
#define WN_NOT_SUPPORTED ERROR_NOT_SUPPORTED
#define WN_CANCEL ERROR_CANCELLED
#define WN_MORE_DATA ERROR_MORE_DATA
#define WN_NO_MORE_ENTRIES ERROR_NO_MORE_ITEMS
#define WN_NOT_CONNECTED ERROR_NOT_CONNECTED
#define WN_NO_NETWORK ERROR_NO_NETWORK

#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
#define RESOURCE_REMEMBERED 0x00000003

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002

#define RESOURCEUSAGE_CONNECTABLE 0x00000001
#define RESOURCEUSAGE_CONTAINER 0x00000002

#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000
#define RESOURCEDISPLAYTYPE_SERVER 0x00000002
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003

#define CONNECT_UPDATE_PROFILE 0x00000001

// The kind of browse dialog the router asks a provider for when a printer is to be connected.
#define WNBD_CONN_PRINTQ 3

// Capability indexes of NPGetCaps.
#define WNNC_SPEC_VERSION 0x0001
#define WNNC_NET_TYPE 0x0002
#define WNNC_DRIVER_VERSION 0x0003
#define WNNC_USER 0x0004
#define WNNC_CONNECTION 0x0006
#define WNNC_DIALOG 0x0008
#define WNNC_ENUMERATION 0x000B

typedef struct _NETRESOURCEA {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    LPSTR lpLocalName;
    LPSTR lpRemoteName;
    LPSTR lpComment;
    LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;
typedef NETRESOURCEA NETRESOURCE;
typedef LPNETRESOURCEA LPNETRESOURCE;

// What a provider hands the router's authentication dialog; the user name and password
// typed there come back in the caller's buffers.
typedef struct _AUTHDLGSTRUCTA {
    DWORD cbStructure;
    HWND hwndOwner;
    LPSTR lpResource;
    LPSTR lpUsername;
    DWORD cbUsername;
    LPSTR lpPassword;
    DWORD cbPassword;
    LPSTR lpOrgUnit;
    DWORD cbOrgUnit;
    LPSTR lpOUTitle;
    LPSTR lpExplainText;
    LPSTR lpDefaultUserName;
    DWORD dwFlags;
} AUTHDLGSTRUCTA, *LPAUTHDLGSTRUCTA;

// The entry points the router binds in a provider, by name or else by the ordinal given.
typedef DWORD(WINAPI* PF_NPGetConnection)(LPSTR lpLocalName, LPSTR lpRemoteName,
                                          LPDWORD lpnBufferLen); // @12
typedef DWORD(WINAPI* PF_NPGetCaps)(DWORD nIndex);               // @13
// A provider's own browse dialog: the resource the user chose, in a form its add-connection
// entry takes, in a buffer of MAX_PATH characters; WN_SUCCESS or WN_CANCEL.
typedef DWORD(WINAPI* PF_NPBrowseDialog)(HWND hwndOwner, DWORD dwKind, LPSTR lpBuffer); // @15
typedef DWORD(WINAPI* PF_NPAddConnection)(HWND hwndOwner, LPNETRESOURCEA lpNetResource,
                                          LPSTR lpPassword, LPSTR lpUserName, DWORD dwFlags,
                                          LPSTR lpAccessName, LPDWORD lpBufferSize,
                                          LPDWORD lpResult);                              // @17
typedef DWORD(WINAPI* PF_NPCancelConnection)(LPSTR lpName, BOOL fForce);                  // @18
typedef DWORD(WINAPI* PF_NPGetError)(LPDWORD lpError);                                    // @19
typedef DWORD(WINAPI* PF_NPGetErrorText)(DWORD dwError, LPSTR lpBuffer, LPDWORD lpnSize); // @20
typedef DWORD(WINAPI* PF_NPOpenEnum)(DWORD dwScope, DWORD dwType, DWORD dwUsage,
                                     LPNETRESOURCEA lpNetResource, LPHANDLE lphEnum);
typedef DWORD(WINAPI* PF_NPEnumResource)(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer,
                                         LPDWORD lpBufferSize);
typedef DWORD(WINAPI* PF_NPCloseEnum)(HANDLE hEnum);

#ifdef __cplusplus
extern "C" {
#endif

KVT_API DWORD WINAPI WNetAddConnectionA(LPCSTR lpRemoteName, LPCSTR lpPassword, LPCSTR lpLocalName);
KVT_API DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword,
                                         LPCSTR lpUserName, DWORD dwFlags);
KVT_API DWORD WINAPI WNetCancelConnectionA(LPCSTR lpName, BOOL fForce);
KVT_API DWORD WINAPI WNetCancelConnection2A(LPCSTR lpName, DWORD dwFlags, BOOL fForce);
KVT_API DWORD WINAPI WNetGetConnectionA(LPCSTR lpLocalName, LPSTR lpRemoteName, LPDWORD lpnLength);
KVT_API DWORD WINAPI WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage,
                                   LPNETRESOURCEA lpNetResource, LPHANDLE lphEnum);
KVT_API DWORD WINAPI WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer,
                                       LPDWORD lpBufferSize);
KVT_API DWORD WINAPI WNetCloseEnum(HANDLE hEnum);
KVT_API DWORD WINAPI WNetGetLastErrorA(LPDWORD lpError, LPSTR lpErrorBuf, DWORD nErrorBufSize,
                                       LPSTR lpNameBuf, DWORD nNameBufSize);
// What a provider calls to leave an extended error for WNetGetLastError.
KVT_API void WINAPI WNetSetLastErrorA(DWORD err, LPSTR lpError, LPSTR lpProviders);
// The router's dialog that connects a local device (RESOURCETYPE_PRINT: LPT1 to LPT3) to a
// network resource the user types or browses for: NO_ERROR once connected, 0xFFFFFFFF when the
// user closed it without.
KVT_API DWORD WINAPI WNetConnectionDialog(HWND hwnd, DWORD dwType);
// The router's user-name and password dialog: WN_SUCCESS with the buffers filled, or WN_CANCEL.
KVT_API DWORD WINAPI NPSAuthenticationDialogA(LPAUTHDLGSTRUCTA lpAuthDlgStruct);

#ifdef __cplusplus
}
#endif

#define WNetAddConnection WNetAddConnectionA
#define WNetAddConnection2 WNetAddConnection2A
#define WNetCancelConnection WNetCancelConnectionA
#define WNetCancelConnection2 WNetCancelConnection2A
#define WNetGetConnection WNetGetConnectionA
#define WNetOpenEnum WNetOpenEnumA
#define WNetEnumResource WNetEnumResourceA
#define WNetGetLastError WNetGetLastErrorA
#define WNetSetLastError WNetSetLastErrorA
