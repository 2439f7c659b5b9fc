// The distribution dialog as the administrator uses it: what it starts with (by the layers' clock,
// 2026-12-21 10:00 UTC), what OK hands back, how the day list follows the month, and that Cancel
// changes nothing.
#include <gtest/gtest.h>

#include "common/job_records.h"
#include "console/jobs/submission.h"
#include "console/jobs/tests/job_world.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::TDistributionDialog;

// Runs the distribution dialog on a package record and a time that belong to the test, then checks
// what it left in both. SetUp gives the two recognisable starting values, Run plays the scripted
// steps while ExecDialog is busy, and ExpectTime compares the outcome. The dialog changes package_
// and time_ themselves, so a test that runs it again must first put back whatever it relies on.
// DaysInMonth is checked at the end without any window.
class DistributionDialogTest : public TJobWorld {
 protected:
  void SetUp() override {
    TJobWorld::SetUp();
    // Push is set so that a plain OK, which takes Pull, has a bit to clear; the upgrade bit beside
    // it must survive.
    package_.flags = common::JOB_FLAG_PUSH | common::JOB_FLAG_OS_UPGRADE;
    codec::CopyText(package_.displayText, "Office Suite 1.0");
    sentinel_.tm_year = 7;  // what the caller had before
    time_ = sentinel_;
  }

  int Run(std::vector<ui::TStep> steps) {
    int result = 0;
    Drive(std::move(steps), [&] {
      result = application_->ExecDialog(new TDistributionDialog(main_, package_, "LIST", time_));
    });
    return result;
  }

  // Takes values as std::tm counts them, years from 1900 and months from 0: 126, 11, 21 is 21
  // December 2026.
  void ExpectTime(int year, int month, int day, int hour, int minute) {
    EXPECT_EQ(time_.tm_year, year);
    EXPECT_EQ(time_.tm_mon, month);
    EXPECT_EQ(time_.tm_mday, day);
    EXPECT_EQ(time_.tm_hour, hour);
    EXPECT_EQ(time_.tm_min, minute);
  }

  console::PackageRecord package_;
  std::tm sentinel_{};
  std::tm time_{};
};

TEST_F(DistributionDialogTest, StartsFromNowWithPullAndOkHandsItBack) {
  EXPECT_EQ(Run({ui::Wait("DLG_DISTRIB"), ui::Click(IDOK)}), IDOK);
  EXPECT_EQ(package_.flags, common::JOB_FLAG_OS_UPGRADE);  // Pull clears Push and nothing else
  ExpectTime(126, 11, 21, 10, 0);
  EXPECT_EQ(time_.tm_sec, 0);
}

TEST_F(DistributionDialogTest, TheChosenDateTimeAndPushAreTakenAsChosen) {
  EXPECT_EQ(Run({ui::Wait("DLG_DISTRIB"), ui::Select(TDistributionDialog::ID_YEAR, "2027"),
                 ui::Select(TDistributionDialog::ID_MONTH, "march"), ui::Select(TDistributionDialog::ID_DAY, " 7"),
                 ui::Type(TDistributionDialog::ID_HOUR, "8"), ui::Type(TDistributionDialog::ID_MINUTE, "45"),
                 ui::Check(TDistributionDialog::ID_PUSH), ui::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(package_.flags, common::JOB_FLAG_PUSH | common::JOB_FLAG_OS_UPGRADE);
  ExpectTime(127, 2, 7, 8, 45);
}

TEST_F(DistributionDialogTest, TheDayListFollowsTheMonth) {
  struct Case {
    const char* day;
    const char* month;
    int expectedDay;
  };
  // The year stays 2026, so February has no 31; the choice then falls to 1, not to 28. A day that
  // both months have is kept.
  for (const Case& c : {Case{"31", "February", 1}, Case{"15", "February", 15}, Case{"31", "December", 31},
                        Case{"30", "April", 30}}) {
    SCOPED_TRACE(std::string(c.day) + " then " + c.month);
    // Without this, each run would start from the time the previous OK wrote.
    time_ = sentinel_;
    EXPECT_EQ(Run({ui::Wait("DLG_DISTRIB"), ui::Select(TDistributionDialog::ID_MONTH, "January"),
                   ui::Select(TDistributionDialog::ID_DAY, c.day), ui::Select(TDistributionDialog::ID_MONTH, c.month),
                   ui::Click(IDOK)}),
              IDOK);
    EXPECT_EQ(time_.tm_mday, c.expectedDay);
  }
}

TEST_F(DistributionDialogTest, CancelChangesNothingAndHelpOpensItsPage) {
  EXPECT_EQ(Run({ui::Wait("DLG_DISTRIB"), ui::Check(TDistributionDialog::ID_PULL),
                 ui::Click(TDistributionDialog::ID_HELP), ui::Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(package_.flags, common::JOB_FLAG_PUSH | common::JOB_FLAG_OS_UPGRADE);
  // 7 is SetUp's sentinel; had the dialog written its own starting time, this would be 126.
  EXPECT_EQ(time_.tm_year, 7);
  ASSERT_EQ(win::HelpRequestLog().size(), 1u);
  EXPECT_EQ(win::HelpRequestLog()[0].file, "KVCHELP.HLP");
  EXPECT_EQ(win::HelpRequestLog()[0].command, HELP_CONTEXT);
  EXPECT_EQ(win::HelpRequestLog()[0].data, 230u);
}

TEST(DaysInMonth, FebruaryHasTwentyNineInEveryFourthYear) {
  struct Case {
    int month, year, days;
  };
  // The year may be counted from 1900 or given in full, because 1900 is itself a multiple of 4:
  // 128 and 2028 both divide by 4 and both give 29.
  for (const Case& c : {Case{0, 126, 31}, Case{1, 126, 28}, Case{1, 128, 29}, Case{1, 2028, 29}, Case{3, 126, 30},
                        Case{5, 126, 30}, Case{6, 126, 31}, Case{8, 126, 30}, Case{10, 126, 30}, Case{11, 126, 31}})
    EXPECT_EQ(console::DaysInMonth(c.month, c.year), c.days) << c.month << " " << c.year;
}

}  // namespace
}  // namespace jobs_test
