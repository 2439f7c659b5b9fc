// The receiver's core: the result writer's bounds, the dispatch by command word, the state
// handshake, the polling rhythm and the end of the session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/driver.h"
#include "receiver/result_tables.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

using common::MAILBOX_BYTES;
using common::MAILBOX_DONE;
using common::MAILBOX_POSTED;
using common::MAILBOX_RECEIVER_PRESENT;

// A mailbox of this test's own, bracketed by guard bytes that must stay untouched.
struct TGuardedMailbox {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(MAILBOX_BYTES + 32, 0xAA);
  TMailbox mailbox{std::span<std::uint8_t>(bytes.data() + 16, MAILBOX_BYTES)};

  void Put(const std::vector<std::string>& strings) {
    std::uint8_t* text = bytes.data() + 16 + common::MAILBOX_TEXT_OFFSET;
    std::memset(text, 0, common::MAILBOX_TEXT_BYTES);
    for (const std::string& s : strings) {
      std::memcpy(text, s.c_str(), s.size() + 1);
      text += s.size() + 1;
    }
  }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < 16; ++i)
      if (bytes[i] != 0xAA || bytes[16 + MAILBOX_BYTES + i] != 0xAA) return false;
    return true;
  }
};

TEST(ResultWriter, LooksUpTheCodeAndFormatsItsInsertWithinTheTextArea) {
  struct TCase {
    const ResultTextRecord* table;
    int code;
    std::string insert;
    std::string text;
  } cases[] = {
      {SchedMessageTable, 109, "PAYROLL", "No event with the name PAYROLL was found.\n"},
      {SchedMessageTable, 0, "ignored", "Command successful.\n"},
      {IniMessageTable, 102, "", "No source .INI file specified.\n"},  // a row after 103 in its table
      {IconMessageTable, 999, "", "\n"},                                // not in the table
      {IniMessageTable, 113, "", "\n"},
  };
  for (const TCase& c : cases) {
    TGuardedMailbox box;
    EXPECT_EQ(WriteResult(c.table, box.mailbox, c.code, c.insert), c.code);
    EXPECT_EQ(box.mailbox.Code(), c.code);
    EXPECT_EQ(box.mailbox.Text(), c.text) << c.code;
  }
}

TEST(ResultWriter, AnInsertTakenFromTheMailboxItselfAndALongOneStayWhole) {
  TGuardedMailbox box;
  box.Put({"SCHED", "DAYS=XYZ"});
  // The token lies where the text is written: it must be read before it is overwritten.
  std::string_view token(reinterpret_cast<const char*>(box.bytes.data() + 16 + 4 + 6), 8);
  WriteResult(SchedMessageTable, box.mailbox, 111, token);
  EXPECT_EQ(box.mailbox.Text(),
            "Unrecognized day: DAYS=XYZ.  Legal values are SUN, MON, TUE, WED, THU, FRI, and SAT.\n");

  WriteResult(SchedMessageTable, box.mailbox, 101, std::string(900, 'x'));
  EXPECT_EQ(box.mailbox.Text(), "Unknown option [" + std::string(619, 'x'));
  EXPECT_EQ(box.bytes[16 + MAILBOX_BYTES - 1], 0);
  EXPECT_TRUE(box.GuardsIntact());
}

TEST(Dispatch, TheCommandWordIsMatchedWholeIgnoringCase) {
  struct TCase {
    std::vector<std::string> strings;
    int code;
  } cases[] = {
      {{"icon"}, 150},  // ICON without a group: its usage, without Program Manager
      {{"Ini", "/H"}, 100},
      {{"ICONS"}, 50},
      {{"SC"}, 50},
      {{"WARNING"}, 50},
      {{}, 50},  // an empty first string
  };
  for (const TCase& c : cases) {
    TGuardedMailbox box;
    box.Put(c.strings);
    EXPECT_EQ(DispatchMailboxCommand(box.mailbox), c.code) << (c.strings.empty() ? "" : c.strings[0]);
    EXPECT_EQ(box.mailbox.Code(), c.code);
    if (c.code == 50) {
      EXPECT_EQ(box.mailbox.Text(), "UNSUPPORTED COMMAND\n");
    }
  }
}

using ReceiverCoreTest = testing::TReceiverTest;

TEST_F(ReceiverCoreTest, TheWindowMarksTheMailboxAndOnlyAPostedCommandRuns) {
  EXPECT_EQ(ReceiverMailbox().State(), MAILBOX_RECEIVER_PRESENT);
  struct TCase {
    std::uint16_t state;
    bool runs;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}};
  for (const TCase& c : cases) {
    TMailbox& mailbox = ReceiverMailbox();
    mailbox.WriteText("WARP");
    mailbox.SetCode(-7);
    mailbox.SetState(c.state);
    win::AdvanceClock(5000);
    if (c.runs) {
      EXPECT_EQ(mailbox.State(), (c.state & 1) | MAILBOX_DONE) << c.state;
      EXPECT_EQ(mailbox.Code(), 50);
      EXPECT_EQ(mailbox.Text(), "UNSUPPORTED COMMAND\n");
    } else {
      EXPECT_EQ(mailbox.State(), c.state);
      EXPECT_EQ(mailbox.Code(), -7) << c.state;
    }
    win::AdvanceClock(20000);  // back to the five-second rhythm
  }
}

TEST_F(ReceiverCoreTest, AfterACommandTenTicksComeEverySecondAndTheEleventhRestoresFiveSeconds) {
  Run({"NOP"});  // a command at the tick of 5 s
  // Ten idle ticks follow at one-second steps: a command posted before the tenth is taken at it.
  win::AdvanceClock(9500);
  ASSERT_EQ(Agent({"post", "NOP"}), 0);
  win::AdvanceClock(499);
  EXPECT_EQ(Stage(), MAILBOX_POSTED);
  win::AdvanceClock(1);
  EXPECT_EQ(Stage(), MAILBOX_DONE);

  // Eleven idle ticks (the last at 11 s) and the next tick comes five seconds later.
  win::AdvanceClock(11000);
  ASSERT_EQ(Agent({"post", "NOP"}), 0);
  win::AdvanceClock(4999);
  EXPECT_EQ(Stage(), MAILBOX_POSTED);
  win::AdvanceClock(1);
  EXPECT_EQ(Stage(), MAILBOX_DONE);
}

TEST_F(ReceiverCoreTest, OnlyARealEndOfTheSessionEndsTheReceiverAndItRunsTheWaitingCommandFirst) {
  ASSERT_EQ(Agent({"post", "NOP"}), 0);
  SendMessage(ReceiverWindow(), WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(ReceiverMailbox().State(), MAILBOX_RECEIVER_PRESENT | MAILBOX_POSTED);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT);

  SendMessage(ReceiverWindow(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(ReceiverMailbox().State(), MAILBOX_DONE);
  EXPECT_EQ(Code(), 50);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT);
  // The timer is gone: a later post is left alone.
  ASSERT_EQ(Agent({"post", "NOP"}), 0);
  win::AdvanceClock(20000);
  EXPECT_EQ(ReceiverMailbox().State(), MAILBOX_POSTED);
}

TEST_F(ReceiverCoreTest, TheWindowIsHiddenWithATrimmedSystemMenuAndItsAboutBox) {
  HWND window = ReceiverWindow();
  EXPECT_FALSE(IsWindowVisible(window));
  char caption[64] = {};
  GetWindowText(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "KV Win Command Processor");
  HMENU system = GetSystemMenu(window, FALSE);
  for (UINT gone : {SC_SIZE, SC_MAXIMIZE, SC_CLOSE}) EXPECT_EQ(GetMenuState(system, gone, MF_BYCOMMAND), UINT(-1)) << gone;

  ui::THeadlessDriver driver({ui::Wait("AboutBox"), ui::Click(IDOK)});
  driver.Attach();
  SendMessage(window, WM_COMMAND, IDM_ABOUT, 0);
  EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
  ASSERT_FALSE(driver.Transcript().empty());
  EXPECT_EQ(driver.Transcript().front(), "dialog AboutBox \"About WINApp\"");
  driver.Detach();
}

TEST_F(ReceiverCoreTest, TheAgentsInterruptAnswersOnlyWhileItIsLoaded) {
  EXPECT_EQ(CheckAgentPresence(), 0);
  ASSERT_EQ(Agent({"unload"}), 0);
  EXPECT_EQ(CheckAgentPresence(), -1);
}

}  // namespace
}  // namespace receiver
