// The OS/2 user profile, kept as C:\OS2\OS2.INI of a temporary workstation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/profile/os2_profile.h"
#include "platform/profile/tests/profile_fixture.h"

namespace {

using namespace std::string_literals;

// Drives the OS/2 calls against a temporary workstation and compares both the returned counts and
// the exact bytes of the resulting file. Writes go through the functions under test, while the
// file is read back from the host side, so a fault shared by writing and querying cannot hide
// itself.
class Os2ProfileTest : public profile::testing::TProfileTest {};

TEST_F(Os2ProfileTest, QueriesCountTheClosingNul) {
  char out[128];
  // Absent: the default and its length with the NUL, or 0 without a default.
  EXPECT_EQ(PrfQueryProfileString("EVENTS", "PIPENAME", "\\PIPE\\ESPIPE", out, sizeof out), 13u);
  // Twelve characters and the NUL give the 13 above.
  EXPECT_STREQ(out, "\\PIPE\\ESPIPE");
  EXPECT_EQ(PrfQueryProfileString("EVENTS", "PIPENAME", nullptr, out, sizeof out), 0u);
  EXPECT_FALSE(ReadHost("OS2/OS2.INI").has_value()) << "a query makes no file";

  ASSERT_TRUE(PrfWriteProfileString("EVENTS", "LOGNAME", "C:\\EVENT\\EVENT.LOG"));
  ASSERT_TRUE(PrfWriteProfileString("EVENTS", "RETRIES", "-3"));
  EXPECT_EQ(ReadHost("OS2/OS2.INI"), "[EVENTS]\r\nLOGNAME=C:\\EVENT\\EVENT.LOG\r\nRETRIES=-3\r\n");
  EXPECT_EQ(PrfQueryProfileString("events", "logname", "x", out, sizeof out), 19u);
  EXPECT_STREQ(out, "C:\\EVENT\\EVENT.LOG");
  // Room 5 holds four characters and the NUL, and the count is of what was stored, not of the 18
  // characters the full value has.
  EXPECT_EQ(PrfQueryProfileString("EVENTS", "LOGNAME", "x", out, 5), 5u);
  EXPECT_STREQ(out, "C:\\E");
  EXPECT_EQ(PrfQueryProfileInt("EVENTS", "RETRIES", 9), -3);
  EXPECT_EQ(PrfQueryProfileInt("EVENTS", "MISSING", 9), 9);

  // Key list: each name with its NUL and one more, all counted.
  EXPECT_EQ(PrfQueryProfileString("EVENTS", nullptr, nullptr, out, sizeof out), 17u);
  // 7 + 1 for each of the two names and 1 for the closing NUL make 17; the s literal keeps the
  // embedded NULs that a plain C string comparison would stop at.
  EXPECT_EQ(std::string(out, 17), "LOGNAME\0RETRIES\0\0"s);
}

TEST_F(Os2ProfileTest, NullValueDeletesKeyAndNullKeyTheApplication) {
  ASSERT_TRUE(PrfWriteProfileString("EVENTS", "PIPENAME", "\\PIPE\\X"));
  ASSERT_TRUE(PrfWriteProfileString("OTHER", "K", "1"));
  ASSERT_TRUE(PrfWriteProfileString("EVENTS", "PIPENAME", nullptr));
  // Deleting the last key leaves its section header, and the blank line put before [OTHER] stays
  // too.
  EXPECT_EQ(ReadHost("OS2/OS2.INI"), "[EVENTS]\r\n\r\n[OTHER]\r\nK=1\r\n");
  ASSERT_TRUE(PrfWriteProfileString("EVENTS", nullptr, nullptr));
  EXPECT_EQ(ReadHost("OS2/OS2.INI"), "[OTHER]\r\nK=1\r\n");
  // A null application is refused before the file is touched.
  EXPECT_FALSE(PrfWriteProfileString(nullptr, "K", "1"));
}

}  // namespace
