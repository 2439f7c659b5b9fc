// The front end's whole link to the OS/2 Event Processor: one pipe transaction per request, and a
// DDE conversation on which the Event Processor announces every change of the schedule.
#pragma once

#include <cstdint>

#include "platform/os2/pm/os2pm.h"
#include "scheduler/event_records.h"

namespace planr {

// The change callback: -2 when the Event Processor ended the conversation, -1 when the list
// changed, else the index with the event's record from the notice.
using EventChangeCallback = void (*)(int index, const EventRecord* record);

// One transaction (0 success, else the pipe's error). The result field is preset to -2; a
// reply that is not a whole record counts as a failed transaction and leaves the buffer as sent.
USHORT CallEventPipe(std::uint16_t operation, int index, const EventBytes* data, EventPipeRecord& buffer);

int EpQueryCount();
int EpQueryCapacity();
int EpGetEvent(int index, EventRecord& record);  // 1 read, 0 failed
// What add and modify give when the transaction itself failed (no Event Processor, pipe busy).
inline constexpr int EP_TRANSACTION_FAILED = -5;
// -1 full, -2 name in use, -3 no access, EP_TRANSACTION_FAILED, else the index.
int EpAddEvent(const EventRecord& record);
int EpModifyEvent(int index, const EventRecord& record);  // 0 success, or EP_TRANSACTION_FAILED
int EpRemoveEvent(int index);
int EpPurgeLog(std::uint32_t first, std::uint32_t byteCount);  // byteCount 0xFFFFFFFF: the whole log
int EpTestEvent(const EventRecord& record);

// 1 when an Event Processor answered the hello, else 0.
int EpConnect(HWND client, EventChangeCallback callback);
int EpDisconnect();
// The Event Processor's DDE window, nullptr while unlinked.
HWND EpPartnerWindow();

// A DDE structure in a segment given to the partner's process: the address the partner sees,
// or nullptr when the segment cannot be made or given.
PDDESTRUCT MakeDdeStruct(HWND partner, const char* itemName, USHORT status, USHORT format, const void* data,
                         USHORT dataLength);

// The pipe name, read from the profile at the first transaction and kept.
const char* EpPipeName();

}  // namespace planr
