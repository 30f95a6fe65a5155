// The LPR connection layer both libraries compile in: the host cache, sockets on reserved
// local ports, the non-blocking loops that keep the caller's windows alive, the progress
// dialog and its Cancel, the one-byte acknowledgement, Windows Sockets accounting and the
// mapping of the layer's internal codes to system codes. One operation at a time per library.
#pragma once

// The system headers that declare names Winsock renames come first.
#include <strings.h>
#include <unistd.h>

#include "lpr_codes.h"

#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"
#include "win/winsock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::lpr {

// The two libraries' copies differ in a few points.
enum class LinkForm { print_provider, network_provider };

inline constexpr int lpd_port = 515;
inline constexpr int first_reserved_port = 721;

struct LinkNode {
    std::string name;                // exactly as the caller gave it
    std::vector<uint32_t> addresses; // network byte order, in the resolver's order
};

// What the library's start-up sets before anything else runs.
void init_link_layer(HINSTANCE instance, LinkForm form);
HINSTANCE link_instance();
const char* lpr_caption();
const char* lpr_section();
void set_show_cancel_dialog(bool show);
bool ctl3d_loaded();
void set_ctl3d_loaded(bool loaded);

// The library's own texts (at most 255 characters); null when there is none for the id.
const char* GetString(char* buffer, UINT id);
void DisplayError(HWND window, const char* text);
void DisplayString(HWND window, UINT id);

bool IsSockLibAvailable();
void EndSocketUse();
bool InitEnviroment();
const std::string& local_host_name();

const LinkNode* GetIPAddress(const char* host, int* code);
void DeleteAllNodes();

SOCKET GetSocket(int& local_port);
bool SetNonBlockingSocket(SOCKET s);
void CloseSocket(SOCKET s);
bool BlockingConnect(SOCKET s, const sockaddr* address, int length);
SOCKET ConnecttoHost(const char* host, int remote_port, int* code);

int NonBlockingRead(SOCKET s, char* buffer, int size);
bool NonBlockingWrite(SOCKET s, const char* data, int length);
bool SendAckToClient(SOCKET s, char value);
int ProcessHostReply(SOCKET s);
// The bytes of the last reply read (the layer's text buffer).
std::string_view last_reply();

HWND SetupPrintCancelDialogBox(HWND owner, const char* title);
void SetCurrentOperation(const char* text, HWND dialog);
void SetCurrentOperation(UINT id);
// The progress dialog of the operation under way (or none); the caller that set it up
// destroys it at the end.
HWND current_dialog();
void set_current_dialog(HWND dialog);
void destroy_current_dialog();
void CheckMessages();
// Dispatches one pending message of the dialog (or of the thread without one); false when
// there was none.
bool CheckMessages2();
INT_PTR CALLBACK CancelDialogBox(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void CancelOperations();
bool cancel_requested();
void clear_cancel();
void set_cancel();

DWORD KVTReMapError(int code);
int last_lpr_error();

} // namespace kvt::lpr
