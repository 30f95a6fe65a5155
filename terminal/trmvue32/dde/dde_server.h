// The terminal's DDE server: the DDEML instance, its topics (system, the profile path, the
// session name), the advise links with their shared advise buffer, the conversation counts and
// the callback through which every client transaction arrives.
#pragma once

#include "win/dde.h"
#include "win/user.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace trmvue32 {

// One item of a topic: a null name ends a table.
struct DdeItemRecord {
    const char* name;
    UINT format;
    bool advisable;
    HDDEDATA (*poke)(HSZ topic, HDDEDATA data);
    HDDEDATA (*request)(HSZ item);
};

inline constexpr int kDdeTopicRows = 4;
inline constexpr int kDdeAdviseSlots = 4;
// Room for the longest text ever posted: a 512-byte poke and its terminator.
inline constexpr std::size_t kDdeAdviseBufferSize = 513;
// The most characters of the HostData and DisplayData streams one advise carries: a received
// block goes in one or a few advises instead of one a character.
inline constexpr std::size_t kDdeStreamPiece = 4096;

int DdeServerInit(HWND main_window);
int DdeRegisterSessionTopics();
int DdeAddTopic(std::string_view name, const DdeItemRecord* items);
int DdeRenameTopic(std::string_view old_name, std::string_view new_name);
int DdeTopicInUse(std::string_view name);
// The registered topic names in row order, each followed by a tab.
std::string DdeTopicList();
void DdePostItem(HSZ item, std::string_view text);
// The host data of a received run for the HostData links, gathered with the characters the
// feed hands over one at a time.
void DdePostHostRun(std::string_view run);
// The same for the characters a run shows, for the DisplayData links.
void DdePostDisplayRun(std::string_view run);
void DdeCopyLink();
int DdeServerExit();

// The instance and the item handles, for the items and the interpreter.
DWORD DdeInstance();
HSZ DdeHostDataItem();
HSZ DdeDisplayDataItem();
// The name of the topic carrying the loaded profile's path ("" when none was registered).
const std::string& DdeProfileTopic();
// For the tests, which observe the server's state through them: the advise links, those on
// HostData, and the open conversations.
int DdeLinkCount();
int DdeHostDataLinks();
int DdeConversationCount();

// Sets the program's DDE hooks; called once before start-up.
void InstallDdeServer();

} // namespace trmvue32

extern "C" HDDEDATA CALLBACK DdeCallBack(UINT type, UINT format, HCONV conversation, HSZ hsz1,
                                         HSZ hsz2, HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
