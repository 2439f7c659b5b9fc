// The start option string: what the programs pass, and what a bad string is.
#include "platform/recmgr/start_options.h"

#include <gtest/gtest.h>

namespace recmgr {
namespace {

TEST(StartOptions, ReadsTheProgramsOptionString) {
  TStartOptions options;
  ASSERT_EQ(ParseStartOptions("/m:32/p:2048/f:20/u:2/l:8", options), RCT_STATUS_OK);
  EXPECT_EQ(options.memoryKilobytes, 32);
  EXPECT_EQ(options.maxPageSize, 2048);
  EXPECT_EQ(options.maxOpenFiles, 20);
  EXPECT_EQ(options.users, 2);
  EXPECT_EQ(options.locks, 8);

  // The same object still holds 2048 here, so reading 4096 after an empty string shows that a
  // parse resets the page size instead of keeping the earlier value.
  ASSERT_EQ(ParseStartOptions("", options), RCT_STATUS_OK);
  EXPECT_EQ(options.maxPageSize, 4096);
  // A leading blank, a blank between options and a capital letter are all accepted.
  ASSERT_EQ(ParseStartOptions(" /F:3 /p:512", options), RCT_STATUS_OK);
  EXPECT_EQ(options.maxOpenFiles, 3);
  EXPECT_EQ(options.maxPageSize, 512);
}

TEST(StartOptions, RefusesABadStringAndKeepsWhatWasThere) {
  const char* bad[] = {
      "/m32", "/m:", "/x:1", "/f:0", "/f:256", "/p:1000", "/p:8192", "/f:2/f:3", "m:32", "/m:32/", "/m:99999999",
  };
  for (const char* text : bad) {
    TStartOptions options;
    options.maxOpenFiles = 7;
    // The first half of "/f:2/f:3" is valid alone, so the surviving 7 shows that maxOpenFiles is
    // not stored before the whole string has passed.
    EXPECT_EQ(ParseStartOptions(text, options), RCT_STATUS_INVALID_OPTIONS) << text;
    EXPECT_EQ(options.maxOpenFiles, 7) << text;
  }
}

}  // namespace
}  // namespace recmgr
