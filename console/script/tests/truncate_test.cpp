// The cut of a built line to its target's limit: where it cuts, that the cut line never exceeds
// the limit nor leaves a quote open, and the one warning shown before insertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/script/script_editor.h"
#include "platform/win/win.h"

namespace {

using namespace script;

// A line of `length` characters (its CR LF counted) of 'x', with the characters given placed.
std::string Line(std::size_t length, std::vector<std::pair<std::size_t, char>> placed) {
  std::string line(length - 2, 'x');
  for (const auto& [at, c] : placed) line[at] = c;
  return line + "\r\n";
}

struct TCutCase {
  const char* name;
  std::size_t limit;
  std::string line;
  std::string expected;
};

class TruncateTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }
};

TEST_F(TruncateTest, CutsAtTheLastDelimiterThatFits) {
  const std::vector<TCutCase> cases = {
      {"128 characters stay", DOS_LINE_LIMIT, Line(128, {{60, ' '}}), Line(128, {{60, ' '}})},
      {"129: cut before the last blank", DOS_LINE_LIMIT, Line(129, {{60, ' '}, {120, ' '}}),
       Line(129, {{60, ' '}}).substr(0, 120) + "\r\n"},
      {"inside a quote the blank becomes its closing quote", DOS_LINE_LIMIT,
       Line(140, {{10, '"'}, {120, ' '}}), Line(140, {{10, '"'}}).substr(0, 120) + "\"\r\n"},
      {"the only delimiter far back", DOS_LINE_LIMIT, Line(200, {{50, ' '}}), std::string(50, 'x') + "\r\n"},
      {"a blank that would leave no room for CR LF is passed over", DOS_LINE_LIMIT,
       Line(200, {{100, ' '}, {127, ' '}}), std::string(100, 'x') + "\r\n"},
      {"a closing quote is kept", DOS_LINE_LIMIT, Line(200, {{5, '"'}, {110, '"'}}),
       Line(200, {{5, '"'}, {110, '"'}}).substr(0, 111) + "\r\n"},
      {"an opening quote is dropped", DOS_LINE_LIMIT, Line(200, {{40, ' '}, {90, '"'}}),
       std::string(40, 'x') + " " + std::string(49, 'x') + "\r\n"},
      {"no delimiter: cut to the limit", DOS_LINE_LIMIT, Line(200, {}), std::string(126, 'x') + "\r\n"},
      {"delimiters only past the room for CR LF: cut to the limit", DOS_LINE_LIMIT,
       Line(200, {{127, ' '}, {128, '"'}}), std::string(126, 'x') + "\r\n"},
      {"OS/2: 300 characters stay", OS2_LINE_LIMIT, Line(300, {{10, ' '}}), Line(300, {{10, ' '}})},
      {"OS/2: 301 are cut", OS2_LINE_LIMIT, Line(301, {{10, ' '}, {290, ' '}}),
       Line(301, {{10, ' '}}).substr(0, 290) + "\r\n"},
  };
  for (const TCutCase& c : cases) {
    win::ResetWindowSystem();
    std::vector<char> buffer(1024, 0);
    std::copy(c.line.begin(), c.line.end(), buffer.begin());
    const bool cut = TruncateCommandLine(buffer.data(), c.limit, nullptr);
    const std::string result(buffer.data());
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_LE(result.size(), c.limit) << c.name;
    EXPECT_EQ(std::count(result.begin(), result.end(), '"') % 2, 0) << c.name;
    EXPECT_EQ(cut, c.line.size() > c.limit) << c.name;
    // A cut is announced once, with a beep; a line that fits is not.
    const std::size_t boxes = cut ? 1 : 0;
    ASSERT_EQ(win::MessageBoxLog().size(), boxes) << c.name;
    EXPECT_EQ(win::BeepLog().size(), boxes) << c.name;
    if (cut) {
      EXPECT_EQ(win::MessageBoxLog()[0].text, "The command is too long.  It will be truncated.");
      EXPECT_EQ(win::MessageBoxLog()[0].caption, "Warning!");
      EXPECT_EQ(win::MessageBoxLog()[0].style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    }
  }
}

}  // namespace
