// The Status menu run as a process: after a job is scheduled from the main window, Active Jobs
// lists it, Completed and Problem Jobs do not, and Node Status lists its server; held F1 opens help
// instead.
#include <gtest/gtest.h>

#include "console/app/tests/console_test_support.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {
namespace {

// Schedules one job through the main window and reads it back through the status queries, all in a
// single console process. SetUp prepares a server, a package, a two-client list and a console
// login; the test feeds a UI script to the console and compares the transcript it leaves. The
// submission has to come before the queries, since the active list is expected to show the job.
class StatusMenuTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    // A fatal failure inside a helper returns only from that helper; the wrapper ends SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    std::string error, file;
    ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, {"Office", "2.0", "OFFICE.KVA", "OFFICE.SCF"}, file, error))
        << error;
    ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "LAB", {{DIST_SERVER, {"WS1", "WS2"}}}, error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
  }
};

TEST_F(StatusMenuTest, EachStatusCommandOpensItsQuery) {
  const TProgramRun run = RunConsole(
      "wait KVCONSOLE\n"
      "menu \"Status>Node Status...\" F1\n"
      "select 102 \"Office 2.0\"\n"
      "select 106 \"LAB\"\n"
      "click 103\n"
      "wait DLG_DISTRIB\n"
      "click IDOK\n"
      "wait DLG_COPYFILE\n"
      "msgbox \"*has been submitted for distribution.\" \"Information\" -> OK\n"
      "menu \"Status>Active Jobs...\"\n"
      "wait DLG_QRYJOB\n"
      "show 102\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"Status>Completed Jobs...\"\n"
      "wait DLG_QRYJOB\n"
      "show 102\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"Status>Problem Jobs...\"\n"
      "wait DLG_QRYJOB\n"
      "show 102\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"Status>Node Status...\"\n"
      "wait DLG_QRYNODE\n"
      "show 102\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"File>Exit\"\n"
      "end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // Selecting, clicking and returning to KVCONSOLE leave no line. The F1 step yields the help line
  // and no DLG_QRYNODE. LAB holds WS1 and WS2, and the active row ends in 2; a bare show 102 is an
  // empty list. The row's date is a literal, so the console's clock must stand at that time.
  const std::vector<std::string> expected = {
      "dialog KVCONSOLE \"Kelvaro Vantorim Administration Console 3.0\"",
      "help KVCHELP.HLP 1 5",
      "dialog DLG_DISTRIB \"Package Distribution\"",
      "dialog DLG_COPYFILE \"Copy File Status\"",
      "msgbox \"\\\"\\\\KELVAN\\\\JOBS\\\\SD0001\\\\SD0001.JCF\\\" has been submitted for distribution.\" \"Information\" [OK] -> OK",
      "dialog DLG_QRYJOB \"Active Jobs\"",
      "show 102 \"12/21/26 10:00    Office                 LAB      0       0       2\"",
      "dialog DLG_QRYJOB \"Completed Jobs\"",
      "show 102",
      "dialog DLG_QRYJOB \"Problem Jobs\"",
      "show 102",
      "dialog DLG_QRYNODE \"Node Status\"",
      "show 102 \"KVDIST\"",
  };
  EXPECT_EQ(run.transcript, expected);
}

}  // namespace
}  // namespace console::testing
