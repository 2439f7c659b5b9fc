// planr-pm run as a process under the headless driver, beside the stand-in Event Processor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/event_client.h"
#include "scheduler/tests/front_end_run.h"
#include "scheduler/tests/stand_in.h"

namespace {

namespace fs = std::filesystem;
using namespace planr;

using planrtest::ReadAll;
using planrtest::RunFrontEnd;
using planrtest::TRun;

EventRecord Named(const char* name) {
  EventRecord e;
  codec::CopyText(e.name, name);
  codec::CopyText(e.command, "CMD.EXE");
  return e;
}

TEST(FrontEndTest, WithoutAnEventProcessorTheFirstTickReportsItAndCloses) {
  const TRun run = RunFrontEnd(
      "clock +1000\n"
      "msgbox \"Event Processor is not responding.  Make sure Event Processor is running.\" "
      "\"Event Scheduler Error\" -> OK\n"
      "end\n");
  EXPECT_EQ(run.status, 0) << run.errors;
}

// The buttons follow the count and the capacity: a click on a disabled one is refused.
TEST(FrontEndTest, ButtonsFollowTheCountAndTheCapacity) {
  struct TCase {
    int events, capacity;
    const char* button;
    bool enabled;
  };
  const TCase cases[] = {
      {2, 2, "1034", false}, {1, 2, "1034", true}, {0, 2, "1037", false},
      {0, 2, "1038", false}, {1, 2, "1038", true}, {0, 0, "1021", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("events ") + std::to_string(c.events) + " button " + c.button);
    planrtest::TStandIn standIn({"--capacity", std::to_string(c.capacity)});
    ASSERT_TRUE(standIn.Ready());
    for (int i = 0; i < c.events; ++i) ASSERT_EQ(EpAddEvent(Named(("E" + std::to_string(i)).c_str())), i);
    // Done closes; the others leave the window open for the Esc that follows (Add after its
    // dialog's Cancel; Remove with nothing selected says so).
    const std::string button = c.button;
    const std::string close = button == "1021" ? "" : button == "1034" ? "wait #103\nclick 2\nkey ESC\n" : "key ESC\n";
    const std::string answer = button == "1038" && c.enabled
                                   ? "msgbox \"You must have an event selected.\" \"Event Scheduler Error\" -> OK\n"
                                   : "";
    const TRun run = RunFrontEnd("clock +1000\nclick " + button + "\n" + answer + close + "end\n");
    if (c.enabled) {
      EXPECT_EQ(run.status, 0) << run.errors;
    } else {
      EXPECT_EQ(run.status, 3);
      EXPECT_NE(run.errors.find("disabled"), std::string::npos) << run.errors;
    }
  }
}

// The first tick fills the list with one unread line per event, in the Event Processor's order.
TEST(FrontEndTest, TheFirstTickFillsTheListWithOneUnreadLinePerEvent) {
  planrtest::TStandIn standIn({});
  ASSERT_TRUE(standIn.Ready());
  for (const char* name : {"A", "B", "C"}) ASSERT_GE(EpAddEvent(Named(name)), 0);
  const TRun run = RunFrontEnd("clock +1000\nshow 100\nkey ESC\nend\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.transcript, "show 100 \"\" \"\" \"\"\n");
}

// Esc, Alt+D, Done and Exit each end the program and the link (the stand-in hears the terminate).
TEST(FrontEndTest, EscAltDDoneAndExitCloseTheProgram) {
  for (const char* step : {"key ESC", "key ALT+D", "click 1021", "menu 16"}) {
    SCOPED_TRACE(step);
    planrtest::TStandIn standIn({});
    ASSERT_TRUE(standIn.Ready());
    const TRun run = RunFrontEnd(std::string("clock +1000\n") + step + "\nend\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    for (int i = 0; i < 3; ++i) standIn.NextRequest();  // advise, capacity, count
    EXPECT_EQ(standIn.NextRequest(), "terminate");
  }
}

TEST(FrontEndTest, LogPurgeFromTheMenuPurgesTheWholeLogOnlyAfterOk) {
  const fs::path log = kvtest::TempWorkstation() / "EVENTS.LOG";
  std::ofstream(log, std::ios::binary) << "line one\r\nline two\r\n";
  planrtest::TStandIn standIn({"--log", log.string()});
  ASSERT_TRUE(standIn.Ready());
  const char* question = "msgbox \"Are you sure you want to purge the entire event log?\" \"Event Scheduler Error\"";
  const TRun run = RunFrontEnd(std::string("clock +1000\nmenu 27\n") + question + " -> CANCEL\nmenu 27\n" + question +
                               " -> OK\nkey ESC\nend\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadAll(log), "");
  EXPECT_EQ(standIn.NextRequest(), "advise ALL");
  EXPECT_EQ(standIn.NextRequest(), "8 -1 50");
  EXPECT_EQ(standIn.NextRequest(), "1 -1 0");
  // One purge: from 0, the whole log.
  EXPECT_EQ(standIn.NextRequest(), "7 -1 0 00000000ffffffff" + std::string(496, '0'));
}

}  // namespace
