// The console's start-up run as a process against a network that kvnet made and the installer set up:
// the failures that end it after their box (and release the drive they mapped), a workstation that
// is already attached as a console user, and the login dialog with its upper-casing, its refusals
// and its cancellation, each of which leaves the workstation's connections as they should be.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/app/tests/console_test_support.h"
#include "platform/dos/dos.h"
#include "platform/profile/win_profile.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {
namespace {

constexpr const char* MAIN_WINDOW_SHOWN = "dialog KVCONSOLE \"Kelvaro Vantorim Administration Console 3.0\"";
// A user outside Q_USERS logs in through the login dialog and is refused.
constexpr const char* GUEST_REFUSED =
    "wait DLG_KVLOGIN\n"
    "type 104 \"guest\"\n"
    "type 105 \"pw\"\n"
    "click IDOK\n"
    "msgbox \"The given user is not a valid console user.\" \"Error\" -> OK\n";

class StartupTest : public TConsoleTest {};

struct TEndingCase {
  const char* name;
  std::function<void(StartupTest&)> prepare;
  const char* box;  // the box's text as a script pattern
};

TEST_F(StartupTest, FailuresShowTheirBoxCloseTheWindowAndLeaveNoDrive) {
  const TEndingCase cases[] = {
      {"no distsrvr entry", [](StartupTest& t) { t.MakeServerOnly(); },
       "This workstation is not setup as a Kelvaro Vantorim Console.\\nPlease run install before continuing."},
      {"a server the network does not have",
       [](StartupTest& t) {
         t.MakeDistributionServer();
         WriteProfileString("kelvan", "distsrvr", "NOSUCH");
       },
       "Unable to attach to server \\\"NOSUCH.\\\"\\n rc = 34887"},
      {"attached as a user outside Q_USERS",
       [](StartupTest& t) {
         t.MakeDistributionServer();
         t.AddUser("GUEST", "PW");
         t.LoginWorkstation("GUEST", "PW");
       },
       "In order to run the Kelvaro Vantorim Administration Console you must be attached to the Distribution "
       "Server as a valid console user."},
      {"SDKVCLNT.DAT missing",
       [](StartupTest& t) {
         t.MakeDistributionServer();
         t.LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD);
         std::filesystem::remove(t.SysFile("KELVAN/KVDB/SDKVCLNT.DAT"));
       },
       "Unable to open file F:\\\\KELVAN\\\\KVDB\\\\SDKVCLNT.DAT.\\n rc = 12"},
  };
  for (const TEndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare(*this);
    const TProgramRun run =
        RunConsole(std::string("msgbox \"") + c.box + "\" \"Error\" -> OK\nwait KVCONSOLE\nend\n");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.transcript.size(), 2u) << run.err;
    EXPECT_EQ(run.transcript[1], MAIN_WINDOW_SHOWN);
    EXPECT_EQ(MappedDrives(), std::vector<std::string>{});
  }
}

TEST_F(StartupTest, AConsoleUserAlreadyAttachedStartsWithoutLoginAndSeesTheSortedLists) {
  MakeDistributionServer();
  std::string error, file;
  // Loaded in this order (directory order), with an unreadable package file among them.
  const kvdemo::TPackageFixture packages[] = {{"Office", "2.0"}, {"beta", "1.0"}, {"office", "2.0"}, {"Alpha", "1.0"}};
  for (const kvdemo::TPackageFixture& package : packages)
    ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, package, file, error)) << error;
  std::ofstream(SysFile("KELVAN/PACKAGES/KR0004.JCF")) << "short";
  ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "LAB", {{DIST_SERVER, {"WS1"}}}, error)) << error;
  ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "HQ", {{DIST_SERVER, {}}}, error)) << error;
  LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD);

  const TProgramRun run = RunConsole("wait KVCONSOLE\nshow 102\nshow 106\nmenu \"File>Exit\"\nend\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // Case is ignored, and of two equal texts the one loaded later comes first.
  const std::vector<std::string> expected = {
      MAIN_WINDOW_SHOWN,
      "show 102 \"Alpha 1.0\" \"beta 1.0\" \"office 2.0\" \"Office 2.0\"",
      "show 106 \"HQ\" \"LAB\"",
  };
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(MappedDrives(), std::vector<std::string>{}) << "the console drive is released at exit";
  EXPECT_NE(ServerConnections().find(CONSOLE_USER), std::string::npos) << "the workstation's own login stays";
}

TEST_F(StartupTest, TheLoginDialogUpperCasesAndStaysOpenAfterAWrongPassword) {
  MakeDistributionServer();
  const TProgramRun run = RunConsole(
      "wait DLG_KVLOGIN\n"
      "type 104 \"admin\"\n"
      "type 105 \"wrong\"\n"
      "click IDOK\n"
      "msgbox \"Login to server \\\"KVDIST\\\" failed. rc = 255\" \"Error\" -> OK\n"
      "type 105 \"secret\"\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "menu \"File>Exit\"\n"
      "end\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.transcript.back(), MAIN_WINDOW_SHOWN);
  EXPECT_NE(ServerConnections().find(CONSOLE_USER), std::string::npos);
  EXPECT_EQ(MappedDrives(), std::vector<std::string>{});
}

TEST_F(StartupTest, ARefusedUserIsLoggedOutAgainAndTheNextLoginWorks) {
  MakeDistributionServer();
  AddUser("GUEST", "PW");
  const TProgramRun run = RunConsole(std::string(GUEST_REFUSED) +
      "type 104 \"admin\"\n"
      "type 105 \"secret\"\n"
      "click IDOK\n"
      "wait KVCONSOLE\n"
      "close\n"
      "end\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string connections = ServerConnections();
  EXPECT_EQ(connections.find("GUEST"), std::string::npos) << connections;
  EXPECT_NE(connections.find(CONSOLE_USER), std::string::npos) << connections;
}

TEST_F(StartupTest, ACancelledLoginEndsSilentlyAndDropsTheConsolesAttachment) {
  MakeDistributionServer();
  AddUser("GUEST", "PW");
  const TProgramRun run = RunConsole(std::string(GUEST_REFUSED) +
      "click IDCANCEL\n"
      "wait KVCONSOLE\n"
      "end\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "dialog DLG_KVLOGIN \"Distribution Server Login\"",
      "msgbox \"The given user is not a valid console user.\" \"Error\" [OK] -> OK",
      MAIN_WINDOW_SHOWN,
  };
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(ServerConnections().find("GUEST"), std::string::npos) << "no connection of this workstation is left";
  EXPECT_EQ(Run("kvnet", {"show", "connections"}).out.find(DIST_SERVER), std::string::npos);
}

TEST_F(StartupTest, ARunTheDriverAbortsStillReleasesTheDriveItMapped) {
  MakeDistributionServer();
  LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD);
  const TProgramRun run = RunConsole("wait KVCONSOLE\nwait DLG_NEVER\n");
  EXPECT_EQ(run.status, 3) << run.err;
  // Released by the console's own shutdown, not left for the next look to find.
  std::ifstream map(temp_ / "workstation" / "drives.map");
  std::string line;
  EXPECT_FALSE(std::getline(map, line)) << line;
  EXPECT_EQ(MappedDrives(), std::vector<std::string>{});
}

TEST_F(StartupTest, DrivesLeftByConsolesThatDiedAreTakenBackAndTheWorkstationsStay) {
  MakeDistributionServer();
  LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD);
  // Every letter F-Y held by a console run that is gone, Z the workstation's own mapping.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string root = SysFile("").string();
  std::string table;
  for (char letter = 'F'; letter < 'Z'; ++letter)
    table += std::string{letter} + "\tnetos:1\t" + root + "\t" + std::to_string(gone) + ".1\n";
  table += "Z\tnetos:1\t" + root + "\n";
  std::ofstream(temp_ / "workstation" / "drives.map", std::ios::binary) << table;

  const TProgramRun run = RunConsole("wait KVCONSOLE\nmenu \"File>Exit\"\nend\n");
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.transcript.empty()) << run.err;
  EXPECT_EQ(run.transcript[0], MAIN_WINDOW_SHOWN);
  EXPECT_EQ(MappedDrives(), std::vector<std::string>{"Z:"});
}

// Two consoles started at once on one workstation, beside the workstation's own F: (as a login
// script maps it): each takes a letter of its own, runs and ends cleanly, and neither takes away
// the other's drive or F:.
TEST_F(StartupTest, TwoConsolesAtOnceEachGetTheirOwnDrive) {
  MakeDistributionServer();
  LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD);
  ASSERT_EQ(Run("kvnet", {"map", "F:", std::string(DIST_SERVER) + "/SYS:"}).status, 0);
  const std::string bin = std::getenv("KV_BIN_DIR") != nullptr ? std::getenv("KV_BIN_DIR") : ".";
  const std::string kvc = bin + "/kvc";
  constexpr int ROUNDS = 4;
  for (int round = 0; round < ROUNDS; ++round) {
    pid_t pids[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      const std::filesystem::path script = temp_ / ("script" + std::to_string(i) + ".txt");
      const std::filesystem::path trace = temp_ / ("trace" + std::to_string(i) + ".txt");
      std::ofstream(script, std::ios::binary | std::ios::trunc) << "wait KVCONSOLE\nshow 106\nmenu \"File>Exit\"\nend\n";
      std::filesystem::remove(trace);
      pids[i] = ::fork();
      ASSERT_GE(pids[i], 0);
      if (pids[i] == 0) {
        ::setenv("KV_UI_SCRIPT", script.c_str(), 1);
        ::setenv("KV_UI_TRACE", trace.c_str(), 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execl(kvc.c_str(), kvc.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
    }
    for (int i = 0; i < 2; ++i) {
      int status = -1;
      ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << " console " << i;
      std::ifstream trace(temp_ / ("trace" + std::to_string(i) + ".txt"));
      std::string first, second;
      std::getline(trace, first);
      std::getline(trace, second);
      EXPECT_EQ(first, MAIN_WINDOW_SHOWN) << "round " << round << " console " << i;
      EXPECT_EQ(second, "show 106") << "round " << round << " console " << i;
    }
    EXPECT_EQ(MappedDrives(), std::vector<std::string>{"F:"}) << "round " << round;
  }
}

}  // namespace
}  // namespace console::testing
