// ASCII case: only A-Z and a-z fold, bytes above 127 stay as they are, and the two orders differ
// only in how they treat names that differ in case alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/ascii.h"

namespace dos::testing {
namespace {

TEST(AsciiCaseTest, FoldsOnlyTheAsciiLetters) {
  // The bytes around the letter ranges ('@', '[', '`', '{') and a Latin-1 byte must not move.
  const std::string text = "@Az[`aZ{\xE9\xC9";
  EXPECT_EQ(ToUpperAscii(text), "@AZ[`AZ{\xE9\xC9");
  EXPECT_EQ(ToLowerAscii(text), "@az[`az{\xE9\xC9");
}

TEST(AsciiCaseTest, ComparesAndOrdersCaseBlind) {
  struct TCase {
    const char* a;
    const char* b;
    bool equal;
    int compare;  // sign of CompareIgnoreCase
    bool less;    // LessIgnoreCase(a, b)
  };
  const TCase cases[] = {
      {"progman", "PROGMAN", true, 0, false},
      {"PROGMAN", "progman", true, 0, true},     // the tie goes by bytes, upper case first
      {"abc", "abd", false, -1, true},
      {"ABD", "abc", false, 1, false},
      {"ab", "ABC", false, -1, true},            // a prefix comes first
      {"_", "a", false, 1, false},               // letters compare as upper case: '_' after them
      {"\xE9", "\xC9", false, 1, false},         // no case above 127
      {"\x80", "z", false, 1, false},            // bytes above 127 sort after ASCII
      {"", "", true, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal);
    const int compare = CompareIgnoreCase(c.a, c.b);
    EXPECT_EQ((compare > 0) - (compare < 0), c.compare);
    EXPECT_EQ(LessIgnoreCase(c.a, c.b), c.less);
  }
}

}  // namespace
}  // namespace dos::testing
