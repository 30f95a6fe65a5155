// Winsock 1.1: sockets, name look-ups and the message-driven socket events of WSOCK32.DLL.
//
// The names clash with the C library's. Winsock's socket, connect, send, select, fd_set,
// hostent... are also libc's, and libc is in every process: a library exporting "connect"
// would take the place of libc's connect for the whole process. So:
//   - every clashing function and record is declared here under a prefixed name
//     (WSock_connect, WSock_fd_set, WSock_hostent...); WSOCK32's ordinal table carries the
//     Winsock name, so GetProcAddress("connect") and GetProcAddress(ordinal 4) both work;
//   - the system headers that define the clashing names are included first, so that their
//     include guards are set and a later include cannot redeclare them;
//   - then the Winsock names are #defined to the prefixed ones, the clashing constants
//     (SOL_SOCKET, SO_*, FIONBIO, FD_SETSIZE, h_errno...) get Winsock's values, and code that
//     includes this header compiles as Win32 code does. Include it after any C++ header that
//     uses these words for its own members (std::bind, a member called send...), or
//     #undef the one word where it gets in the way.
//   - the layer's implementation defines KVT_WINSOCK_NO_NAME_MACROS before including this
//     header: it sees only the prefixed declarations and calls libc's ::connect as usual.
// Records keep Winsock's layouts where callers depend on them (fd_set is a count and an array
// of sockets; hostent has short h_addrtype and h_length; sockaddr_in is the 16-byte AF_INET
// layout, which Linux shares). u_char, u_short, u_int and u_long are the C library's.
#pragma once
#define KVT_WINSOCK_INCLUDED

#include "win/types.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h> // gethostname

// Unsigned, unlike a Linux descriptor, so a test such as s < 0 can never be true. Compare with
// INVALID_SOCKET.
typedef UINT_PTR SOCKET;
// ~0 is the int -1, which widens to a value with all bits set; on a 64-bit build that is
// 0xFFFFFFFFFFFFFFFF.
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

// ---- Records ----------------------------------------------------------------------------

#undef FD_SETSIZE
// Here 64 is the number of sockets a set can hold, not a bound on descriptor values as in libc.
// The value is undefined and set anew just here, so defining a larger one before the include has
// no effect.
#define FD_SETSIZE 64

// Entries from 0 to fd_count - 1 are in use and the rest of the array has no meaning. The macros
// below keep those entries free of gaps and duplicates.
typedef struct WSock_fd_set {
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
} WSock_fd_set;

struct WSock_in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        // Fixed at 32 bits. The C library's u_long is 8 bytes on 64-bit Linux and would make the
        // address, and with it sockaddr_in, too large.
        uint32_t S_addr;
    } S_un;
};

struct WSock_sockaddr_in {
    short sin_family;
    // In network byte order: port 80 is stored as the bytes 0x00 0x50, so set it through htons.
    u_short sin_port;
    struct WSock_in_addr sin_addr;
    char sin_zero[8];
};
// 2 + 2 + 4 + 8 bytes. Callers pass this record as a plain sockaddr with its length, so a change
// of size would break address passing; this stops the build first.
static_assert(sizeof(WSock_sockaddr_in) == 16, "sockaddr_in is 16 bytes");
// The unprefixed name still means the system's record at this point, because the renaming macros
// come at the end of the header.
static_assert(sizeof(WSock_sockaddr_in) == sizeof(sockaddr_in), "same layout as the system's");

// Not interchangeable with libc's hostent, whose type and length are ints. With 8-byte pointers
// h_length lies at offset 18 here and at 20 there, so convert field by field and do not cast.
struct WSock_hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    // A list of pointers ended by a null one, each leading to h_length bytes in network order,
    // which is 4 for IPv4.
    char** h_addr_list;
};

struct WSock_servent {
    char* s_name;
    char** s_aliases;
    short s_port; // network byte order
    char* s_proto;
};

struct WSock_protoent {
    char* p_name;
    char** p_aliases;
    short p_proto;
};

// Two 16-bit fields make 4 bytes where libc's record has 8, so the length given with SO_LINGER
// differs too. A nonzero l_onoff with l_linger 0 asks for an abortive close.
struct WSock_linger {
    u_short l_onoff;
    u_short l_linger;
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
    // The major number is in the low byte and the minor in the high byte, so 1.1 is 0x0101.
    WORD wVersion;
    WORD wHighVersion;
    // The extra byte holds the terminating null: 257 bytes here and 129 in the next field.
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// The largest records WSAAsyncGetHostBy* / Serv* / Proto* write into a caller's buffer.
#define MAXGETHOSTSTRUCT 1024

// ---- Constants with Winsock's values ------------------------------------------------------

#undef SOL_SOCKET
#undef SO_DEBUG
#undef SO_ACCEPTCONN
#undef SO_REUSEADDR
#undef SO_KEEPALIVE
#undef SO_DONTROUTE
#undef SO_BROADCAST
#undef SO_LINGER
#undef SO_OOBINLINE
#undef SO_SNDBUF
#undef SO_RCVBUF
#undef SO_ERROR
#undef SO_TYPE
#undef SOMAXCONN
// These numbers must be translated before they reach libc. On Linux SOL_SOCKET is 1 and
// SO_REUSEADDR is 2, while 2 here is SO_ACCEPTCONN, so an untranslated value would silently pick
// another option.
#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_USELOOPBACK 0x0040
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
// An option number of its own, not a mask: ~0x0080 as an int is -129.
#define SO_DONTLINGER ((int)(~SO_LINGER))
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define SOMAXCONN 5

#undef FIONBIO
#undef FIONREAD
#undef SIOCATMARK
// On 64-bit Linux long has 64 bits, so this is the positive number 2147772030. Kept in an int on
// the way it turns negative, and after widening it no longer equals this constant.
#define FIONBIO ((long)0x8004667E)
#define FIONREAD ((long)0x4004667F)
#define SIOCATMARK ((long)0x40047307)

// Plain numbers, not bits: SD_BOTH is 2, not SD_RECEIVE | SD_SEND. They agree with Linux's
// SHUT_RD, SHUT_WR and SHUT_RDWR.
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// Combine these for WSAAsyncSelect's lEvent; FD_READ | FD_CLOSE is 0x21. A notification message
// reports a single event in its low word.
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSAMAKEASYNCREPLY(buflen, error) ((LONG)MAKELONG(buflen, error))
// Event in the low word, error in the high word. A refused connection is FD_CONNECT with 10061
// (0x274D), which packs to 0x274D0010; the two macros below take it apart again.
#define WSAMAKESELECTREPLY(event, error) ((LONG)MAKELONG(event, error))
// With the error WSAENOBUFS this is the buffer size the reply would have needed. Being one word,
// it cannot exceed 65535.
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// The codes up to WSAEREMOTE are this base plus the BSD error number. Linux numbers differ, for
// example 111 for a refused connection against 10061 here, so adding the base to errno gives wrong
// codes.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
// The usual answer of a non-blocking socket that cannot finish at once. It means try again after
// the matching event and is no reason to close the socket.
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAENOTEMPTY 10066
#define WSAEPROCLIM 10067
#define WSAEUSERS 10068
#define WSAEDQUOT 10069
#define WSAESTALE 10070
#define WSAEREMOTE 10071
#define WSAEDISCON 10101
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
// The same number as WSANO_DATA, so the two cannot be separate cases of one switch.
#define WSANO_ADDRESS WSANO_DATA

// ---- Functions ----------------------------------------------------------------------------

typedef BOOL(WINAPI* WSABLOCKINGHOOK)(void);

#ifdef __cplusplus
extern "C" {
#endif

// addrlen is an int* where libc takes a socklen_t*. It goes in as the buffer's size and comes out
// as the address's length; addr and addrlen may both be null.
KVT_API SOCKET WINAPI WSock_accept(SOCKET s, struct sockaddr* addr, int* addrlen);
KVT_API int WINAPI WSock_bind(SOCKET s, const struct sockaddr* name, int namelen);
// Libc has no function of this name, so it needs no prefix. Sockets are released here and not
// through close.
KVT_API int WINAPI closesocket(SOCKET s);
KVT_API int WINAPI WSock_connect(SOCKET s, const struct sockaddr* name, int namelen);
KVT_API int WINAPI WSock_getpeername(SOCKET s, struct sockaddr* name, int* namelen);
KVT_API int WINAPI WSock_getsockname(SOCKET s, struct sockaddr* name, int* namelen);
KVT_API int WINAPI WSock_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
KVT_API u_long WINAPI WSock_htonl(u_long hostlong);
KVT_API u_short WINAPI WSock_htons(u_short hostshort);
KVT_API u_long WINAPI WSock_inet_addr(const char* cp);
// The text lives in a buffer owned by the library; copy it before the next Winsock call on the
// thread.
KVT_API char* WINAPI WSock_inet_ntoa(struct WSock_in_addr in);
// argp must point at a real u_long, 8 bytes on 64-bit Linux. The address of a 4-byte variable
// behind a cast is too small.
KVT_API int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp);
KVT_API int WINAPI WSock_listen(SOCKET s, int backlog);
KVT_API u_long WINAPI WSock_ntohl(u_long netlong);
KVT_API u_short WINAPI WSock_ntohs(u_short netshort);
// 0 on a stream socket means the peer closed its side in order; SOCKET_ERROR means failure. A
// positive count may be less than len, so read in a loop until the message is whole.
KVT_API int WINAPI WSock_recv(SOCKET s, char* buf, int len, int flags);
KVT_API int WINAPI WSock_recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from,
                                  int* fromlen);
// nfds is there for compatibility and is ignored. The sets are overwritten with the sockets that
// are ready, so fill them again before the next call.
KVT_API int WINAPI WSock_select(int nfds, WSock_fd_set* readfds, WSock_fd_set* writefds,
                                WSock_fd_set* exceptfds, const struct timeval* timeout);
// On a non-blocking socket fewer than len bytes may be taken; the caller sends the rest later.
KVT_API int WINAPI WSock_send(SOCKET s, const char* buf, int len, int flags);
KVT_API int WINAPI WSock_sendto(SOCKET s, const char* buf, int len, int flags,
                                const struct sockaddr* to, int tolen);
KVT_API int WINAPI WSock_setsockopt(SOCKET s, int level, int optname, const char* optval,
                                    int optlen);
KVT_API int WINAPI WSock_shutdown(SOCKET s, int how);
KVT_API SOCKET WINAPI WSock_socket(int af, int type, int protocol);

KVT_API struct WSock_hostent* WINAPI WSock_gethostbyaddr(const char* addr, int len, int type);
// The record belongs to the library and a later look-up can overwrite it, so copy what is needed
// and do not free it.
KVT_API struct WSock_hostent* WINAPI WSock_gethostbyname(const char* name);
KVT_API struct WSock_protoent* WINAPI WSock_getprotobyname(const char* name);
KVT_API struct WSock_protoent* WINAPI WSock_getprotobynumber(int number);
KVT_API struct WSock_servent* WINAPI WSock_getservbyname(const char* name, const char* proto);
// port is in network byte order although it is an int.
KVT_API struct WSock_servent* WINAPI WSock_getservbyport(int port, const char* proto);
KVT_API int WINAPI WSock_gethostname(char* name, int namelen);

// Makes the socket non-blocking. A second call replaces the earlier event mask and does not add to
// it, and lEvent 0 ends the notifications.
KVT_API int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, u_int wMsg, long lEvent);
// Returns before the look-up is done. The handle comes back as the message's wParam to match reply
// and request, and buf must stay valid until then because the finished record and its strings are
// written into it.
KVT_API HANDLE WINAPI WSAAsyncGetHostByAddr(HWND hWnd, u_int wMsg, const char* addr, int len,
                                            int type, char* buf, int buflen);
KVT_API HANDLE WINAPI WSAAsyncGetHostByName(HWND hWnd, u_int wMsg, const char* name, char* buf,
                                            int buflen);
KVT_API HANDLE WINAPI WSAAsyncGetProtoByNumber(HWND hWnd, u_int wMsg, int number, char* buf,
                                               int buflen);
KVT_API HANDLE WINAPI WSAAsyncGetProtoByName(HWND hWnd, u_int wMsg, const char* name, char* buf,
                                             int buflen);
KVT_API HANDLE WINAPI WSAAsyncGetServByPort(HWND hWnd, u_int wMsg, int port, const char* proto,
                                            char* buf, int buflen);
KVT_API HANDLE WINAPI WSAAsyncGetServByName(HWND hWnd, u_int wMsg, const char* name,
                                            const char* proto, char* buf, int buflen);
// Works until the reply message has been posted; after that the request can no longer be
// cancelled.
KVT_API int WINAPI WSACancelAsyncRequest(HANDLE hAsyncTaskHandle);
KVT_API FARPROC WINAPI WSASetBlockingHook(FARPROC lpBlockFunc);
KVT_API int WINAPI WSAUnhookBlockingHook(void);
// Read this right after the failing call, since a later Winsock call can change it.
KVT_API int WINAPI WSAGetLastError(void);
KVT_API void WINAPI WSASetLastError(int iError);
KVT_API int WINAPI WSACancelBlockingCall(void);
KVT_API BOOL WINAPI WSAIsBlocking(void);
// Comes before other Winsock calls and returns its error code directly, as the last error cannot
// be relied on until it succeeds. Balance each successful call with one WSACleanup.
KVT_API int WINAPI WSAStartup(WORD wVersionRequired, LPWSADATA lpWSAData);
KVT_API int WINAPI WSACleanup(void);
// Does the work behind FD_ISSET: nonzero when fd is among the set's entries.
KVT_API int WINAPI __WSAFDIsSet(SOCKET fd, WSock_fd_set* set);

#ifdef __cplusplus
}
#endif

// ---- Winsock's names for suite code --------------------------------------------------------

#ifndef KVT_WINSOCK_NO_NAME_MACROS

#define fd_set WSock_fd_set
#define in_addr WSock_in_addr
#define sockaddr_in WSock_sockaddr_in
#define hostent WSock_hostent
#define servent WSock_servent
#define protoent WSock_protoent
#define linger WSock_linger
// Lets addr.sin_addr.s_addr reach the nested union as addr.sin_addr.S_un.S_addr. It replaces the
// word wherever it appears, even as a member of an unrelated struct.
#define s_addr S_un.S_addr
#undef h_errno
// Expands to a function call, so it can be read but not assigned; WSASetLastError sets the value.
#define h_errno WSAGetLastError()

#undef FD_CLR
#undef FD_SET
#undef FD_ZERO
#undef FD_ISSET
// Removes the first match and moves later entries down: clearing 7 from {5, 7, 9} copies 9 into
// slot 1 and lowers the count to 2. An absent socket changes nothing. One match is enough because
// FD_SET adds no duplicates. Both arguments are evaluated repeatedly, so they must have no side
// effects.
#define FD_CLR(fd, set)                                                                            \
    do {                                                                                           \
        u_int kvt_i_;                                                                              \
        for (kvt_i_ = 0; kvt_i_ < ((WSock_fd_set*)(set))->fd_count; ++kvt_i_) {                    \
            if (((WSock_fd_set*)(set))->fd_array[kvt_i_] == (SOCKET)(fd)) {                        \
                for (; kvt_i_ + 1 < ((WSock_fd_set*)(set))->fd_count; ++kvt_i_)                    \
                    ((WSock_fd_set*)(set))->fd_array[kvt_i_] =                                     \
                        ((WSock_fd_set*)(set))->fd_array[kvt_i_ + 1];                              \
                ((WSock_fd_set*)(set))->fd_count--;                                                \
                break;                                                                             \
            }                                                                                      \
        }                                                                                          \
    } while (0)
// The search stops early on a match, leaving kvt_i_ below fd_count, and nothing is added. Reaching
// fd_count means the socket is new, and it is appended if there is room; a 65th socket is dropped
// without a sign.
#define FD_SET(fd, set)                                                                            \
    do {                                                                                           \
        u_int kvt_i_;                                                                              \
        for (kvt_i_ = 0; kvt_i_ < ((WSock_fd_set*)(set))->fd_count; ++kvt_i_)                      \
            if (((WSock_fd_set*)(set))->fd_array[kvt_i_] == (SOCKET)(fd)) break;                   \
        if (kvt_i_ == ((WSock_fd_set*)(set))->fd_count && kvt_i_ < FD_SETSIZE) {                   \
            ((WSock_fd_set*)(set))->fd_array[kvt_i_] = (SOCKET)(fd);                               \
            ((WSock_fd_set*)(set))->fd_count++;                                                    \
        }                                                                                          \
    } while (0)
// Resets the count and leaves the old array contents in place. A fresh set needs this before its
// first FD_SET, which would otherwise search by an undefined count.
#define FD_ZERO(set) (((WSock_fd_set*)(set))->fd_count = 0)
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (WSock_fd_set*)(set))

#undef htonl
#undef htons
#undef ntohl
#undef ntohs
// These macros take no arguments, so they also rename uses without a call: &connect and ::connect
// both become the prefixed function.
#define accept WSock_accept
#define bind WSock_bind
#define connect WSock_connect
#define getpeername WSock_getpeername
#define getsockname WSock_getsockname
#define getsockopt WSock_getsockopt
// Libc can define the four byte-order names as macros too, so they are undefined above before they
// get a new meaning here.
#define htonl WSock_htonl
#define htons WSock_htons
#define inet_addr WSock_inet_addr
#define inet_ntoa WSock_inet_ntoa
#define listen WSock_listen
#define ntohl WSock_ntohl
#define ntohs WSock_ntohs
#define recv WSock_recv
#define recvfrom WSock_recvfrom
#define select WSock_select
#define send WSock_send
#define sendto WSock_sendto
#define setsockopt WSock_setsockopt
#define shutdown WSock_shutdown
#define socket WSock_socket
#define gethostbyaddr WSock_gethostbyaddr
#define gethostbyname WSock_gethostbyname
#define getprotobyname WSock_getprotobyname
#define getprotobynumber WSock_getprotobynumber
#define getservbyname WSock_getservbyname
#define getservbyport WSock_getservbyport
// The system header that declares gethostname must already have been read. Read after this line,
// its declaration would be renamed and clash with the prefixed one, whose length is an int.
#define gethostname WSock_gethostname

#endif // KVT_WINSOCK_NO_NAME_MACROS
