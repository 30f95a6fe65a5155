// Opening and closing the session: the Open Session dialog, binding the profile to its
// transport service, the connect with its Cancel dialog, the File and Transmit menus kept in
// step, and the notifications the transport posts to the hidden notify window.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <string>

namespace trmvue32 {

// Session open and close.
int ShowOpenSessionDialog();
int OpenSession(SessionProfile& profile);
int ConnectSession(const std::string& host, const std::string& session_name,
                   const std::string& title_name, int service, BYTE* controls);
void SetTransportParams(SessionProfile& profile);
// Gives the character tables the session key map's directory, where they look for their files
// when no KVT_CFG directory holds them; before the tables are first read and at each open.
void ShareKeyFileDirectory();
void CloseSession(bool ask);
INT_PTR CALLBACK GetSessionInfo(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ConnectCancelProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SelectServiceDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Transport services.
int BindTransportService(SessionProfile& profile, bool with_owner);
int SelectDefaultService(SessionProfile& profile);
int ChooseTransportService(SessionProfile& profile, HWND parent);

// Menus.
void BuildTransmitMenu(bool open);
void GrayTransmitMenu();
void RemoveTransmitPlaceholder();
void EnableSessionMenus(bool open);

// The host field of the Open Session dialog and the Setup window.
void FillHostField(HWND dialog, SessionProfile& profile);
void ReadHostField(HWND dialog, SessionProfile& profile);
void ReturnHostListChosen(HWND dialog, SessionProfile& profile);
void ReturnHostListNone(HWND dialog, SessionProfile& profile);

// Notifications and the receive buffers.
int AllocReceiveBuffers();
void FreeReceiveBuffers();
int CreateNotifyWindow(HINSTANCE instance);
LRESULT CALLBACK TrmlnkWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void RefreshView(bool rearm);
int SendTransportCommand(int command);
// The Hold Screen key: received data waits while the hold is on and is shown when it ends.
void ToggleHoldScreen();
// The Enter key: the transport's command 13; a refusal is told in a box.
void SendTransportEnter();
// The service's text for a negative result, or the fallback text.
std::string ServiceMessage(long service_or_session, int id, UINT fallback);

} // namespace trmvue32
