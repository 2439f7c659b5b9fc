// The pipe name comes from the profile entry EVENTS/PIPENAME, read once for the program's life.
#include <gtest/gtest.h>

#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/event_client.h"
#include "scheduler/tests/stand_in.h"

namespace {

TEST(PipeNameTest, AProfileEntryNamesThePipeOfEveryTransaction) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "EVENTS", "PIPENAME", "\\PIPE\\OTHERPIPE"));
  planrtest::TStandIn standard({"--no-dde", "--capacity", "7"});
  planrtest::TStandIn other({"--no-dde", "--pipe", "\\PIPE\\OTHERPIPE", "--capacity", "9"});
  ASSERT_TRUE(standard.Ready());
  ASSERT_TRUE(other.Ready());
  EXPECT_EQ(planr::EpQueryCapacity(), 9);
  EXPECT_STREQ(planr::EpPipeName(), "\\PIPE\\OTHERPIPE");
  // Read once: a later change of the profile does not move the link.
  ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "EVENTS", "PIPENAME", "\\PIPE\\ESPIPE"));
  EXPECT_EQ(planr::EpQueryCapacity(), 9);
}

}  // namespace
