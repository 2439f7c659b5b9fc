// The script form of the steps: every verb, the escapes, and the errors with their line numbers.
#include <gtest/gtest.h>

#include "platform/ui/script.h"

namespace {

using namespace ui;

// Checks the text form of the driver's steps. The first test parses a script and turns each step
// back into text with Describe, so a verb lost or misread in either direction shows up. The second
// feeds bad lines to ParseScript and checks the error it reports, and the third checks the star
// patterns of MatchesPattern.
TEST(ScriptTest, EveryStepReadsBackAsItsDescription) {
  // The comment and the blank line yield no step, so 21 lines become 19 steps. The text also holds
  // a carriage return before one line end and a last line without any.
  const char* text =
      "# a login\n"
      "wait DLG_KVLOGIN\n"
      "type 104 \"supervisor\"\n"
      "settext 105 \"pass\\tword\"\n"
      "select 102 \"KR0000\"\n"
      "select 103 + #2\n"
      "dblclick 102 #0\n"
      "check 112\n"
      "uncheck IDCANCEL\n"
      "click IDOK\n"
      "menu 201\n"
      "menu \"File>Open\" F1\n"
      "key SHIFT+TAB 104\n"
      "focus 101\n"
      "msgbox \"Unable to open file F:\\\\X.\\n rc = 2\" \"Error\" -> OK\n"
      "clock +5000\n"
      "idle 3\n"
      "show 102\n"
      "close\r\n"
      "\n"
      "end";
  std::vector<TStep> steps;
  std::string error;
  ASSERT_TRUE(ParseScript(text, steps, error)) << error;
  std::vector<std::string> described;
  for (TStep& step : steps) {
    // Cleared so that the descriptions come out without their line numbers and can be compared as
    // plain step text.
    step.line = 0;
    described.push_back(step.Describe());
  }
  // Names are resolved on the way: IDCANCEL reads back as 2 and IDOK as 1.
  std::vector<std::string> expected = {
      "wait \"DLG_KVLOGIN\"",
      "type 104 \"supervisor\"",
      "settext 105 \"pass\\tword\"",
      "select 102 \"KR0000\"",
      "select 103 +#2",
      "dblclick 102 #0",
      "check 112",
      "uncheck 2",
      "click 1",
      "menu 201",
      "menu \"File>Open\" F1",
      "key SHIFT+TAB",
      "focus 101",
      "msgbox \"Unable to open file F:\\\\X.\\n rc = 2\" \"Error\" -> OK",
      "clock +5000",
      "idle 3",
      "show 102",
      "close",
      "end",
  };
  EXPECT_EQ(described, expected);
  EXPECT_EQ(steps[13].text, "Unable to open file F:\\X.\n rc = 2");
  // The description of a key step omits its control, so the 104 has to be checked on the step
  // itself.
  EXPECT_EQ(steps[11].control, 104);
}

TEST(ScriptTest, BadLinesAreNamedByTheirNumber) {
  struct {
    const char* text;
    const char* error;
  } const cases[] = {
      {"wait X\nfly away", "line 2: unknown step \"fly\""},
      {"type 101 supervisor", "line 1: a quoted text is needed"},
      {"click OKAY", "line 1: a control id is needed"},
      {"key HYPER", "line 1: unknown key HYPER"},
      {"msgbox \"a\" \"b\" = OK", "line 1: msgbox \"text\" \"caption\" -> ANSWER"},
      {"msgbox \"a\" \"b\" -> MAYBE", "line 1: unknown answer MAYBE"},
      {"type 1 \"open", "line 1: a text is not closed"},
      {"type 1 \"\\q\"", "line 1: unknown escape \\q"},
      {"clock soon", "line 1: clock +<milliseconds>"},
  };
  for (const auto& c : cases) {
    std::vector<TStep> steps;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, steps, error)) << c.text;
    // rfind from position 0 is a test for a prefix: the error must begin with the expected text
    // but may go on after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

// A pattern has to cover the whole text, so "Err" does not match "Error". A star may stand for
// nothing at all or run across a line break.
TEST(ScriptTest, PatternsMatchWithStars) {
  struct {
    const char* pattern;
    const char* text;
    bool match;
  } const cases[] = {{"Error", "Error", true}, {"*", "", true},        {"Unable*rc = 2", "Unable to open.\n rc = 2", true},
                     {"Err", "Error", false},  {"*x*", "abc", false}, {"a*b*c", "aXbYc", true}};
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

}  // namespace
