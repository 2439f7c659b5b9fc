/*
 * Sends schedule requests over a named pipe and receives change notices over DDE, with the state
 * of both kept in the one object behind Link(). A request fills an EventPipeRecord, passes through
 * CallEventPipe and finds the answer decoded in the same record. For notices, EpConnect subclasses
 * the client window and broadcasts an initiate; the subclass procedure then picks out the
 * partner's messages and hands notices to the callback. EpDisconnect, or a terminate from the
 * partner, puts the window's own procedure back. Pipe requests need no DDE link.
 */
#include "scheduler/event_client.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace planr {

namespace {

constexpr ULONG kPipeTimeout = 2000;

struct TNotice {
  int index = -1;
  EventRecord record;
};

// A non-null partner marks a live conversation. clientProc is the window procedure that was
// displaced, countdown is nonzero only while an initiate is unanswered, and nesting is nonzero
// while notices are being delivered.
struct TLink {
  char pipeName[128] = {};
  bool nameRead = false;
  HWND client = nullptr;
  EventChangeCallback callback = nullptr;
  HWND partner = nullptr;
  PFNWP clientProc = nullptr;
  int countdown = 0;
  int nesting = 0;
  std::deque<TNotice> pending;
};

TLink& Link() {
  static TLink link;
  return link;
}

MRESULT EXPENTRY EpDdeSubclassProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2);

void RestoreClientProc() {
  TLink& link = Link();
  if (link.client != nullptr && link.clientProc != nullptr) WinSubclassWindow(link.client, link.clientProc);
}

// A change notice: "U" and the decimal index; the record follows unless the index is -1.
void EpOnDdeData(const DDESTRUCT* dde) {
  TLink& link = Link();
  // The item name must lie behind the header and inside the block before it is read.
  if (dde == nullptr || dde->offszItemName < sizeof(DDESTRUCT) || dde->offszItemName >= dde->cbData) return;
  const char* item = DDES_PSZITEMNAME(dde);
  const std::size_t room = dde->cbData - dde->offszItemName;
  // At most 20 bytes are scanned, and none past the block, so a missing end zero does no harm.
  // "U12" gives length 3, digits "12" and index 12; "U-1" gives -1.
  const std::size_t itemLength = strnlen(item, room < 20 ? room : 20);
  if (itemLength == 0 || item[0] != 'U') return;
  const std::string digits(item + 1, itemLength - 1);
  char* end = nullptr;
  const long index = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != 0) return;
  TNotice notice{static_cast<int>(index), {}};
  if (index != -1) {
    // A notice without a whole record cannot refresh its line.
    if (dde->offabData == 0 || dde->offabData + EVENT_RECORD_SIZE > dde->cbData) return;
    notice.record = DecodeEvent(DDES_PABDATA(dde));
  }
  // Notices that arrive while the callback runs (a message box inside it) wait for it to end and
  // then run in their order, each with its own index and record.
  link.pending.push_back(notice);
  if (link.nesting++ != 0) return;
  while (!link.pending.empty()) {
    // This copy, taken before the pop, keeps &next.record valid while the callback runs, even if
    // nested notices change the deque.
    const TNotice next = link.pending.front();
    link.pending.pop_front();
    if (link.callback != nullptr) link.callback(next.index, next.index == -1 ? nullptr : &next.record);
  }
  // Nested calls raise the counter and return without lowering it, so it is set to 0 here. A plain
  // decrement could leave it above 0, and later notices would queue up undelivered.
  link.nesting = 0;
}

MRESULT EXPENTRY EpDdeSubclassProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  TLink& link = Link();
  const PFNWP own = link.clientProc;
  switch (msg) {
    case WM_DDE_INITIATEACK: {
      const auto* init = static_cast<const DDEINIT*>(PVOIDFROMMP(mp2));
      if (init != nullptr && init->pszAppName != nullptr && std::strcmp(init->pszAppName, "EVENTS") == 0) {
        link.partner = HWNDFROMMP(mp1);
        // Stops the countdown, which would otherwise take this procedure off the window in the
        // middle of the conversation.
        link.countdown = 0;
        return nullptr;
      }
      break;
    }
    case WM_TIMER:
      // Without an answer, 5 counts down to 0 over five WM_TIMER messages and the window gets its
      // own procedure back. The timer message itself is still passed on.
      if (link.countdown != 0 && --link.countdown == 0) RestoreClientProc();
      break;
    case WM_DDE_DATA:
      if (link.partner != nullptr && HWNDFROMMP(mp1) == link.partner) {
        EpOnDdeData(static_cast<const DDESTRUCT*>(PVOIDFROMMP(mp2)));
        return nullptr;
      }
      break;
    case WM_DDE_TERMINATE:
      if (link.partner != nullptr && HWNDFROMMP(mp1) == link.partner) {
        // Disconnecting first means EpPartnerWindow() is already nullptr when the callback
        // receives -2.
        EpDisconnect();
        if (link.callback != nullptr) link.callback(-2, nullptr);
        return nullptr;
      }
      break;
    default: break;
  }
  return own != nullptr ? own(window, msg, mp1, mp2) : WinDefWindowProc(window, msg, mp1, mp2);
}

int EpStartAdvise() {
  TLink& link = Link();
  if (link.client == nullptr) return 0;
  link.partner = nullptr;
  PFNWP previous = WinSubclassWindow(link.client, EpDdeSubclassProc);
  // If the window is still subclassed, the call returns EpDdeSubclassProc itself; storing that
  // would make the procedure forward messages to itself without end.
  if (previous != EpDdeSubclassProc) link.clientProc = previous;
  link.countdown = 5;
  WinDdeInitiate(link.client, "EVENTS", "EXIST");
  // The acknowledgement is sent, not posted, so it has reached EpDdeSubclassProc before
  // WinDdeInitiate returns and partner is already set here.
  if (link.partner == nullptr) return 0;
  PDDESTRUCT advise = MakeDdeStruct(link.partner, "ALL", DDE_FACKREQ, DDEFMT_TEXT, nullptr, 0);
  WinDdePostMsg(link.partner, link.client, WM_DDE_ADVISE, advise, TRUE);
  return 1;
}

}  // namespace

const char* EpPipeName() {
  TLink& link = Link();
  if (!link.nameRead) {
    PrfQueryProfileString(HINI_PROFILE, "EVENTS", "PIPENAME", "\\PIPE\\ESPIPE", link.pipeName, sizeof link.pipeName);
    link.pipeName[sizeof link.pipeName - 1] = 0;
    link.nameRead = true;
  }
  return link.pipeName;
}

USHORT CallEventPipe(std::uint16_t operation, int index, const EventBytes* data, EventPipeRecord& buffer) {
  buffer.operation = operation;
  buffer.index = static_cast<std::int16_t>(index);
  if (data != nullptr) std::memcpy(buffer.data, data->data(), EVENT_RECORD_SIZE);
  buffer.result = -2;
  std::uint8_t request[EVENT_PIPE_RECORD_SIZE];
  std::uint8_t reply[EVENT_PIPE_RECORD_SIZE] = {};
  codec::Encode(kEventPipeRecordLayout, buffer, request);
  USHORT got = 0;
  const USHORT rc = DosCallNmPipe(EpPipeName(), request, sizeof request, reply, sizeof reply, &got, kPipeTimeout);
  if (rc != NO_ERROR) return rc;
  if (got != EVENT_PIPE_RECORD_SIZE) return ERROR_BAD_PIPE;
  codec::Decode(kEventPipeRecordLayout, reply, buffer);
  return NO_ERROR;
}

// A failed transaction also gives 0, so the result alone does not tell it from an empty list.
int EpQueryCount() {
  EventPipeRecord buffer;
  if (CallEventPipe(EP_OP_COUNT, -1, nullptr, buffer) != NO_ERROR) return 0;
  return buffer.result;
}

int EpQueryCapacity() {
  EventPipeRecord buffer;
  if (CallEventPipe(EP_OP_CAPACITY, -1, nullptr, buffer) != NO_ERROR) return 0;
  return buffer.result;
}

int EpGetEvent(int index, EventRecord& record) {
  EventPipeRecord buffer;
  if (CallEventPipe(EP_OP_GET, index, nullptr, buffer) != NO_ERROR) return 0;
  record = DecodeEvent(buffer.data);
  return 1;
}

int EpAddEvent(const EventRecord& record) {
  EventPipeRecord buffer;
  const EventBytes bytes = EncodeEvent(record);
  // A failed transaction is told apart from a name in use (the preset -2).
  if (CallEventPipe(EP_OP_ADD, -1, &bytes, buffer) != NO_ERROR) return EP_TRANSACTION_FAILED;
  return buffer.result;
}

int EpModifyEvent(int index, const EventRecord& record) {
  EventPipeRecord buffer;
  const EventBytes bytes = EncodeEvent(record);
  if (CallEventPipe(EP_OP_MODIFY, index, &bytes, buffer) != NO_ERROR) return EP_TRANSACTION_FAILED;
  return buffer.result;
}

// The pipe's error code can be dropped: after a failure the result field still holds its preset,
// so the caller gets -2.
int EpRemoveEvent(int index) {
  EventPipeRecord buffer;
  CallEventPipe(EP_OP_REMOVE, index, nullptr, buffer);
  return buffer.result;
}

int EpPurgeLog(std::uint32_t first, std::uint32_t byteCount) {
  EventPipeRecord buffer;
  EventBytes bytes{};
  // The two numbers travel in the first eight bytes of the data area where other requests carry an
  // event; the rest stays zero.
  codec::PutU32(bytes.data(), first);
  codec::PutU32(bytes.data() + 4, byteCount);
  CallEventPipe(EP_OP_PURGE_LOG, -1, &bytes, buffer);
  return buffer.result;
}

int EpTestEvent(const EventRecord& record) {
  EventPipeRecord buffer;
  const EventBytes bytes = EncodeEvent(record);
  CallEventPipe(EP_OP_TEST, -1, &bytes, buffer);
  return buffer.result;
}

int EpConnect(HWND client, EventChangeCallback callback) {
  Link().client = client;
  Link().callback = callback;
  return EpStartAdvise();
}

// The terminate needs the partner's handle, so partner is cleared last. Without a partner this
// changes nothing and still returns 1.
int EpDisconnect() {
  TLink& link = Link();
  if (link.partner != nullptr) {
    RestoreClientProc();
    WinDdePostMsg(link.partner, link.client, WM_DDE_TERMINATE, nullptr, FALSE);
    link.partner = nullptr;
  }
  return 1;
}

HWND EpPartnerWindow() { return Link().partner; }

PDDESTRUCT MakeDdeStruct(HWND partner, const char* itemName, USHORT status, USHORT format, const void* data,
                         USHORT dataLength) {
  const std::size_t itemLength = std::strlen(itemName) + 1;
  const std::size_t total = sizeof(DDESTRUCT) + itemLength + dataLength;
  // DosAllocSeg takes the size as a USHORT. "ALL" without data needs the header plus 4 bytes, the
  // end zero included.
  if (total > 0xFFFF) return nullptr;
  SEL sel = 0;
  if (DosAllocSeg(static_cast<USHORT>(total), &sel, SEG_GIVEABLE) != NO_ERROR) return nullptr;
  auto* dde = static_cast<PDDESTRUCT>(MAKEP(sel, 0));
  dde->cbData = static_cast<ULONG>(total);
  dde->fsStatus = status;
  dde->usFormat = format;
  dde->offszItemName = sizeof(DDESTRUCT);
  // Offset 0 stands for no data, the same convention EpOnDdeData checks on incoming blocks.
  dde->offabData = dataLength != 0 ? static_cast<USHORT>(sizeof(DDESTRUCT) + itemLength) : 0;
  std::memcpy(reinterpret_cast<char*>(dde) + sizeof(DDESTRUCT), itemName, itemLength);
  if (dataLength != 0) std::memcpy(reinterpret_cast<char*>(dde) + dde->offabData, data, dataLength);
  PID pid = 0;
  TID tid = 0;
  SEL given = 0;
  // The partner needs its own selector for the segment, which DosGiveSeg returns in given; sel is
  // valid only in this process.
  if (!WinQueryWindowProcess(partner, &pid, &tid) || DosGiveSeg(sel, pid, &given) != NO_ERROR) {
    DosFreeSeg(sel);
    return nullptr;
  }
  return static_cast<PDDESTRUCT>(MAKEP(given, 0));
}

}  // namespace planr
