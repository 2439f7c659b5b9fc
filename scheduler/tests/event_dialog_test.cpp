// The event dialog in the test's own program against the stand-in Event Processor (pipe only),
// where the test changes the schedule under the open dialog as another program would.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/driver.h"
#include "scheduler/event_client.h"
#include "scheduler/tests/entry_dialog_fixture.h"
#include "scheduler/tests/stand_in.h"

namespace os2pm {
namespace {

using namespace planr;

EventRecord Named(const char* name) {
  EventRecord e;
  codec::CopyText(e.name, name);
  codec::CopyText(e.command, "CMD.EXE");
  codec::CopyText(e.description, "As it was");
  e.status = EVENT_STATUS_ACTIVE;
  return e;
}

class EventDialogTest : public entrytest::TEntryDialogTest {
 protected:
  void SetUp() override {
    TEntryDialogTest::SetUp();
    standIn_ = std::make_unique<planrtest::TStandIn>(std::vector<std::string>{"--no-dde"});
    ASSERT_TRUE(standIn_->Ready());
    for (const char* name : {"FIRST", "SECOND"}) {
      ASSERT_GE(EpAddEvent(Named(name)), 0);
      WinSendMsg(Scheduler().list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(""));
      standIn_->NextRequest();
    }
  }
  std::unique_ptr<planrtest::TStandIn> standIn_;
};

// The list still shows FIRST at index 0, but another program removed it: Modify must not
// overwrite SECOND, which now stands there.
TEST_F(EventDialogTest, ModifyRefusesWhenTheEventAtTheIndexIsNoLongerTheOneShown) {
  Open(ENTRY_MODE_EDIT);
  EXPECT_EQ(Text(ID_EVENT_NAME), "FIRST");
  EXPECT_EQ(standIn_->NextRequest(), "3 0 0");
  ASSERT_EQ(EpRemoveEvent(0), 0);
  standIn_->NextRequest();
  WinSetDlgItemText(dialog_, ID_DESCRIPTION, "Changed");
  ui::THeadlessDriver driver(
      {ui::ExpectMessageBox("Cannot access event data.  Make sure Event Processor is running.", "Event Scheduler Error", 1)});
  driver.Attach();
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(ID_ENTRY_MODIFY), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  EXPECT_TRUE(driver.Finished());
  driver.Detach();
  EXPECT_EQ(EntryDialog().mode, ENTRY_MODE_EDIT);  // still open
  EXPECT_EQ(standIn_->NextRequest(), "3 0 0");
  EventRecord now;
  ASSERT_EQ(EpGetEvent(0, now), 1);
  EXPECT_EQ(standIn_->NextRequest(), "3 0 0");  // the test's read: no modify came between
  EXPECT_STREQ(now.name, "SECOND");
  EXPECT_STREQ(now.description, "As it was");
}

TEST_F(EventDialogTest, ModifyOfTheEventShownSendsItToItsIndex) {
  WinSendMsg(Scheduler().list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  Open(ENTRY_MODE_EDIT);
  EXPECT_EQ(Text(ID_EVENT_NAME), "SECOND");
  WinSetDlgItemText(dialog_, ID_DESCRIPTION, "Changed");
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(ID_ENTRY_ADD), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));  // Enter
  EXPECT_EQ(EntryDialog().mode, ENTRY_MODE_CLOSED);
  EventRecord now;
  ASSERT_EQ(EpGetEvent(1, now), 1);
  EXPECT_STREQ(now.description, "Changed");
}

}  // namespace
}  // namespace os2pm
