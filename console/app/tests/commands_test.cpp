// The main window's commands run as a process: help mode held with F1 on a menu, the help and
// About commands, the warnings for missing selections, and the main road: a selected package
// scheduled on a selected list is built, submitted and then listed by the Cancel Job dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/job_records.h"
#include "console/app/tests/console_test_support.h"
#include "platform/codec/codec.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {
namespace {

constexpr const char* MAIN_WINDOW_SHOWN = "dialog KVCONSOLE \"Kelvaro Vantorim Administration Console 3.0\"";

class CommandsTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    std::string error, file;
    ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, {"Office", "2.0", "OFFICE.KVA", "OFFICE.SCF"}, file, error))
        << error;
    ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "LAB", {{DIST_SERVER, {"WS1", "WS2"}}}, error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
  }
};

TEST_F(CommandsTest, HelpModeHelpAndTheSelectionWarnings) {
  const TProgramRun run = RunConsole(
      "wait KVCONSOLE\n"
      "menu \"File>Cancel Job...\" F1\n"
      "menu \"File>Delete Package...\" F1\n"
      "menu \"Status>Active Jobs...\" F1\n"
      "menu \"Help>Contents\" F1\n"
      "menu \"Help>Glossary\"\n"
      "menu \"File>Delete Package...\"\n"
      "msgbox \"A package must be selected for deletion.\" \"Warning\" -> OK\n"
      "menu \"Help>Search for Help on...\"\n"
      "click 998\n"
      "menu \"Help>About Kelvaro Vantorim...\"\n"
      "wait DLG_ABOUT\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"File>Delete Package...\"\n"
      "msgbox \"A package must be selected for deletion.\" \"Warning\" -> OK\n"
      "select 102 \"Office 2.0\"\n"
      "click 103\n"
      "msgbox \"A package and distribution list must be selected for distribution.\" \"Warning\" -> OK\n"
      "menu \"File>Exit\"\n"
      "end\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // Held F1 opens help instead of the command (17 for Cancel Job, 5 for the others) and only once;
  // held on a Help item it opens that help and leaves the next command as it is.
  const std::vector<std::string> expected = {
      MAIN_WINDOW_SHOWN,
      "help KVCHELP.HLP 1 17",
      "help KVCHELP.HLP 1 5",
      "help KVCHELP.HLP 1 5",
      "help KVCHELP.HLP 3 0",
      "help KVCHELP.HLP 1 7",
      "msgbox \"A package must be selected for deletion.\" \"Warning\" [OK] -> OK",
      "help KVCHELP.HLP 261 0",  // the search with an empty key
      "help KVCHELP.HLP 1 5",
      "dialog DLG_ABOUT \"About Kelvaro Vantorim\"",
      "msgbox \"A package must be selected for deletion.\" \"Warning\" [OK] -> OK",
      "msgbox \"A package and distribution list must be selected for distribution.\" \"Warning\" [OK] -> OK",
  };
  EXPECT_EQ(run.transcript, expected);
}

TEST_F(CommandsTest, TheSelectedPackageIsBuiltSubmittedAndListedForCancelling) {
  const TProgramRun run = RunConsole(
      "wait KVCONSOLE\n"
      "select 102 \"Office 2.0\"\n"
      "select 106 \"LAB\"\n"
      "click 103\n"
      "wait DLG_DISTRIB\n"
      "click 113\n"
      "click IDOK\n"
      "wait DLG_COPYFILE\n"
      "msgbox \"\\\"\\\\KELVAN\\\\JOBS\\\\SD0001\\\\SD0001.JCF\\\" has been submitted for distribution.\" \"Information\" "
      "-> OK\n"
      "menu \"File>Cancel Job...\"\n"
      "wait DLG_CANCEL\n"
      "show 102\n"
      "click IDCANCEL\n"
      "wait KVCONSOLE\n"
      "menu \"File>Exit\"\n"
      "end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.transcript.empty());
  EXPECT_NE(run.transcript.back().find("show 102 \""), std::string::npos) << "the new job is listed for cancelling";

  std::ifstream in(SysFile("KELVAN/JOBS/SD0001/SD0001.JCF"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), common::JOB_CONTROL_LAYOUT.size);
  common::JobControlRecord job;
  codec::Decode(common::JOB_CONTROL_LAYOUT, bytes, job);
  EXPECT_EQ(job.recordType, common::JOB_RECORD_TYPE_JOB);
  EXPECT_EQ(job.flags, common::JOB_FLAG_PUSH) << "Push was chosen in the distribution dialog";
  EXPECT_EQ(codec::TextOf(job.packageName), "Office");
  EXPECT_EQ(codec::TextOf(job.version), "2.0");
  EXPECT_EQ(codec::TextOf(job.distributionServer), DIST_SERVER);
  EXPECT_NE(Run("kvnet", {"show", "jobs", DIST_SERVER, "KRSD_DIST_JOB_QUEUE"}).out.find("\\KELVAN\\JOBS\\SD0001\\SD0001.JCF"),
            std::string::npos);
}

}  // namespace
}  // namespace console::testing
