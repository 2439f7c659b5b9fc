// The Scripts command of the main window, run as a process: a script written in the editor on the
// selected package's script file goes with that package into a job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "console/app/tests/console_test_support.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {
namespace {

// Drives a real console process through an edit and a submission, then judges it by the files left
// on the server. SetUp builds the server, stores a package and a one-client list, and logs the
// workstation in; the test runs one UI script and compares file bytes. The login has to precede
// the run, because the script expects the main window at once, not the login dialog.
class ScriptsCommandTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    std::string error, file;
    ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, {"Office", "2.0", "OFFICE.KVA", "OFFICE.SCF"}, file, error))
        << error;
    ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "LAB", {{DIST_SERVER, {"WS1"}}}, error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
  }
  // Binary mode keeps CR LF pairs visible to the comparison; a file that cannot be opened reads as
  // an empty string.
  std::string Contents(std::string_view relative) const {
    std::ifstream in(SysFile(relative), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ScriptsCommandTest, AScriptWrittenInTheEditorIsScheduledWithItsPackage) {
  const TProgramRun run = RunConsole(
      "wait KVCONSOLE\n"
      "select 102 \"Office 2.0\"\n"
      "menu \"Editors>Scripts...\"\n"
      "wait DLG_SCRIPTGEN\n"
      "type 102 \"REM set up by the lab\"\n"
      "click IDOK\n"
      "msgbox \"The script has been modified.  Do you want to save the changes?\" \"Script Editor\" -> Yes\n"
      "wait KVCONSOLE\n"
      "select 106 \"LAB\"\n"
      "click 103\n"
      "wait DLG_DISTRIB\n"
      "click IDOK\n"
      "wait DLG_COPYFILE\n"
      "msgbox \"*has been submitted for distribution.\" \"Information\" -> OK\n"
      "menu \"File>Exit\"\n"
      "end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // The line was typed without a line end; the saved file ends it with CR LF.
  EXPECT_EQ(Contents("KELVAN/PACKAGES/OFFICE.KVA"), "REM set up by the lab\r\n");
  EXPECT_EQ(Contents("KELVAN/JOBS/SD0001/OFFICE.KVA"), "REM set up by the lab\r\n");
}

}  // namespace
}  // namespace console::testing
