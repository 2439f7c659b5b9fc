// The front end's link with the stand-in Event Processor running as another program on the
// workstation's desktop: the hello and the advise cross over, and every change made through the
// pipe comes back as a notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/tests/desktop_processes.h"
#include "scheduler/event_client.h"

namespace {

using namespace planr;

struct TCall {
  int index;
  std::string name;
};
std::vector<TCall>& Calls() {
  static std::vector<TCall> calls;
  return calls;
}

void OnChange(int index, const EventRecord* record) {
  Calls().push_back({index, record != nullptr ? std::string(record->name) : ""});
}

MRESULT EXPENTRY ClientProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(window, msg, mp1, mp2);
}

class EventProcessorProcessTest : public win::testing::TDesktopTest {
 protected:
  void SetUp() override {
    TDesktopTest::SetUp();
    ResetPresentationManager();
    Calls().clear();
    WinRegisterClass(0, "KVSCHED", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVSCHED", "Event Scheduler", 0, 0, 1, &client_);
    ASSERT_NE(client_, nullptr);
    win::ServeOtherProgramsWhenIdle(true);
  }
  void TearDown() override {
    EpDisconnect();
    win::ServeOtherProgramsWhenIdle(false);
    ResetPresentationManager();
    TDesktopTest::TearDown();
  }
  // Takes messages until the callback has been called this often.
  void AwaitCalls(std::size_t count) {
    QMSG qmsg;
    while (Calls().size() < count && WinGetMsg(0, &qmsg, nullptr, 0, 0)) WinDispatchMsg(0, &qmsg);
  }
  HWND client_ = nullptr;
};

EventRecord Named(const char* name) {
  EventRecord e;
  codec::CopyText(e.name, name);
  codec::CopyText(e.command, "CMD.EXE");
  return e;
}

TEST_F(EventProcessorProcessTest, ChangesThroughThePipeComeBackAsNotices) {
  std::string first;
  win::testing::TChildProgram& processor = Start("kvos2events", {"--capacity", "5"}, first);
  ASSERT_EQ(first, "ready");
  ASSERT_EQ(EpConnect(client_, OnChange), 1);
  EXPECT_NE(EpPartnerWindow(), nullptr);
  EXPECT_EQ(processor.ReadLine(), "advise ALL");

  ASSERT_EQ(EpAddEvent(Named("BACKUP")), 0);
  AwaitCalls(1);
  EventRecord changed = Named("BACKUP");
  codec::CopyText(changed.description, "nightly");
  ASSERT_EQ(EpModifyEvent(0, changed), 0);
  AwaitCalls(2);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].index, -1);  // added: the list changed
  EXPECT_EQ(Calls()[0].name, "");
  EXPECT_EQ(Calls()[1].index, 0);  // modified: that event, with its record
  EXPECT_EQ(Calls()[1].name, "BACKUP");

  EpDisconnect();
  processor.ReadLine();  // the add
  processor.ReadLine();  // the modify
  EXPECT_EQ(processor.ReadLine(), "terminate");
}

}  // namespace
