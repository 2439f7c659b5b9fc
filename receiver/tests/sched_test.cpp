// SCHED against the Windows event processor stand-in: the parser's keyword and value tables
// and its answers, the events the operations leave in the processor's schedule, and the link
// (no processor, a goodbye between commands, a processor that vanished).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "receiver/sched.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

// Runs SCHED commands in this process against kvwinevents as a child, then checks both sides: the
// answer in the mailbox and the event in the processor's schedule file. The processor has to be
// started before a command can succeed, and the link to it outlives the single command. Several
// tests therefore close, kill or disconnect the processor between commands to see what the link
// remembers. This constant is the clock's starting point for times given relative to now.
constexpr std::int64_t DEC_26_2026_10_15 = 1798280100;  // 2026-12-26 10:15:00 UTC

class SchedTest : public testing::TReceiverTest {
 protected:
  // The fields of the event of that name in the processor's schedule file (empty: none).
  std::map<std::string, std::string> Event(const std::string& name) {
    std::ifstream in(dos::WorkstationRoot() / "winevents.txt");
    std::map<std::string, std::string> fields, found;
    std::string line;
    // Called at each header and once more after the last line, since nothing in the file marks the
    // end of an event. The call at the first header finds no fields and matches no real name. If
    // two events had the same name, the later one would be returned.
    auto finish = [&] {
      if (fields["name"] == name) found = fields;
      fields.clear();
    };
    while (std::getline(in, line)) {
      if (line.rfind("[event", 0) == 0) {
        finish();
        continue;
      }
      // Only the first = splits the line, so name=CMD=abcdef yields the value CMD=abcdef.
      std::size_t eq = line.find('=');
      if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    finish();
    return found;
  }

  void RunAt(std::int64_t seconds, const std::vector<std::string>& command) {
    // The clock is set before the command is posted, because a time such as +0:30 is counted from
    // the moment the command is carried out.
    dos::SetClock(seconds);
    Run(command);
  }
};

// The texts quote the faulty token without its leading slash: /TIME=10 is reported as TIME=10.
// Bare words fill the name and then the description, so in the case with N, D and W3 the third has
// no place left and is unknown.
TEST_F(SchedTest, FaultyTokensAndMissingPartsAreAnsweredWithTheirTexts) {
  // One processor serves all the cases. Without it even a faultless ADD would be answered with
  // 115.
  StartPartner("kvwinevents");
  struct TCase {
    std::vector<std::string> command;
    int code;
    std::string text;
  } cases[] = {
      {{"SCHED", "ADD", "X", "COMMAND=A", "REMOVE"}, 112,
       "Can only request one function at a time. ADD, MODIFY, REMOVE, or LIST [REMOVE].\n"},
      {{"SCHED", "ADD"}, 102, "A command for the event must be specified.\n"},
      {{"SCHED", "ADD", "X"}, 102, "A command for the event must be specified.\n"},
      {{"SCHED", "REMOVE"}, 103, "The name of the event must be specified.\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "LIMIT=+1:30"}, 104, "Time must be in hh:mm format. [LIMIT=+1:30]\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "TIME=24:00"}, 104, "Time must be in hh:mm format. [TIME=24:00]\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "/TIME=10"}, 104, "Time must be in hh:mm format. [TIME=10]\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "DATE=2/3/1995"}, 105, "Date must be in mm/dd/yy format. [DATE=2/3/1995]\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "DATE=2-x-95"}, 105, "Date must be in mm/dd/yy format. [DATE=2-x-95]\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "TYPE=HOURLY"}, 106,
       "Unknown interval type [TYPE=HOURLY].  TIMED, DAILY, WEEKLY, MONTHLY are the available types.\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "STATE=ON"}, 108,
       "Unknown state [STATE=ON]. ACTIVE and INACTIVE are the available states.\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "APPLIC=COM"}, 113,
       "Unknown application type [APPLIC=COM]. WINDOWS, PIF, EXE, and DOS are the available types.\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "WINDOW=M"}, 114,
       "Unknown initial window type [WINDOW=M]. INVISIBLE, NORMAL, MINIMIZED and MAXIMIZED are the available types.\n"},
      {{"SCHED", "ADD", "X", "COMMAND=A", "DAYS=MON/XYZ"}, 111,
       "Unrecognized day: XYZ.  Legal values are SUN, MON, TUE, WED, THU, FRI, and SAT.\n"},
      {{"SCHED", "ADD", "N", "D", "W3", "COMMAND=A"}, 101, "Unknown option [W3].\n"},
      {{"SCHED", "MODIFY", "NOPE", "STATE=ACTIVE"}, 109, "No event with the name NOPE was found.\n"},
      // An earlier error stands even when a later time is good.
      {{"SCHED", "ADD", "X", "COMMAND=A", "DATE=13/01/95", "TIME=10:00"}, 105,
       "Date must be in mm/dd/yy format. [DATE=13/01/95]\n"},
  };
  for (const TCase& c : cases) {
    Run(c.command);
    EXPECT_EQ(Code(), c.code) << c.command.back();
    EXPECT_EQ(Text(), c.text) << c.command.back();
  }
  // A refused ADD must leave nothing behind, whichever token was at fault.
  EXPECT_TRUE(Event("X").empty());
  EXPECT_TRUE(Event("N").empty());

  // No function word, or HELP after one: the usage text once the processor answered.
  for (std::vector<std::string> usage : {std::vector<std::string>{"SCHED"}, {"SCHED", "ADD", "X", "COMMAND=A", "H"},
                                         {"SCHED", "DISP"}}) {
    Run(usage);
    EXPECT_EQ(Code(), 100);
    EXPECT_EQ(Text().substr(0, 54), "Usage: SCHEDULE ADD <name> COMMAND=<command> <fields>\n");
  }
  // The ADD with H was otherwise complete, so asking for help must also keep the event from being
  // added.
  EXPECT_TRUE(Event("X").empty());
}

TEST_F(SchedTest, AddedEventsCarryTheParsedFieldsAndTheirActivationTime) {
  StartPartner("kvwinevents");
  // Exactly as long as the description field, so the stored text has no room for a closing NUL.
  const std::string desc64(64, 'd');
  // The 42 seconds show that a relative time drops the seconds: 10:15:42 plus 30 minutes becomes
  // 10:45:00.
  RunAt(DEC_26_2026_10_15 + 42, {"SCHED", "ADD", "E1", "COMMAND=NOTEPAD.EXE", "TIME=+0:30"});
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Text(), "Command successful.\n");
  // Keywords and values are shortened here, DAT for DATE and W for WEEKLY, and the function word
  // is accepted with a dash and in lower case.
  RunAt(DEC_26_2026_10_15, {"SCHED", "-add", "CMD=abcdefghij", "COMMAND=A", "DESC=" + desc64, "PARAM=/q",
                            "DAT=2/31/95", "TIME=10:00", "DAYS=MON,WED-FRI", "LIMIT=99:59", "INT=1:30", "TYPE=W",
                            "STATE=I", "REDIRECT=ON", "APPLIC=W", "WINDOW=MI"});
  EXPECT_EQ(Code(), 0) << Text();
  // REDIRECT=YES and REDIRECT=O are ignored without a message.
  RunAt(DEC_26_2026_10_15, {"SCHED", "ADD", "E3", "COMMAND=B", "REDIRECT=YES", "REDIRECT=O"});
  EXPECT_EQ(Code(), 0);

  std::map<std::string, std::string> e1 = Event("E1");
  EXPECT_EQ(e1["next"], "1798281900 2026-12-26 10:45:00");
  EXPECT_EQ(e1["state"], "2 Active");
  EXPECT_EQ(e1["command"], "NOTEPAD.EXE");
  EXPECT_EQ(e1["type"], "0 once");
  EXPECT_EQ(e1["flags"], "0");

  std::map<std::string, std::string> e2 = Event("CMD=abcdef");  // a bare word, cut to the name's 10 bytes
  ASSERT_FALSE(e2.empty());
  EXPECT_EQ(e2["description"], desc64);  // the whole field, and the command after it intact
  EXPECT_EQ(e2["command"], "A");
  EXPECT_EQ(e2["parameters"], "/q");
  EXPECT_EQ(e2["next"], "794224800 1995-03-03 10:00:00");  // 31 February carried into March
  // Each day is one bit, starting with SUN as 1: MON 2, WED 8 and FRI 32 make 42. The dash only
  // separates days like the comma does, so WED-FRI does not bring in THU, which would add 16.
  EXPECT_EQ(e2["days"], "42");
  // 99 * 60 + 59 minutes. A limit may exceed a day, whereas TIME=24:00 is refused.
  EXPECT_EQ(e2["limit"], "5999");
  // 1:30 is stored in minutes, 60 + 30.
  EXPECT_EQ(e2["interval"], "90");
  EXPECT_EQ(e2["type"], "3 weekly");
  EXPECT_EQ(e2["state"], "1 Inactive");
  // REDIRECT=ON accounts for the 2; E1, added without it, has 0.
  EXPECT_EQ(e2["flags"], "2");
  EXPECT_EQ(e2["applic"], "3");
  // MI is enough to tell MINIMIZED from MAXIMIZED. A single M fits both and is refused with 114.
  EXPECT_EQ(e2["window"], "2");
  EXPECT_EQ(Event("E3")["flags"], "0");
  // Two letters are below every keyword's minimum: a bare word, here the description.
  Run({"SCHED", "ADD", "E4", "DE=x", "COMMAND=A"});
  EXPECT_EQ(Event("E4")["description"], "DE=x");

  RunAt(DEC_26_2026_10_15, {"SCHED", "ADD", "E1", "COMMAND=OTHER"});
  EXPECT_EQ(Code(), 107);
  EXPECT_EQ(Text(), "The name, E1, is already being used.\n");
  // The refused ADD must not have overwritten the event that holds the name.
  EXPECT_EQ(Event("E1")["command"], "NOTEPAD.EXE");
  // A name as long as its field has no NUL: it is printed bounded.
  Run({"SCHED", "ADD", "CMD=abcdefghij", "COMMAND=A"});
  // The new name is cut to 10 bytes before it is compared, so it meets the event stored earlier
  // from the same long word.
  EXPECT_EQ(Text(), "The name, CMD=abcdef, is already being used.\n");
}

TEST_F(SchedTest, ModifyChangesOnlyWhatItIsGivenAndRemoveTakesTheEventOut) {
  StartPartner("kvwinevents");
  RunAt(DEC_26_2026_10_15, {"SCHED", "ADD", "E1", "COMMAND=A", "DESCRIPTION=first", "TIME=10:30", "DAYS=SUN",
                            "REDIRECT=ON"});
  ASSERT_EQ(Code(), 0);
  std::map<std::string, std::string> before = Event("E1");

  Run({"SCHED", "MODIFY", "E1", "STATE=INACTIVE"});
  EXPECT_EQ(Code(), 0);
  std::map<std::string, std::string> after = Event("E1");
  EXPECT_EQ(after["state"], "1 Inactive");
  // With the one intended change undone, comparing the whole maps proves that every other field in
  // the file was left alone, the activation time included.
  after["state"] = before["state"];
  EXPECT_EQ(after, before);

  Run({"SCHED", "MODIFY", "E1", "TIME=+1:00", "COMMAND=B", "REDIRECT=OFF", "DESCRIPTION=" + std::string(70, 'm')});
  EXPECT_EQ(Code(), 0);
  after = Event("E1");
  // In MODIFY a relative time counts from the event's own time: 10:30 plus one hour. Counted from
  // the clock, which was set to 10:15, it would have been 11:15.
  EXPECT_EQ(after["next"], "1798284600 2026-12-26 11:30:00");
  EXPECT_EQ(after["command"], "B");
  // 70 characters are cut to the 64 of the field without an error.
  EXPECT_EQ(after["description"], std::string(64, 'm'));
  // Neither MODIFY named DAYS, so SUN, bit 1, is still there from the ADD.
  EXPECT_EQ(after["days"], "1");
  EXPECT_EQ(after["flags"], "0");

  Run({"SCHED", "REMOVE", "E1"});
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(Event("E1").empty());
  Run({"SCHED", "REMOVE", "E1"});
  EXPECT_EQ(Code(), 109);
  EXPECT_EQ(Text(), "No event with the name E1 was found.\n");
}

// Each case starts its own processor with an option that makes it refuse. The code depends on the
// operation as well: --refuse gives 117, 119 or 118 for ADD, MODIFY and REMOVE.
TEST_F(SchedTest, TheProcessorsRefusalsGiveTheirCodes) {
  struct TCase {
    std::vector<std::string> options;
    std::vector<std::string> command;
    int code;
    std::string text;
  } cases[] = {
      {{"--unavailable"}, {"SCHED", "ADD", "E1", "COMMAND=A"}, 115, "Event Processor is not available. Try again later.\n"},
      {{"--capacity", "0"}, {"SCHED", "ADD", "E1", "COMMAND=A"}, 110, "Schedule is full.  New event cannot be added.\n"},
      {{"--refuse"}, {"SCHED", "ADD", "E1", "COMMAND=A"}, 117, "Error adding event.\n"},
      {{"--refuse"}, {"SCHED", "MODIFY", "OLD", "STATE=I"}, 119, "Error modifying event.\n"},
      {{"--refuse"}, {"SCHED", "REMOVE", "OLD"}, 118, "Error removing event.\n"},
  };
  for (const TCase& c : cases) {
    {
      // Written before the processor starts, so that it finds OLD in its schedule. MODIFY and
      // REMOVE need an existing event to reach the refusal; otherwise they would end with 109.
      std::ofstream(dos::WorkstationRoot() / "winevents.txt") << "[event 0]\nname=OLD\ncommand=X\n";
    }
    StartPartner("kvwinevents", c.options);
    Run(c.command);
    EXPECT_EQ(Code(), c.code) << c.options[0];
    EXPECT_EQ(Text(), c.text) << c.options[0];
    // The killed processor says no goodbye, so the link must be reset by hand before the next case
    // starts another one.
    children_.back()->Kill(SIGKILL);
    ResetEventLink();
  }
}

TEST_F(SchedTest, TheLinkIsMadeAgainAfterAGoodbyeAndAVanishedProcessorIsReported) {
  // No processor has been started yet, so there is nothing to link to.
  Run({"SCHED", "ADD", "E1", "COMMAND=A"});
  EXPECT_EQ(Code(), 115);

  StartPartner("kvwinevents");
  Run({"SCHED", "ADD", "E1", "COMMAND=A"});
  EXPECT_EQ(Code(), 0);
  // The number is nonzero only while a link stands, which makes it the test's view of the link's
  // state.
  UINT message = EventsMessageNumber();
  ASSERT_NE(message, 0u);

  // Closing says goodbye: the link forgets the processor and the message number.
  HWND processor = FindWindow("KvWinEvents", nullptr);
  ASSERT_NE(processor, nullptr);
  // Posted rather than sent, so this thread goes straight on to Pump and can take in the goodbye.
  PostMessage(processor, WM_CLOSE, 0, 0);
  // The limit turns a goodbye that never arrives into a failed expectation instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (EventsMessageNumber() != 0 && std::chrono::steady_clock::now() < deadline) Pump();
  EXPECT_EQ(EventsMessageNumber(), 0u);
  // The old process has to be gone before the next one starts, or two processors could answer the
  // hello.
  children_.back()->Wait();

  StartPartner("kvwinevents");
  // No explicit reconnect is needed: the command makes the link again itself.
  Run({"SCHED", "ADD", "E2", "COMMAND=B"});
  EXPECT_EQ(Code(), 0);
  EXPECT_FALSE(Event("E2").empty());

  // Gone without a goodbye: the next request is not read as the preset answer ("name in use").
  children_.back()->Kill(SIGKILL);
  // Unlike the refusal cases there is no ResetEventLink here, so the link still points to the dead
  // processor when the request goes out.
  Run({"SCHED", "ADD", "E3", "COMMAND=C"});
  EXPECT_EQ(Code(), 115);
  EXPECT_EQ(Text(), "Event Processor is not available. Try again later.\n");
}

TEST_F(SchedTest, TheLinksOtherRequestsReachTheProcessorAndADisconnectSaysGoodbye) {
  StartPartner("kvwinevents");
  Run({"SCHED", "ADD", "E1", "COMMAND=A"});
  Run({"SCHED", "ADD", "E2", "COMMAND=B", "STATE=INACTIVE"});
  ASSERT_EQ(Code(), 0);
  std::uint16_t count = 0, capacity = 0, value = 0;
  EXPECT_TRUE(CountEvents(count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(EventCapacity(capacity));
  // 20 is the processor's capacity when it is started without --capacity.
  EXPECT_EQ(capacity, 20);
  common::WindowsEventRecord record;
  // Positions count from zero, so 1 is the second event added.
  ASSERT_TRUE(CopyEventAt(1, record));
  // Only two characters are taken, because a name that fills its field has no NUL to stop at.
  EXPECT_STREQ(std::string(record.name, 2).c_str(), "E2");
  // The letter and its NUL replace the old command; the rest of the record goes back as it was
  // copied.
  std::memcpy(record.command, "Z\0", 2);
  EXPECT_TRUE(ModifyEventAt(1, record));
  EXPECT_EQ(Event("E2")["command"], "Z");
  // Two events are stored, so position 7 holds none and the request fails.
  EXPECT_FALSE(CopyEventAt(7, record));
  std::string text;
  EXPECT_TRUE(QueryEventStatus(1, value, text));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(text, "E2");
  EXPECT_TRUE(SendEventTimes(1, 2));

  DisconnectEventProcessor();
  EXPECT_EQ(EventsMessageNumber(), 0u);
  // A direct request does not make the link again and fails without one. The SCHED command below
  // does, and so succeeds.
  EXPECT_FALSE(CountEvents(count));
  Run({"SCHED", "REMOVE", "E1"});
  EXPECT_EQ(Code(), 0);
}

// The second processor would accept the event, so 115 proves that the first was asked.
// StartPartner waits for "ready", which fixes the order in which they start.
TEST_F(SchedTest, TheFirstOfTwoProcessorsToAnswerTheHelloIsTheOneAsked) {
  StartPartner("kvwinevents", {"--unavailable"});
  StartPartner("kvwinevents");
  Run({"SCHED", "ADD", "E1", "COMMAND=A"});
  EXPECT_EQ(Code(), 115);
}

}  // namespace
}  // namespace receiver
