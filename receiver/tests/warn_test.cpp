// WARN: the countdown window driven as a user would, its minutes passing on the layer's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/driver.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

// Plays WARN commands against a scripted user: a headless driver waits for the dialog, clicks,
// moves the clock and records the message at each Show step. Each case lists one or more commands,
// one script of steps spanning them all and the texts expected. Commands within a case share the
// remembered message and minutes, while a reset separates the cases.
struct TWarnRun {
  std::vector<std::string> command;
  int code;
};

struct TWarnCase {
  const char* name;
  std::vector<TWarnRun> runs;
  std::vector<ui::TStep> steps;
  std::vector<std::string> shown;  // what the message showed at each Show step
};

// Built in the form of the driver's transcript, where 101 is the message control and line breaks
// appear as escapes.
std::string Shown(const std::string& text) { return "show 101 \"" + text + "\""; }
std::string Countdown(const std::string& message, int minutes) {
  return message + "\\r\\nWill continue in " + std::to_string(minutes) + " minute(s).";
}

using WarnTest = testing::TReceiverTest;

TEST_F(WarnTest, TheCountdownEndsTheWindowAsContinueAndTheButtonsAnswerAsTheySay) {
  const std::string work = "Saving your work";
  // With time=2 the first minute shows 1 and the second reaches the limit, which acts as Continue
  // and gives 0. Pause sets the elapsed minutes back to zero, so 2 is shown again and a further
  // minute leads to 1. With no minutes given, the first tick already has 1 >= 0 and ends the
  // window.
  const TWarnCase cases[] = {
      {"runs out",
       {{{"WARN", "msg=" + work, "time=2"}, 0}},
       {ui::Wait("WarnDlg"), ui::Show(101), ui::AdvanceClock(60000), ui::Show(101), ui::AdvanceClock(60000)},
       {Countdown(work, 2), Countdown(work, 1)}},
      {"pause starts again",
       {{{"WARN", "msg=" + work, "time=2"}, 1}},
       {ui::Wait("WarnDlg"), ui::AdvanceClock(60000), ui::Click(102), ui::Show(101), ui::AdvanceClock(60000),
        ui::Show(101), ui::Click(104)},
       {Countdown(work, 2) + "\\r\\nPause set to 2 minute(s).", Countdown(work, 1)}},
      {"other tokens skipped, any case",
       {{{"WARN", "MSG=Text", "force=1", "Time=  +1"}, 0}},
       {ui::Wait("WarnDlg"), ui::Show(101), ui::AdvanceClock(60000)},
       {Countdown("Text", 1)}},
      {"the message carries over",
       {{{"WARN", "msg=First", "time=1"}, 0}, {{"WARN", "time=5"}, 1}},
       {ui::Wait("WarnDlg"), ui::Click(103), ui::Wait("WarnDlg"), ui::Show(101), ui::Click(104)},
       {Countdown("First", 5)}},
      {"no minutes ends after one",
       {{{"WARN", "msg=Now"}, 0}},
       {ui::Wait("WarnDlg"), ui::Show(101), ui::AdvanceClock(60000)},
       {Countdown("Now", 0)}},
      {"a long message is cut",
       {{{"WARN", "msg=" + std::string(200, 'w'), "time=1"}, 1}},
       {ui::Wait("WarnDlg"), ui::Show(101), ui::Click(104)},
       {Countdown(std::string(127, 'w'), 1)}},
  };
  for (const TWarnCase& c : cases) {
    // Without this the case with no minutes would start from the 5 left by the case before it.
    ResetWarnState();
    ui::THeadlessDriver driver(c.steps);
    // The dialog is modal and opens inside Run, so the driver must be in place before the command
    // is posted.
    driver.Attach();
    for (const TWarnRun& run : c.runs) {
      Run(run.command);
      EXPECT_EQ(Code(), run.code) << c.name;
      // WARN answers through its code alone, leaving the posted strings where other commands put
      // their text.
      EXPECT_EQ(Text().substr(0, 4), "WARN") << "the command strings stay: " << c.name;
    }
    // Steps left over mean the window closed too early or never came up; the next one is named in
    // the message.
    EXPECT_TRUE(driver.Finished()) << c.name << ": " << driver.NextStepText();
    // Only the Show entries are compared, so other entries in the transcript do not matter.
    std::vector<std::string> shown;
    for (const std::string& line : driver.Transcript())
      if (line.rfind("show ", 0) == 0) shown.push_back(line);
    std::vector<std::string> expected;
    for (const std::string& s : c.shown) expected.push_back(Shown(s));
    EXPECT_EQ(shown, expected) << c.name;
    // Detached before the next case attaches a driver of its own.
    driver.Detach();
  }
}

}  // namespace
}  // namespace receiver
