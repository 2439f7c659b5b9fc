// The Event Processor client against the stand-in as a process (the pipe), and the change
// notices of its DDE conversation with an Event Processor window of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/win/win.h"
#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/event_client.h"
#include "scheduler/tests/stand_in.h"

namespace {

using namespace planr;

// Builds a record from a name and a command, with the other fields set here the same for each
// call, so two events differ just where a test means them to. The description follows the name:
// "BACKUP" gives "Run BACKUP". Fields not set here keep the defaults of EventRecord.
EventRecord MakeEvent(const char* name, const char* command) {
  EventRecord e;
  e.status = EVENT_STATUS_ACTIVE;
  e.nextActivation = 820497600;
  codec::CopyText(e.name, name);
  codec::CopyText(e.description, std::string("Run ") + name);
  codec::CopyText(e.command, command);
  codec::CopyText(e.parameters, "/Q");
  e.type = 2;
  // Minutes past midnight: 10 * 60 + 15, so 10:15.
  e.timeOfDay = 615;
  e.appType = 2;
  e.initialWindow = 1;
  e.options = EVENT_OPT_REDIRECT;
  return e;
}

std::string Hex(const EventBytes& bytes) {
  std::string out;
  // Two digits and the terminating NUL that snprintf writes.
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Binary mode keeps the CR LF pairs as they are on disk, which the log comparisons depend on. A
// file that can't be opened reads as "".
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pins the byte layout both sides of the pipe must agree on. A field that moves by even one byte
// fails here, before it shows up as a puzzling reply in the tests below.
TEST(EventRecordTest, FieldsLieAtTheirOffsets) {
  EventRecord e = MakeEvent("BACKUP", "C:\\BACKUP.CMD");
  // These three get values other than MakeEvent's defaults, so that reading the wrong offset
  // doesn't pass by finding a zero.
  e.weekdays = 0x41;
  e.dayOfMonth = 31;
  e.activations = 0x1234;
  const EventBytes b = EncodeEvent(e);
  EXPECT_EQ(codec::GetU16(&b[0]), EVENT_STATUS_ACTIVE);
  // The 32-bit time starts at offset 2, right behind the 16-bit status, with no padding between
  // them. That is why the values are read through the codec and not through a cast struct.
  EXPECT_EQ(codec::GetU32(&b[2]), 820497600u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[6]), "Run BACKUP");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[70]), "C:\\BACKUP.CMD");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[134]), "/Q");
  EXPECT_EQ(codec::GetU16(&b[198]), 2);
  EXPECT_EQ(codec::GetU16(&b[204]), 0x41);
  EXPECT_EQ(codec::GetU16(&b[220]), 0x1234);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[226]), "BACKUP");
  EXPECT_EQ(codec::GetU16(&b[236]), 31);
  EXPECT_EQ(codec::GetU16(&b[238]), 615);
  EXPECT_EQ(b[242], 2);
  EXPECT_EQ(b[243], 1);
  EXPECT_EQ(b[244], EVENT_OPT_REDIRECT);
  // Encoding the decoded record again compares all the bytes at once, so a field set above that
  // DecodeEvent dropped would show up as a difference.
  const EventRecord back = DecodeEvent(b.data());
  EXPECT_EQ(EncodeEvent(back), b);
}

// Holds just the log's path. The tests that read the log remove the file first, since they compare
// its whole content and older lines would break that.
class EventPipeTest : public ::testing::Test {
 protected:
  std::filesystem::path log_ = kvtest::TempWorkstation() / "EVENTS.LOG";
};

// A request line reads operation, index, result, then the record in hex if one was sent: "8 -1 2"
// is operation 8 without an index, answered with 2. Each client call is followed by one
// NextRequest, even where its text doesn't matter; leaving one out would make the next comparison
// read the wrong request.
TEST_F(EventPipeTest, OperationsSendTheirRecordsAndReadTheResults) {
  std::filesystem::remove(log_);
  // Room for two events makes the third add below fail as full.
  planrtest::TStandIn standIn({"--no-dde", "--capacity", "2", "--log", log_.string()});
  ASSERT_TRUE(standIn.Ready());
  const EventRecord backup = MakeEvent("BACKUP", "C:\\BACKUP.CMD");
  const EventRecord clean = MakeEvent("CLEAN", "DEL C:\\TMP\\*.*");

  EXPECT_EQ(EpQueryCapacity(), 2);
  EXPECT_EQ(standIn.NextRequest(), "8 -1 2");
  EXPECT_EQ(EpAddEvent(backup), 0);
  EXPECT_EQ(standIn.NextRequest(), "2 -1 0 " + Hex(EncodeEvent(backup)));
  // Names clash regardless of case: "backup" is refused because "BACKUP" is stored.
  EXPECT_EQ(EpAddEvent(MakeEvent("backup", "X")), -2);  // the name is in use
  standIn.NextRequest();
  EXPECT_EQ(EpAddEvent(clean), 1);
  standIn.NextRequest();
  EXPECT_EQ(EpAddEvent(MakeEvent("THIRD", "X")), -1);  // full
  standIn.NextRequest();
  EXPECT_EQ(EpQueryCount(), 2);
  standIn.NextRequest();

  EventRecord read;
  ASSERT_EQ(EpGetEvent(1, read), 1);
  standIn.NextRequest();
  EXPECT_EQ(EncodeEvent(read), EncodeEvent(clean));

  EventRecord changed = clean;
  codec::CopyText(changed.command, "DEL C:\\TEMP\\*.*");
  // CLEAN keeps its own name here, which is no clash; the name check concerns the other events.
  EXPECT_EQ(EpModifyEvent(1, changed), 0);
  EXPECT_EQ(standIn.NextRequest(), "4 1 0 " + Hex(EncodeEvent(changed)));
  EXPECT_EQ(EpModifyEvent(1, backup), -2);  // another event's name
  standIn.NextRequest();
  EXPECT_EQ(EpTestEvent(changed), 0);
  EXPECT_EQ(standIn.NextRequest(), "9 -1 0 " + Hex(EncodeEvent(changed)));
  // Removing index 0 moves CLEAN from 1 to 0, where it is read back below.
  EXPECT_EQ(EpRemoveEvent(0), 0);
  EXPECT_EQ(standIn.NextRequest(), "5 0 0");
  // One event is left, so index 5 is out of range.
  EXPECT_EQ(EpRemoveEvent(5), -1);
  standIn.NextRequest();
  ASSERT_EQ(EpGetEvent(0, read), 1);
  EXPECT_STREQ(read.name, "CLEAN");

  // Successful changes and tests leave a line; the refused adds, the refused modify, the failed
  // remove and the queries leave none.
  EXPECT_EQ(ReadFile(log_),
            "Added BACKUP\r\nAdded CLEAN\r\nModified CLEAN\r\nTest CLEAN: DEL C:\\TEMP\\*.*\r\nRemoved BACKUP\r\n");
}

TEST_F(EventPipeTest, PurgeTakesBytesOfTheLogInItsCrLfForm) {
  std::filesystem::remove(log_);
  planrtest::TStandIn standIn({"--no-dde", "--log", log_.string()});
  ASSERT_TRUE(standIn.Ready());
  ASSERT_EQ(EpAddEvent(MakeEvent("A", "X")), 0);
  ASSERT_EQ(EpAddEvent(MakeEvent("B", "X")), 1);
  ASSERT_EQ(ReadFile(log_), "Added A\r\nAdded B\r\n");
  // "Added A" is 7 bytes and CR LF 2 more, so 9 bytes take exactly the first line.
  EXPECT_EQ(EpPurgeLog(0, 9), 0);  // the first line with its CR LF
  EXPECT_EQ(ReadFile(log_), "Added B\r\n");
  // A count far beyond the file's size empties it and still succeeds.
  EXPECT_EQ(EpPurgeLog(0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(ReadFile(log_), "");
}

TEST_F(EventPipeTest, WithoutAnEventProcessorEveryOperationGivesItsFailure) {
  EventRecord read;
  // A marker value that shows whether a failed read writes to the caller's record.
  read.status = 77;
  EXPECT_EQ(EpQueryCount(), 0);
  EXPECT_EQ(EpQueryCapacity(), 0);
  EXPECT_EQ(EpGetEvent(0, read), 0);
  EXPECT_EQ(read.status, 77);  // untouched
  const EventRecord e = MakeEvent("A", "X");
  EXPECT_EQ(EpAddEvent(e), EP_TRANSACTION_FAILED);  // not "name in use"
  EXPECT_EQ(EpModifyEvent(0, e), EP_TRANSACTION_FAILED);
  EXPECT_EQ(EpRemoveEvent(0), -2);
  EXPECT_EQ(EpPurgeLog(0, 0xFFFFFFFFu), -2);
  EXPECT_EQ(EpTestEvent(e), -2);
}

// A server that answers with fewer bytes than a whole record: its reply is not taken.
TEST_F(EventPipeTest, AShortReplyCountsAsAFailedTransaction) {
  HPIPE pipe = 0;
  // The pipe has a single instance and exists before the thread starts, so the client's first call
  // can't come too early and its three calls are served one after another.
  ASSERT_EQ(DosMakeNmPipe("\\PIPE\\ESPIPE", &pipe, NP_ACCESS_DUPLEX, NP_WAIT | NP_TYPE_MESSAGE | 1, 512, 512, 2000),
            NO_ERROR);
  std::thread server([pipe] {
    // One turn for each of the three client calls below. With fewer calls the thread would stay
    // waiting for a connection and the join would not return.
    for (int i = 0; i < 3; ++i) {
      if (DosConnectNmPipe(pipe) != NO_ERROR) return;
      std::uint8_t request[512];
      USHORT got = 0;
      DosRead(pipe, request, sizeof request, &got);
      // The nonzero bytes matter: a client that took the short reply would return something other
      // than the expected failure values.
      std::uint8_t reply[8] = {5, 0, 0, 0, 7, 0, 0, 0};
      USHORT written = 0;
      DosWrite(pipe, reply, sizeof reply, &written);
      DosDisConnectNmPipe(pipe);
    }
  });
  EventRecord read;
  read.status = 77;
  EXPECT_EQ(EpGetEvent(0, read), 0);
  EXPECT_EQ(read.status, 77);
  EXPECT_EQ(EpQueryCount(), 0);
  EXPECT_EQ(EpAddEvent(MakeEvent("A", "X")), EP_TRANSACTION_FAILED);
  // The thread uses the handle until its loop ends, so it must be joined before the pipe is
  // closed.
  server.join();
  DosClose(pipe);
}

// ---- the DDE conversation ------------------------------------------------------------------

struct TCall {
  // The event's index, -1 for the whole list, or -2 when the link has ended.
  int index;
  std::string name;  // of the record, "" without one
};
std::vector<TCall>& Calls() {
  static std::vector<TCall> calls;
  return calls;
}
// MakeProcessor sets it, so a test that sends in the Event Processor's name must call that first.
HWND g_processor = nullptr;  // the Event Processor's window
HWND g_client = nullptr;
std::vector<std::string>& ProcessorSeen() {
  static std::vector<std::string> seen;
  return seen;
}
// The item names are kept as bare pointers, so they must outlive the callback; string literals do.
std::vector<std::pair<const char*, EventRecord>> g_nested;  // posted from inside the first callback

// Sends a change notice as the Event Processor would. It uses WinSendMsg, so the client has
// handled or queued the notice by the time this returns. A null record sends the item name with no
// data.
void Notify(const char* item, const EventRecord* record) {
  EventBytes bytes{};
  if (record != nullptr) bytes = EncodeEvent(*record);
  PDDESTRUCT dde = MakeDdeStruct(g_client, item, 0, DDEFMT_TEXT, record != nullptr ? bytes.data() : nullptr,
                                 record != nullptr ? static_cast<USHORT>(bytes.size()) : 0);
  ASSERT_NE(dde, nullptr);
  WinSendMsg(g_client, WM_DDE_DATA, MPFROMHWND(g_processor), dde);
}

// Records the call, copying the name so that the entry doesn't depend on how long the record
// lives.
void OnChange(int index, const EventRecord* record) {
  Calls().push_back({index, record != nullptr ? std::string(record->name) : ""});
  // A notice reaching the client inside a callback (as during a message box).
  auto nested = std::move(g_nested);
  // The list is emptied before anything is sent, because a send can lead back into this callback,
  // which would otherwise send the same notices again. The explicit clear is needed since a
  // moved-from vector has no guaranteed content.
  g_nested.clear();
  for (auto& [item, rec] : nested) Notify(item, &rec);
}

// Plays the server's side of the conversation: it answers an initiate for "EVENTS" and notes each
// advise and terminate as text for the tests to compare.
MRESULT EXPENTRY ProcessorProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_DDE_INITIATE: {
      const auto* init = static_cast<PDDEINIT>(PVOIDFROMMP(mp2));
      if (std::strcmp(init->pszAppName, "EVENTS") == 0) WinDdeRespond(HWNDFROMMP(mp1), window, "EVENTS", "EXIST");
      return nullptr;
    }
    case WM_DDE_ADVISE: {
      const auto* dde = static_cast<PDDESTRUCT>(PVOIDFROMMP(mp2));
      char line[64];
      // Item, status, format and data size, as in "advise ALL 8 1 16".
      std::snprintf(line, sizeof line, "advise %s %u %u %lu", DDES_PSZITEMNAME(dde), dde->fsStatus, dde->usFormat,
                    static_cast<unsigned long>(dde->cbData));
      ProcessorSeen().push_back(line);
      return nullptr;
    }
    case WM_DDE_TERMINATE: ProcessorSeen().push_back("terminate"); return nullptr;
    default: return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

int g_clientTimers = 0;
// The client's own procedure, behind the subclass that EpConnect installs. Its tick count shows
// that messages still get through.
MRESULT EXPENTRY ClientProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == os2pm::WM_TIMER) ++g_clientTimers;
  return WinDefWindowProc(window, msg, mp1, mp2);
}

// Dispatches what is queued and returns once the queue is empty, without waiting. Messages the
// client posts to the Event Processor show up in ProcessorSeen only after this.
void Pump() {
  QMSG qmsg;
  while (WinPeekMsg(0, &qmsg, nullptr, 0, 0, os2pm::PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

class EventNoticeTest : public ::testing::Test {
 protected:
  // Creates the client window but no Event Processor, because some tests need EpConnect to find
  // none.
  void SetUp() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
    Calls().clear();
    ProcessorSeen().clear();
    g_nested.clear();
    g_clientTimers = 0;
    WinRegisterClass(0, "KVSCHED", ClientProc, 0, 0);
    WinRegisterClass(0, "KVEVENTS", ProcessorProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVSCHED", "Event Scheduler", 0, 0, 1, &g_client);
    ASSERT_NE(g_client, nullptr);
  }
  void MakeProcessor() {
    ULONG flags = FCF_TITLEBAR;
    WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVEVENTS", "Event Processor", 0, 0, 2, &g_processor);
    ASSERT_NE(g_processor, nullptr);
  }
  void TearDown() override {
    // Ends the conversation while its windows still exist, so that no link carries over into the
    // next test.
    EpDisconnect();
    win::ResetWindowSystem();
    ResetPresentationManager();
  }
};

TEST_F(EventNoticeTest, ConnectLinksAndAdvisesAllChanges) {
  MakeProcessor();
  ASSERT_EQ(EpConnect(g_client, OnChange), 1);
  // The partner is known as soon as EpConnect returns; the advise needs the Pump below to arrive.
  EXPECT_EQ(EpPartnerWindow(), g_processor);
  Pump();
  EXPECT_EQ(ProcessorSeen(), std::vector<std::string>{"advise ALL 8 1 16"});
}

TEST_F(EventNoticeTest, WithoutAnEventProcessorConnectFailsAndTheSubclassEndsAfterFiveTicks) {
  EXPECT_EQ(EpConnect(g_client, OnChange), 0);
  EXPECT_EQ(EpPartnerWindow(), nullptr);
  // One tick more than the five that end the subclass, so the last one comes after it has gone.
  for (int i = 0; i < 6; ++i) WinSendMsg(g_client, os2pm::WM_TIMER, MPFROMSHORT(99), nullptr);
  EXPECT_EQ(g_clientTimers, 6);  // every tick reached the client's own procedure
  // Back on its own procedure: a late answer no longer links.
  DDEINIT init;
  init.pszAppName = "EVENTS";
  init.pszTopic = "EXIST";
  WinSendMsg(g_client, WM_DDE_INITIATEACK, MPFROMHWND(g_client), &init);
  EXPECT_EQ(EpPartnerWindow(), nullptr);
}

TEST_F(EventNoticeTest, AnAnswerFromAnotherApplicationIsNotTheLink) {
  // Connecting before the window exists leaves the client without a link but still listening for
  // an answer. The answer below has the right topic, so its application name alone rules it out.
  EXPECT_EQ(EpConnect(g_client, OnChange), 0);
  MakeProcessor();
  DDEINIT init;
  init.pszAppName = "OTHER";
  init.pszTopic = "EXIST";
  WinSendMsg(g_client, WM_DDE_INITIATEACK, MPFROMHWND(g_processor), &init);
  EXPECT_EQ(EpPartnerWindow(), nullptr);
}

TEST_F(EventNoticeTest, NoticesRefreshTheListOrOneEvent) {
  MakeProcessor();
  ASSERT_EQ(EpConnect(g_client, OnChange), 1);
  const EventRecord backup = MakeEvent("BACKUP", "X");
  // Index -1 asks for the whole list and carries no record, so the callback gets null and notes an
  // empty name.
  Notify("U-1", nullptr);
  Notify("U3", &backup);
  Notify("X3", &backup);  // not a change notice
  Notify("U", &backup);   // no index
  // The number must take up the rest of the item: "U3" is a notice, "U3x" is not.
  Notify("U3x", &backup);
  // A notice from a window that is not the link goes to the client's own procedure.
  EventBytes bytes = EncodeEvent(backup);
  // A notice whose record is cut short is not taken for a record.
  WinSendMsg(g_client, WM_DDE_DATA, MPFROMHWND(g_processor),
             MakeDdeStruct(g_client, "U3", 0, DDEFMT_TEXT, bytes.data(), 100));
  WinSendMsg(g_client, WM_DDE_DATA, MPFROMHWND(g_client),
             MakeDdeStruct(g_client, "U4", 0, DDEFMT_TEXT, bytes.data(), static_cast<USHORT>(bytes.size())));
  // Seven notices were sent and only the first two count. This must be an ASSERT, as the lines
  // below index the vector.
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].index, -1);
  EXPECT_EQ(Calls()[0].name, "");
  EXPECT_EQ(Calls()[1].index, 3);
  EXPECT_EQ(Calls()[1].name, "BACKUP");
}

// While the callback for U0 runs it sends U1 and U2, which the client has to hold until it
// returns. If held notices shared one record buffer, TWO would overwrite ONE and the second call
// would show the wrong name.
TEST_F(EventNoticeTest, NoticesDuringACallbackAreQueuedEachWithItsOwnRecord) {
  MakeProcessor();
  ASSERT_EQ(EpConnect(g_client, OnChange), 1);
  g_nested = {{"U1", MakeEvent("ONE", "X")}, {"U2", MakeEvent("TWO", "X")}};
  // The cast gives the temporary an address. It lives until the end of the full expression, and
  // Notify has encoded it by then.
  Notify("U0", &static_cast<const EventRecord&>(MakeEvent("ZERO", "X")));
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0].name, "ZERO");
  EXPECT_EQ(Calls()[1].index, 1);
  EXPECT_EQ(Calls()[1].name, "ONE");
  EXPECT_EQ(Calls()[2].index, 2);
  EXPECT_EQ(Calls()[2].name, "TWO");
  Notify("U5", &static_cast<const EventRecord&>(MakeEvent("FIVE", "X")));  // not held back afterwards
  ASSERT_EQ(Calls().size(), 4u);
  EXPECT_EQ(Calls()[3].name, "FIVE");
}

TEST_F(EventNoticeTest, TerminateFromTheEventProcessorEndsTheLinkAndTellsTheCallback) {
  MakeProcessor();
  ASSERT_EQ(EpConnect(g_client, OnChange), 1);
  WinSendMsg(g_client, WM_DDE_TERMINATE, MPFROMHWND(g_processor), nullptr);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].index, -2);
  EXPECT_EQ(EpPartnerWindow(), nullptr);
  // The client answers with a terminate of its own, which reaches the Event Processor's window
  // only when the queue is pumped.
  Pump();
  EXPECT_EQ(ProcessorSeen().back(), "terminate");
  // The client has its own procedure again.
  WinSendMsg(g_client, os2pm::WM_TIMER, MPFROMSHORT(99), nullptr);
  EXPECT_EQ(g_clientTimers, 1);
}

}  // namespace
