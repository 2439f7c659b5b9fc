// The installer's connections against real servers of the network layer: login, an attachment
// another program left, refusals and their texts, the rights test, and what it learns of a server.
#include "installer/server_connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "installer/install_log.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using netos::testing::SUPERVISOR_PASSWORD;

// Logs the installer in to simulated servers, disconnects it again and compares what is left
// behind: message boxes, log lines, attachments and mapped drives. The connection numbers, drive
// letters and flags travel in the global g_install, so a disconnect must be given the values the
// matching connect stored there. SetUp resets that state for each test. The message-box log is
// shared as well, and shown_ marks where the step being checked begins in it.
class ServerConnectionTest : public netos::testing::TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    // A fresh state clears the drive letters and connection numbers of the test before; the "no
    // drive yet" and "connID = 0" checks below depend on it.
    g_install = TInstallerState{};
    shown_ = win::MessageBoxLog().size();
  }
  // Passes the fields of g_install.dist as the places to store the connection, the one before it
  // and whether the attachment already existed. Later calls read them from there.
  int Connect(const char* server, const char* user, const char* password) {
    TServerState& dist = g_install.dist;
    return ConnectDistServer(nullptr, server, user, password, dist.connection, dist.previousConnection,
                             dist.alreadyAttached);
  }
  // Returns only the texts logged since shown_. A test that checks several steps moves shown_
  // forward so that each step sees its own boxes.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (std::size_t i = shown_; i < win::MessageBoxLog().size(); ++i) texts.push_back(win::MessageBoxLog()[i].text);
    return texts;
  }
  // Holds everything written so far in the test, as shown_ has no effect on it; searches therefore
  // need a text that belongs to one step.
  std::string Log() { return ReadHostFile(temp_ / "ws" / "drives" / "C" / "KVINST.LOG"); }
  // Only whether a connection exists matters here, so the number found is dropped.
  bool Attached(const char* server) {
    std::uint16_t connection = 0;
    return KrFindServerConnection(server, connection) == KR_SUCCESS;
  }
  std::size_t shown_ = 0;
};

TEST_F(ServerConnectionTest, ASupervisorLoginMapsSysAndTheDisconnectDropsTheConnection) {
  ASSERT_EQ(Connect("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD), 0);
  EXPECT_TRUE(g_install.loggedIn);
  EXPECT_FALSE(g_install.dist.alreadyAttached);
  // Stops the test on another letter, because the checks below ask for drive F: by name.
  ASSERT_EQ(g_install.dist.sysDrive, 'F');
  EXPECT_TRUE(fs::exists(VolumeFolder("DIST", "SYS")));
  EXPECT_TRUE(dos::QueryDrive('F').has_value());
  EXPECT_TRUE(HasSupervisorRights(nullptr, g_install.dist.connection, false, "DIST"));
  EXPECT_TRUE(Boxes().empty());

  // The last argument says whether the attachment was there before the installer. With false, the
  // login, the connection and the drive mapping all go.
  DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, false);
  EXPECT_FALSE(g_install.loggedIn);
  EXPECT_FALSE(Attached("DIST"));
  EXPECT_FALSE(dos::QueryDrive('F').has_value());
}

TEST_F(ServerConnectionTest, AnExistingAttachmentIsUsedWithoutLoginAndKeptAtTheEnd) {
  MakeUser("DIST", "GUEST", "PW");
  const std::uint16_t existing = LoginAs("DIST", "GUEST", "PW");
  // The existing attachment is found before any login is tried, so even a wrong password gives 0.
  ASSERT_EQ(Connect("DIST", "SUPERVISOR", "WRONG PASSWORD"), 0) << "no login is made, so the password is not used";
  EXPECT_TRUE(g_install.dist.alreadyAttached);
  EXPECT_EQ(g_install.dist.connection, existing);

  // The third argument picks the wording of the refusal: true speaks of an existing connection,
  // false, as in the next test, of the user who has logged in.
  EXPECT_FALSE(HasSupervisorRights(nullptr, existing, true, "DIST")) << "the rights are the existing connection's";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "You already have an existing connection to server DIST.  This connection does not have "
                         "SUPERVISOR rights. Supervisor rights are required for installation."}));
  EXPECT_EQ(win::MessageBoxLog().back().caption, "ERROR");

  DisconnectDistServer(existing, g_install.dist.previousConnection, true);
  EXPECT_TRUE(Attached("DIST"));
  EXPECT_FALSE(dos::QueryDrive(g_install.dist.sysDrive).has_value()) << "only the installer's mapping goes";
}

TEST_F(ServerConnectionTest, AUserWithoutSupervisorRightsIsRefusedAndDetached) {
  MakeUser("DIST", "GUEST", "PW");
  // Logging in succeeds for an ordinary user. The refusal comes only from the separate rights
  // test, and the caller must still disconnect afterwards.
  ASSERT_EQ(Connect("DIST", "GUEST", "PW"), 0);
  EXPECT_FALSE(HasSupervisorRights(nullptr, g_install.dist.connection, false, "DIST"));
  EXPECT_EQ(Boxes().back(),
            "You have logged in with a user that does not have SUPERVISOR rights. Supervisor rights are required for "
            "installation.");
  // The text shown in the box is also written to the log, indented by three spaces.
  EXPECT_NE(Log().find("   You have logged in with a user"), std::string::npos);
  DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, false);
  EXPECT_FALSE(Attached("DIST"));
}

TEST_F(ServerConnectionTest, FailedAttachesAndLoginsSayWhyAndLeaveNoConnection) {
  struct TCase {
    const char* server;
    const char* password;
    std::string text;
  };
  // The first case fails while attaching, the second only at the login, when an attachment to DIST
  // has already been made and must be undone.
  const TCase cases[] = {
      {"NOPE", SUPERVISOR_PASSWORD, "Could not attach to server NOPE. Error = " + std::to_string(KR_UNKNOWN_SERVER)},
      {"DIST", "WRONG", "Could not login to server DIST as user SUPERVISOR. Error = " + std::to_string(KR_WRONG_PASSWORD)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.server);
    // Moves the mark so that the comparison below sees this case's single box and not the one
    // before it.
    shown_ = win::MessageBoxLog().size();
    EXPECT_NE(Connect(c.server, "SUPERVISOR", c.password), 0);
    EXPECT_FALSE(g_install.loggedIn);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
    EXPECT_EQ(win::MessageBoxLog().back().caption, STATUS_CAPTION);
    EXPECT_NE(Log().find("   " + c.text), std::string::npos);
    EXPECT_FALSE(Attached("DIST"));
    EXPECT_TRUE(dos::ListDrives().size() == 1) << "only the local C:";
  }
}

TEST_F(ServerConnectionTest, TheRevisionTextSetsTheVersionFlags) {
  struct TCase {
    const char* revision;
    bool version4, version312;
  };
  // Of these revisions, 3.12 sets only version312 and 4.0 only version4, so code that tests
  // version312 must not take it to mean "3.12 or later". 3.11 sets neither.
  const TCase cases[] = {{"3.11", false, false}, {"3.12", false, true}, {"4.0", true, false}};
  int made = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.revision);
    // Each case gets a server of its own, VERSION1 to VERSION3, because the revision is given when
    // the server is made.
    const std::string name = "VERSION" + std::to_string(++made);
    MakeServer(name, c.revision);
    ASSERT_EQ(Connect(name.c_str(), "SUPERVISOR", SUPERVISOR_PASSWORD), 0);
    // Takes no argument and works from the connection just made, so it has to follow Connect.
    SetServerVersionFlags();
    EXPECT_EQ(g_install.version4, c.version4);
    EXPECT_EQ(g_install.version312, c.version312);
    DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, false);
  }
}

TEST_F(ServerConnectionTest, VolumesComeInNumberOrderAndUsersSortedWithoutTheSystemUsers) {
  // The volumes are given in descending order of name, so a list sorted by name would not pass.
  // SYS is not in the call but comes first as number 0.
  MakeServer("MANY", "3.12", {"ZETA", "DATA", "APPS"});
  ASSERT_EQ(Connect("MANY", "SUPERVISOR", SUPERVISOR_PASSWORD), 0);
  TVolumeNode* volumes = nullptr;
  ASSERT_EQ(ListVolumes(volumes, g_install.dist.connection), 0);
  std::vector<std::pair<std::string, int>> seen;
  for (TVolumeNode* node = volumes; node != nullptr; node = node->next) seen.emplace_back(node->name, node->number);
  // The list belongs to the caller. Its contents are copied into seen first, so the comparison
  // does not touch freed nodes.
  FreeNameList(volumes);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"SYS", 0}, {"ZETA", 1}, {"DATA", 2}, {"APPS", 3}}));

  for (const char* user : {"KELVAN", "MARTA", "KRSDSYS", "BORIS", "KVSTAGE1", "ANNA"}) MakeUser("MANY", user, "PW");
  // Set before the listing, which leaves out this name as well as KELVAN and KRSDSYS. SUPERVISOR
  // is not one of those left out and appears in the result.
  std::strcpy(g_install.stagingUserName, "KVSTAGE1");
  TNameNode* users = ListObjectDbObjects(1);
  std::vector<std::string> names;
  for (TNameNode* node = users; node != nullptr; node = node->next) names.emplace_back(node->name);
  FreeNameList(users);
  EXPECT_EQ(names, (std::vector<std::string>{"ANNA", "BORIS", "MARTA", "SUPERVISOR"}));
}

TEST_F(ServerConnectionTest, FreeSpaceAndMarkersAreReadOnTheInstallVolumeDrive) {
  std::uint64_t freeBytes = 99;
  // Without a mapped drive the answer is 0 and the count is overwritten, as the change from 99 to
  // 0 shows.
  EXPECT_EQ(CheckDiskSpace(freeBytes, 1), 0) << "no drive yet";
  EXPECT_EQ(freeBytes, 0u);
  ASSERT_EQ(Connect("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD), 0);
  const int enough = CheckDiskSpace(freeBytes, 1);
  // The test does not fix the amount of free space, so the expected answer is worked out from the
  // number reported. Exactly DIST_SERVER_SPACE bytes is already enough.
  EXPECT_EQ(enough, freeBytes >= DIST_SERVER_SPACE ? 1 : 0);
  EXPECT_GT(freeBytes, 0u);

  const fs::path kelvan = VolumeFolder("DIST", "SYS") / "KELVAN";
  struct TCase {
    std::vector<std::string> made;
    bool installed, hasCode, noUpgrade;
  };
  // SDKRSRVR.DAT alone marks an installed server. A CODE folder marks a former relay server, and
  // noUpgrade is true only while CONTROL/UPGRADE is missing beside it.
  const TCase cases[] = {
      {{}, false, false, false},
      {{"KVDB/SDKRSRVR.DAT"}, true, false, false},
      {{"CODE/"}, false, true, true},
      {{"CODE/", "CONTROL/UPGRADE/"}, false, true, false},
  };
  for (const TCase& c : cases) {
    // The markers are files and folders, so those of the case before have to go first.
    fs::remove_all(kelvan);
    for (const std::string& path : c.made) {
      // For a path that ends in a slash, parent_path gives the folder itself: "CODE/" makes CODE,
      // while "KVDB/SDKRSRVR.DAT" makes only KVDB.
      fs::create_directories((kelvan / path).parent_path());
      if (path.back() != '/') std::ofstream(kelvan / path) << "x";
    }
    // noUpgrade starts as true, so the cases that expect false show that the call clears it and
    // does not merely leave it alone.
    bool hasCode = false, noUpgrade = true;
    IsFormerRelayServer(hasCode, noUpgrade);
    EXPECT_EQ(IsServerInstalled(), c.installed);
    EXPECT_EQ(hasCode, c.hasCode);
    EXPECT_EQ(noUpgrade, c.noUpgrade);
  }
}

TEST_F(ServerConnectionTest, AStagingLoginTracesItsStepsAndLeavesTheDistributionServerCurrent) {
  MakeServer("STAGE1");
  MakeServer("OTHER");
  LoginAs("OTHER", "SUPERVISOR", SUPERVISOR_PASSWORD);  // the primary connection, not the one to go back to
  ASSERT_EQ(Connect("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD), 0);
  TServerState& staging = g_install.staging;
  ASSERT_EQ(ConnectStagingServer(nullptr, "STAGE1", "SUPERVISOR", SUPERVISOR_PASSWORD, staging.connection,
                                 staging.alreadyAttached),
            0);
  EXPECT_NE(staging.connection, g_install.dist.connection);
  EXPECT_EQ(KrCurrentConnection(), staging.connection) << "the staging steps work on it";
  EXPECT_NE(staging.sysDrive, g_install.dist.sysDrive);
  const std::string log = Log();
  // The first line is traced before the login, when staging.connection is still the 0 from SetUp.
  // The blanks at the ends of the lines are part of the text.
  for (const char* line : {"   We are about to point at server STAGE1 using user SUPERVISOR.  connID = 0 ",
                           "   We are not already attached. Logging in to STAGE1, using user SUPERVISOR. ",
                           "   Login was successful to server STAGE1", "   We are mapping a drive on server STAGE1, path=SYS:"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // The letter is taken from staging.sysDrive, so the log and the stored state have to agree.
  EXPECT_NE(log.find(std::string("on server STAGE1 Drive letter = ") + staging.sysDrive), std::string::npos);

  DisconnectStagingServer(staging.connection, staging.alreadyAttached);
  EXPECT_FALSE(Attached("STAGE1"));
  // OTHER was logged in before DIST, so going back to the first connection of the workstation
  // would fail here.
  EXPECT_EQ(KrCurrentConnection(), g_install.dist.connection);

  shown_ = win::MessageBoxLog().size();
  // Fails at the login, after the attachment was made; the attachment must be dropped and the
  // current connection set back, just as after a proper disconnect.
  EXPECT_NE(ConnectStagingServer(nullptr, "STAGE1", "SUPERVISOR", "WRONG", staging.connection, staging.alreadyAttached), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Could not login to server STAGE1 as user SUPERVISOR. Error = " +
                                              std::to_string(KR_WRONG_PASSWORD)});
  EXPECT_FALSE(Attached("STAGE1"));
  EXPECT_EQ(KrCurrentConnection(), g_install.dist.connection) << "a failed login goes back to the distribution server";
}

}  // namespace
}  // namespace installer
