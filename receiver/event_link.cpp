// The link to the Windows event processor over the registered message "EVENTS", its request
// block, and the SCHED operations ADD, REMOVE and MODIFY built on the requests.
//
// Invariants: the block is allocated once (260 bytes, DDE-shared), kept locked, and written by
// the event processor only inside a request's send; the first answer to a hello wins; a request
// to an event processor that is gone is reported as such, never read as the preset result.
#include <cstring>
#include <ctime>

#include "platform/dos/clock.h"
#include "platform/win/windows.h"
#include "receiver/receiver.h"
#include "receiver/result_tables.h"
#include "receiver/sched.h"

namespace receiver {

namespace {

// Finds the event processor by a broadcast and then talks to it through one shared memory block,
// whose handle goes with each request. The processor's answer to the broadcast comes in through
// the window message handler while the broadcast is still being sent. A request writes operation,
// value and perhaps a record into the block, and the answer comes back in the same place, so it
// must be read before the next request overwrites it. The schedule operations look an event up by
// name first and then act on the outcome, and a processor that has vanished clears the link so
// that a later command searches again.
struct TEventLink {
  UINT message = 0;
  bool linked = false;
  HWND own = nullptr;
  HWND processor = nullptr;
  HGLOBAL block = nullptr;
  std::uint8_t* address = nullptr;
};

TEventLink g_link;

bool FindEventProcessor() {
  // Must be cleared before the broadcast: the handler accepts an answer only while no processor is
  // known, so an old window would keep the new one out.
  g_link.processor = nullptr;
  SendMessage(HWND_BROADCAST, g_link.message, common::EVENTS_HELLO, MAKELPARAM(HandleToWord(g_link.own), 0));
  return g_link.processor != nullptr;
}

bool ConnectEventProcessor(HWND own, UINT message) {
  // Window and message number are set before the search, because the handler ignores messages
  // while either is not in place and the answer would be lost.
  g_link.own = own;
  g_link.message = message;
  if (!FindEventProcessor()) return false;
  // A block from an earlier connection is used again, so finding a new processor does not allocate
  // a second one.
  if (g_link.block == nullptr) {
    g_link.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, common::EVENT_REQUEST_BYTES);
    if (g_link.block == nullptr) return false;
    g_link.address = static_cast<std::uint8_t*>(GlobalLock(g_link.block));
  }
  return g_link.address != nullptr;
}

// The record's time of day and date with the command's DATE= and TIME= applied, seconds 0.
std::uint32_t NextActivation(std::time_t from, const ParsedEventTime& t) {
  std::tm at = dos::LocalTime(from);
  // From 100 up the value is an offset: 102 adds two hours to the starting time, while 14 sets the
  // hour to 14 and a negative value leaves it alone. Minutes work the same way.
  if (t.hour >= 100) at.tm_hour += t.hour - 100;
  else if (t.hour >= 0) at.tm_hour = t.hour;
  if (t.minute >= 100) at.tm_min += t.minute - 100;
  else if (t.minute >= 0) at.tm_min = t.minute;
  // Month and year go straight into the calendar fields, so the parser must deliver the month
  // counted from 0 and the year counted from 1900.
  if (t.month >= 0) at.tm_mon = t.month;
  if (t.day >= 0) at.tm_mday = t.day;
  if (t.year >= 0) at.tm_year = t.year;
  at.tm_sec = 0;
  std::int64_t seconds = -1;
  dos::SecondsFromLocalTime(at, seconds);
  return static_cast<std::uint32_t>(seconds);
}

// Both arrays must have the same size, so the whole field is copied with its terminator. An empty
// text counts as not given and keeps the old one.
template <std::size_t N>
void ReplaceText(char (&field)[N], const char (&given)[N]) {
  if (given[0] != 0) std::memcpy(field, given, N);
}

}  // namespace

UINT EventsMessageNumber() { return g_link.message; }

// Unlocks before freeing, then returns every field to its unconnected state; the message number
// becomes 0, so the next schedule command registers it again.
void ResetEventLink() {
  if (g_link.block != nullptr) {
    GlobalUnlock(g_link.block);
    GlobalFree(g_link.block);
  }
  g_link = TEventLink{};
}

LRESULT OnEventsMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_link.own == nullptr || message != g_link.message) return 0;
  if (wParam == common::EVENTS_HELLO) {
    // Later answers to the same broadcast are dropped.
    if (g_link.processor == nullptr) g_link.processor = WordToHandle<HWND>(LOWORD(lParam));
  } else if (wParam == common::EVENTS_GOODBYE) {
    g_link.processor = nullptr;
    g_link.linked = false;
    // With the number at 0 and the link down, the next schedule command registers and searches
    // anew. The block is kept for that connection.
    g_link.message = 0;
  }
  return 0;
}

// True means only that the processor's window was there before and after the send. Whether the
// operation worked is in the block, for the caller to read.
bool SendEventRequest(std::uint16_t operation, std::uint16_t value, const common::WindowsEventRecord* record) {
  if (g_link.address == nullptr) return false;
  codec::PutU16(g_link.address + common::REQUEST_OPERATION_OFFSET, operation);
  codec::PutU16(g_link.address + common::REQUEST_VALUE_OFFSET, value);
  // Without a record the area keeps its content, which the callers that fill it themselves
  // beforehand rely on.
  if (record != nullptr) StoreRequestRecord(*record);
  // Overwrites the result of the request before, so that one cannot pass for the new answer.
  codec::PutU16(g_link.address + common::REQUEST_RESULT_OFFSET, common::REQUEST_RESULT_PRESET);
  if (g_link.processor == nullptr || !IsWindow(g_link.processor)) return false;
  SendMessage(g_link.processor, g_link.message, common::EVENTS_REQUEST, MAKELPARAM(HandleToWord(g_link.block), 0));
  // Gone during the send: the block still holds what the receiver put there.
  return IsWindow(g_link.processor) != FALSE;
}

// Keeps the message number and the block; with the link marked down, the next schedule command
// broadcasts again.
void ReportProcessorGone() {
  g_link.processor = nullptr;
  g_link.linked = false;
  WriteSchedResult(115);
}

// Meaningful only after a request that returned true; the block address is not checked here.
std::uint16_t RequestResult() { return codec::GetU16(g_link.address + common::REQUEST_RESULT_OFFSET); }
std::uint16_t RequestValue() { return codec::GetU16(g_link.address + common::REQUEST_VALUE_OFFSET); }

std::string RequestRecordName() {
  const char* name = reinterpret_cast<const char*>(g_link.address + common::REQUEST_RECORD_OFFSET + 224);
  // The length is bounded by the field, so a name that fills it without a terminator is still read
  // correctly.
  return std::string(name, strnlen(name, common::EVENT_NAME_BYTES));
}

common::WindowsEventRecord RequestRecord() {
  common::WindowsEventRecord record;
  codec::Decode(common::WINDOWS_EVENT_RECORD_LAYOUT,
                std::span<const std::uint8_t>(g_link.address + common::REQUEST_RECORD_OFFSET,
                                              common::WINDOWS_EVENT_RECORD_SIZE),
                record);
  return record;
}

void StoreRequestRecord(const common::WindowsEventRecord& record) {
  codec::Encode(common::WINDOWS_EVENT_RECORD_LAYOUT, record,
                std::span<std::uint8_t>(g_link.address + common::REQUEST_RECORD_OFFSET,
                                        common::WINDOWS_EVENT_RECORD_SIZE));
}

bool CountEvents(std::uint16_t& count) {
  if (!SendEventRequest(common::EP_OP_COUNT, common::REQUEST_NO_INDEX, nullptr)) return false;
  count = RequestResult();
  // The result carries either the count or the mark for not available, so count is overwritten
  // even when this returns false.
  return count != common::EP_NOT_AVAILABLE;
}

bool EventCapacity(std::uint16_t& capacity) {
  if (!SendEventRequest(common::EP_OP_CAPACITY, 254, nullptr)) return false;
  capacity = RequestResult();
  return true;
}

bool CopyEventAt(std::uint16_t index, common::WindowsEventRecord& record) {
  if (!SendEventRequest(common::EP_OP_COPY, index, nullptr) || RequestResult() != 0) return false;
  record = RequestRecord();
  return true;
}

bool ModifyEventAt(std::uint16_t index, const common::WindowsEventRecord& record) {
  return SendEventRequest(common::EP_OP_MODIFY, index, &record) && RequestResult() == 0;
}

bool SendEventTimes(std::uint32_t first, std::uint32_t second) {
  if (g_link.address == nullptr) return false;
  // The two times take the first eight bytes of the record area. The request must then go without
  // a record, which would overwrite them.
  codec::PutU32(g_link.address + common::REQUEST_RECORD_OFFSET, first);
  codec::PutU32(g_link.address + common::REQUEST_RECORD_OFFSET + 4, second);
  return SendEventRequest(common::EP_OP_TIMES, common::REQUEST_NO_INDEX, nullptr);
}

bool QueryEventStatus(std::uint16_t index, std::uint16_t& value, std::string& text) {
  if (!SendEventRequest(common::EP_OP_STATUS, index, nullptr)) return false;
  value = RequestValue();
  const char* at = reinterpret_cast<const char*>(g_link.address + common::REQUEST_RECORD_OFFSET);
  // The answer text arrives in the record area and is cut at its size if no terminator is found.
  text.assign(at, strnlen(at, common::WINDOWS_EVENT_RECORD_SIZE));
  return true;
}

void DisconnectEventProcessor() {
  if (g_link.processor != nullptr && IsWindow(g_link.processor))
    SendMessage(g_link.processor, g_link.message, common::EVENTS_GOODBYE, MAKELPARAM(HandleToWord(g_link.own), 0));
  ResetEventLink();
}

std::int16_t RunSchedCommand(TMailbox& mailbox) {
  if (!g_link.linked) {
    if (g_link.message == 0) {
      g_link.message = RegisterWindowMessage("EVENTS");
      if (g_link.message == 0) return WriteResult(SchedMessageTable, mailbox, 115);
      g_link.linked = true;
    }
    if (!ConnectEventProcessor(ReceiverWindow(), g_link.message)) {
      // The registered number stays, so the next command goes straight to a new broadcast.
      g_link.linked = false;
      return WriteResult(SchedMessageTable, mailbox, 115);
    }
  }
  ParseSchedCommand(mailbox);
  return mailbox.Code();
}

void AddEvent(TSchedCommand& command) {
  common::WindowsEventRecord& r = command.record;
  if (!SendEventRequest(common::EP_OP_FIND, common::REQUEST_NO_INDEX, &r)) return ReportProcessorGone();
  // Anything but not found refuses the add, so a name is not scheduled twice.
  if (RequestResult() != common::EP_NOT_FOUND) return WriteSchedResult(107, RequestRecordName());
  if (r.state == 0) r.state = common::EVENT_STATE_ACTIVE;
  r.nextActivation = NextActivation(static_cast<std::time_t>(dos::NowSeconds()), command.time);
  // All ones mark a field the command did not give. A new event takes 0 for it, while a
  // modification keeps the stored value.
  if (r.type == 0xFFFF) r.type = 0;
  if (r.interval == 0xFFFF) r.interval = 0;
  if (r.limit == 0xFFFF) r.limit = 0;
  if (r.applicationType == 0xFF) r.applicationType = 0;
  if (r.initialWindow == 0xFF) r.initialWindow = 0;
  // Clearing wins over setting: set 3 with clear 1 gives 2. With neither mask the record's flags
  // stay as they came.
  if (command.setMask != 0 || command.clearMask != 0)
    r.flags = static_cast<std::uint16_t>(command.setMask & ~command.clearMask);
  if (!SendEventRequest(common::EP_OP_ADD, common::REQUEST_NO_INDEX, &r)) return ReportProcessorGone();
  std::uint16_t result = RequestResult();
  // The processor decides on the name itself, so its refusal is handled here as well as after the
  // lookup.
  if (result == common::EP_NAME_IN_USE) return WriteSchedResult(107, RequestRecordName());
  if (result == common::EP_SCHEDULE_FULL) return WriteSchedResult(110);
  if (result >= common::EP_FAILURE_FLOOR) return WriteSchedResult(117);
  WriteSchedResult(0);
}

void RemoveEvent(TSchedCommand& command) {
  if (!SendEventRequest(common::EP_OP_FIND, common::REQUEST_NO_INDEX, &command.record)) return ReportProcessorGone();
  if (RequestResult() == common::EP_NOT_FOUND) return WriteSchedResult(109, RequestRecordName());
  // The lookup left the event's index in the value field; it is read as an argument, before the
  // new request overwrites that field.
  if (!SendEventRequest(common::EP_OP_REMOVE, RequestValue(), nullptr)) return ReportProcessorGone();
  WriteSchedResult(RequestResult() == 0 ? 0 : 118);
}

void ModifyEvent(TSchedCommand& command) {
  const common::WindowsEventRecord& given = command.record;
  if (!SendEventRequest(common::EP_OP_FIND, common::REQUEST_NO_INDEX, &given)) return ReportProcessorGone();
  if (RequestResult() == common::EP_NOT_FOUND) return WriteSchedResult(109, RequestRecordName());
  // Copies the stored record that the lookup returned, so fields the command did not give go back
  // unchanged.
  common::WindowsEventRecord r = RequestRecord();
  if (given.state != 0) r.state = given.state;
  ReplaceText(r.description, given.description);
  ReplaceText(r.command, given.command);
  ReplaceText(r.parameters, given.parameters);
  if (given.type != 0xFFFF) r.type = given.type;
  if (given.interval != 0xFFFF) r.interval = given.interval;
  if (given.limit != 0xFFFF) r.limit = given.limit;
  if (given.applicationType != 0xFF) r.applicationType = given.applicationType;
  if (given.initialWindow != 0xFF) r.initialWindow = given.initialWindow;
  if (given.days != 0) r.days = given.days;
  // Starts from the stored flags: 5 with set 2 and clear 1 becomes 7 and then 6.
  r.flags = static_cast<std::uint16_t>((r.flags | command.setMask) & ~command.clearMask);
  // Counts from the event's own next activation, not from now, so an offset of one hour moves the
  // planned time by an hour.
  r.nextActivation = NextActivation(static_cast<std::time_t>(r.nextActivation), command.time);
  StoreRequestRecord(r);
  // The merged record is already in the block, so none is passed, and the value still holds the
  // index from the lookup because no request came in between.
  if (!SendEventRequest(common::EP_OP_MODIFY, RequestValue(), nullptr)) return ReportProcessorGone();
  WriteSchedResult(RequestResult() == 0 ? 0 : 119);
}

}  // namespace receiver
