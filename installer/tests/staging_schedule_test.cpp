// From the installer to a scheduled job, the console run as a process: the distribution server
// installed by the installer's steps, STAGE1 chosen as a staging server and its users installed as
// its clients, then kvc makes a distribution list of STAGE1 with two of those clients in its list
// editor and schedules a package on it; the job's node rows name the staging server and the
// clients, each under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/app/tests/console_test_support.h"
#include "installer/accounts.h"
#include "installer/client_install.h"
#include "installer/database.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/selection_dialog.h"
#include "installer/server_connection.h"
#include "installer/staging_install.h"
#include "installer/tests/install_fixture.h"
#include "platform/netos/krnetapi.h"
#include "platform/recmgr/recmgr.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"
#include "tools/kvdemo/demo_setup.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using console::testing::CONSOLE_PASSWORD;
using console::testing::CONSOLE_USER;
using console::testing::DIST_SERVER;
using console::testing::SUPERVISOR_PASSWORD;
using console::testing::TProgramRun;
using ui::Click;
using ui::Select;
using ui::Wait;

// Installs a staging server and its clients from within the test process, then has the console
// schedule a job on them and compares the job's rows with the expected ones. SetUp makes the
// servers and users, InstallStagingClients does both installs, and the test body goes on with the
// console and `kvdemo status`. The installer half keeps its state in the globals g_install and
// g_stagingInstallList, which TearDown releases even after a step that failed half way. The
// installer half must let go of its connections and the record manager before the console half
// starts.
constexpr const char* STAGING_SERVER = "STAGE1";

// The lines of one part of `kvdemo status`: those after its heading, up to the next heading.
std::vector<std::string> Part(const std::string& text, const std::string& heading) {
  // A heading is a line that is not empty and does not begin with a space. With "NODES.DAT:" asked
  // for, its own line turns collecting on and a later "REPORTS.DAT:" turns it off. A heading that
  // never appears gives an empty vector.
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') {
      // The whole line has to equal the heading, and the heading itself is not collected.
      inside = line == heading;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

class StagingScheduleTest : public console::testing::TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    // A failed ASSERT inside a helper returns from that helper alone; this macro makes the failure
    // end SetUp too.
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    const TProgramRun made =
        Run("kvnet", {"server", "create", STAGING_SERVER}, std::string(SUPERVISOR_PASSWORD) + "\n");
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* user : {"ANNA", "BORIS"}) {
      // The input holds two lines: the SUPERVISOR password, then PW.
      const TProgramRun added = Run("kvnet", {"--as", "SUPERVISOR", "user", "add", STAGING_SERVER, user},
                                    std::string(SUPERVISOR_PASSWORD) + "\nPW\n");
      ASSERT_EQ(added.status, 0) << added.err;
    }
    // The stream does no formatting, so both files hold the characters %s as written. Each stream
    // is a temporary, closed at the end of its statement.
    for (const char* name : {"KELVAN/LOGIN.DOS", "KELVAN/LOGIN.OS2"}) std::ofstream(SysFile(name)) << "REM %s\r\n";
  }
  void TearDown() override {
    // InstallStagingClients sets the connection to 0 and loggedIn to false once it has
    // disconnected, so these two branches act when it stopped early and nothing is disconnected
    // twice.
    if (g_install.staging.connection != 0)
      DisconnectStagingServer(g_install.staging.connection, g_install.staging.alreadyAttached);
    if (g_install.loggedIn)
      DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, g_install.dist.alreadyAttached);
    FreeNameListNodes(g_stagingInstallList);
    // These two calls run a second time when InstallStagingClients reached its end.
    ResetRecordManager();
    RctStop();
    // Comes after the disconnects, which still read their arguments from g_install. The global
    // outlives the fixture, so it is emptied here.
    g_install = TInstallerState{};
    TConsoleTest::TearDown();
  }

  // Runs installer code under the steps: the driver's abort text, or the next step left, empty when all went.
  static std::string Drive(const std::vector<ui::TStep>& steps, const std::function<void()>& run) {
    // An empty result means both that no step aborted and that none was left over, which is why
    // callers compare with "".
    return ui::DriveSteps(steps, run);
  }

  // The installer's run in this process: logged in to both servers, STAGE1 chosen in DLG_SRVRDB
  // and every user of STAGE1 installed as its client.
  void InstallStagingClients() {
    RegisterInstallerResources();
    g_install = TInstallerState{};
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
    TServerState& dist = g_install.dist;
    std::snprintf(dist.name, sizeof dist.name, "%s", DIST_SERVER);
    // The connection, the previous one and the already-attached flag are kept in g_install because
    // the disconnect needs all three.
    ASSERT_EQ(ConnectDistServer(nullptr, DIST_SERVER, "SUPERVISOR", SUPERVISOR_PASSWORD, dist.connection,
                                dist.previousConnection, dist.alreadyAttached),
              0);
    // Set after the assertion has passed, so TearDown does not log out of a connection that was
    // never made.
    g_install.loggedIn = true;
    std::snprintf(dist.volumeName, sizeof dist.volumeName, "SYS");
    // The volume is SYS, so its drive is the SYS drive.
    dist.volumeDrive = dist.sysDrive;
    // Execute blocks inside the lambda while the steps work the dialog: wait for it, pick STAGE1,
    // add it, confirm.
    ASSERT_EQ(Drive({Wait(STAGING_SELECT_DIALOG), Select(ID_SELECT_AVAILABLE, STAGING_SERVER), Click(ID_SELECT_ADD),
                     Click(IDOK)},
                    [] { TStagingSelectDialog(nullptr).Execute(); }),
              "");

    TServerState& staging = g_install.staging;
    std::snprintf(staging.name, sizeof staging.name, "%s", STAGING_SERVER);
    ASSERT_EQ(ConnectStagingServer(nullptr, STAGING_SERVER, "SUPERVISOR", SUPERVISOR_PASSWORD, staging.connection,
                                   staging.alreadyAttached),
              0);
    std::snprintf(staging.volumeName, sizeof staging.volumeName, "SYS");
    staging.volumeDrive = staging.sysDrive;
    // CreateProductGroup takes no connection argument, so the staging server's connection has to
    // be made current first.
    KrUseConnection(staging.connection);
    ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
    std::string error;
    ASSERT_TRUE(testing::InstallStagingServerForTests(error)) << error;
    // Add All takes in every user of STAGE1, SUPERVISOR as well as ANNA and BORIS, which is why
    // three clients show up in the console later. The EXPECT in the lambda lets the run go on, so
    // a wrong return code and a step left over are both reported.
    ASSERT_EQ(Drive({Wait(CLIENT_DIALOG), Click(ID_CLIENT_ADD_ALL), Click(IDOK), Wait(STATUS_DIALOG)},
                    [] { EXPECT_EQ(InstallClients(nullptr), 0); }),
              "");
    // The installer's log is read so that a raised errorFlag is reported together with what the
    // installer wrote about it.
    std::ifstream log(temp_ / "workstation" / "drives" / "C" / "KVINST.LOG", std::ios::binary);
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_EQ(g_install.errorFlag, 0) << lines.str();

    // The staging server goes first and the distribution server after it, the reverse of the order
    // in which they were connected.
    DisconnectStagingServer(staging.connection, staging.alreadyAttached);
    staging.connection = 0;
    DisconnectDistServer(dist.connection, dist.previousConnection, dist.alreadyAttached);
    g_install.loggedIn = false;
    // The record manager is stopped here so that this process no longer holds the databases when
    // the console opens them.
    ResetRecordManager();
    RctStop();
  }
};

TEST_F(StagingScheduleTest, AJobOnAListOfTheStagingServerAndItsClientsHasTheirNodeRows) {
  ASSERT_NO_FATAL_FAILURE(InstallStagingClients());
  std::string error, file;
  ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, {"Office", "2.0", "OFFICE.KVA", "OFFICE.SCF"}, file, error))
      << error;
  ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));

  // STAGE1 is selected in 107 before 108 is shown, since 108 lists the clients of the chosen
  // server. The "+" adds BORIS to the selection instead of replacing ANNA. The message box step
  // also fixes the job's name, SD0001, which the node rows below repeat.
  const TProgramRun run = RunConsole(R"(wait KVCONSOLE
menu "Editors>Distribution Lists..."
wait DLG_EDTDLST
show 107
select 107 "STAGE1"
show 108
select 108 "ANNA"
select 108 + "BORIS"
click 104
click IDOK
wait DLG_FILE
type 102 "STAGED"
click IDOK
wait KVCONSOLE
select 102 "Office 2.0"
select 106 "STAGED"
click 103
wait DLG_DISTRIB
click IDOK
wait DLG_COPYFILE
msgbox "\"\\KELVAN\\JOBS\\SD0001\\SD0001.JCF\" has been submitted for distribution." "Information" -> OK
menu "File>Exit"
end
)");
  // Every line gets a newline, so a search text ending in "\n" matches to the end of a line: a
  // second server after "STAGE1" would make the first search fail.
  std::string transcript;
  for (const std::string& line : run.transcript) transcript += line + "\n";
  ASSERT_EQ(run.status, 0) << run.err << transcript;
  EXPECT_NE(transcript.find("show 107 \"STAGE1\"\n"), std::string::npos) << transcript;
  // SUPERVIS is SUPERVISOR cut to eight characters. It is listed as a client but not selected, so
  // it must have no node row.
  EXPECT_NE(transcript.find("show 108 \"ANNA\" \"BORIS\" \"SUPERVIS\"\n"), std::string::npos) << transcript;

  const TProgramRun status = Run("kvdemo", {"status", DIST_SERVER});
  ASSERT_EQ(status.status, 0) << status.err;
  std::vector<std::string> nodes;
  // Cuts the row before its status, so the comparison rests on job, node and parent. A row without
  // that text is kept whole, as find then gives npos.
  for (const std::string& line : Part(status.out, "NODES.DAT:")) nodes.push_back(line.substr(0, line.find("  status ")));
  // The rows come in node name order. The clients have STAGE1 as parent, and STAGE1 itself has
  // none, shown as "-".
  EXPECT_EQ(nodes, (std::vector<std::string>{"  SD0001  node ANNA  parent STAGE1", "  SD0001  node BORIS  parent STAGE1",
                                             "  SD0001  node STAGE1  parent -"}))
      << status.out;
  const std::vector<std::string> reports = Part(status.out, "REPORTS.DAT:");
  // An ASSERT, because reports[0] is read next.
  ASSERT_EQ(reports.size(), 1u) << status.out;
  // The count is 2 although there are three node rows: it matches the two clients, without the
  // staging server.
  EXPECT_NE(reports[0].find("package \"Office\"  nodes 2"), std::string::npos) << reports[0];
}

}  // namespace
}  // namespace installer
