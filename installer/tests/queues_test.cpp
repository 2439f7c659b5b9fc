// The job and staging queues the installer makes on a real server, their security and member sets,
// their re-creation over an earlier install, their failures, and the install volume that
// KVSRVCFG.NET names.
#include "installer/queues.h"

#include <gtest/gtest.h>

#include <fstream>

#include "installer/accounts.h"
#include "installer/install_state.h"
#include "installer/tests/install_server_fixture.h"

namespace installer {
namespace {

using testing::SERVER;
namespace fs = std::filesystem;

// Tests fill this by position, in the order security, servers, operators, users. The names in a
// list must stand in the order in which MembersOf reports them.
struct QueueSets {
  std::uint8_t security;
  std::vector<std::string> servers, operators, users;  // "NAME" users, "group NAME" groups
};

class QueuesTest : public testing::TInstallServerTest {
 protected:
  // The queue steps add these three as members and do not create them. If one is missing, adding
  // it fails with code 252, as the failure test below shows.
  void MakeSystemAccounts() {
    ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
    ASSERT_EQ(CreateObjectDbUser(SYSTEM_USER, "PASS0", SERVER, false), 0);
    ASSERT_EQ(CreateObjectDbUser("OPERATOR", "PASS1", SERVER, true), 0);
  }
  static std::uint8_t SecurityOf(std::string_view queue) {
    // The scan starts from the beginning with this ID. Security is preset to 0xEE because 0x00 is
    // a real expected value, so a failed scan cannot pass for it.
    std::uint32_t id = 0xFFFFFFFF;
    char name[48];
    std::uint16_t type = 0;
    std::uint8_t hasProperties = 0, flags = 0, security = 0xEE;
    EXPECT_EQ(KrScanObjects(queue, OT_JOB_QUEUE, id, name, type, hasProperties, flags, security), 0) << queue;
    return security;
  }
  // Who of KRSDSYS, OPERATOR and group KELVAN is in the set.
  static std::vector<std::string> MembersOf(std::string_view queue, const char* set) {
    // The three candidates are asked about one by one, so the result has a fixed order: KRSDSYS,
    // OPERATOR, then the group. Some other member of the set would not show up here.
    std::vector<std::string> out;
    for (const char* user : {SYSTEM_USER, "OPERATOR"})
      if (Member(queue, OT_JOB_QUEUE, set, user, OT_USER)) out.push_back(user);
    if (Member(queue, OT_JOB_QUEUE, set, PRODUCT_GROUP, OT_GROUP)) out.push_back("group KELVAN");
    return out;
  }
  static void ExpectQueue(std::string_view queue, const QueueSets& expected) {
    // The queue's name is added to each failure below, which would otherwise not say which of
    // several queues was wrong.
    SCOPED_TRACE(queue);
    // A missing queue stops the check here, so it is reported once and not again for every set.
    ASSERT_TRUE(Exists(queue, OT_JOB_QUEUE));
    EXPECT_EQ(SecurityOf(queue), expected.security);
    EXPECT_EQ(MembersOf(queue, "Q_SERVERS"), expected.servers);
    EXPECT_EQ(MembersOf(queue, "Q_OPERATORS"), expected.operators);
    EXPECT_EQ(MembersOf(queue, "Q_USERS"), expected.users);
  }
  static std::uint16_t JobsIn(std::string_view queue) {
    std::uint32_t jobs[8];
    std::uint16_t count = 0;
    EXPECT_EQ(KrListQueueJobs(IdOf(queue, OT_JOB_QUEUE), count, jobs, 8), 0);
    return count;
  }
};

TEST_F(QueuesTest, DistributionAndStagingQueuesGetTheirSecurityAndMembers) {
  MakeSystemAccounts();
  CreateDistributionQueues("OPERATOR", nullptr);
  CreateStagingQueues(nullptr, SERVER);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  EXPECT_EQ(g_install.errorFlag, 0);

  const std::vector<std::string> sys = {SYSTEM_USER};
  // Only the distribution job queue also takes the console user, as operator and as user; the
  // other three leave that user out.
  const std::vector<std::string> sysAndConsole = {SYSTEM_USER, "OPERATOR"};
  ExpectQueue("KRSD_DIST_JOB_QUEUE", {0x31, sys, sysAndConsole, sysAndConsole});
  ExpectQueue("KRSD_DIST_FDBK_QUEUE", {0x31, sys, sys, sys});
  // The name is the server's network number as eight hexadecimal digits and a suffix, so 0x1234
  // gives 00001234. The feedback queue below differs from it in security and in having the group
  // as its only user.
  ExpectQueue("00001234_SMQ", {0x31, sys, sys, sys});
  ExpectQueue("00001234_SFQ", {0x00, sys, sys, {"group KELVAN"}});
}

TEST_F(QueuesTest, InstallingOverAnEarlierInstallMakesTheQueuesAnewWithoutTheirJobs) {
  MakeSystemAccounts();
  CreateDistributionQueues("OPERATOR", nullptr);
  CreateStagingQueues(nullptr, SERVER);
  const std::uint32_t firstId = IdOf("KRSD_DIST_JOB_QUEUE", OT_JOB_QUEUE);
  DistQueueJobRecord job{};
  std::uint32_t handle = 0;
  // A real job is created and started so that the later count of 0 means something; the count of 1
  // is checked first.
  ASSERT_EQ(KrCreateQueueJob(firstId, job, handle), 0);
  ASSERT_EQ(KrStartQueueJob(firstId, job.jobNumber, handle), 0);
  ASSERT_EQ(JobsIn("KRSD_DIST_JOB_QUEUE"), 1);

  CreateDistributionQueues("OPERATOR", nullptr);
  CreateStagingQueues(nullptr, SERVER);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  // A new ID shows that the queue was destroyed and made again, not just emptied.
  EXPECT_NE(IdOf("KRSD_DIST_JOB_QUEUE", OT_JOB_QUEUE), firstId);
  EXPECT_EQ(JobsIn("KRSD_DIST_JOB_QUEUE"), 0);
  ExpectQueue("00001234_SFQ", {0x00, {SYSTEM_USER}, {SYSTEM_USER}, {"group KELVAN"}});

  EXPECT_EQ(DestroyJobQueue("00001234_SMQ", nullptr), 0);
  EXPECT_FALSE(Exists("00001234_SMQ", OT_JOB_QUEUE));
  // Destroying a queue that is already gone reports that there is no such object, so callers can
  // tell this from success.
  EXPECT_EQ(DestroyJobQueue("00001234_SMQ", nullptr), KR_NO_SUCH_OBJECT);
}

TEST_F(QueuesTest, QueueFailuresAreShownLoggedAndSetTheErrorFlag) {
  // Neither KRSDSYS, the console user nor group KELVAN exist yet.
  CreateDistributionQueues("OPERATOR", nullptr);
  // Each queue gives four boxes: server, operator, user and then a summary. A failed step
  // therefore does not stop the later ones, and the second queue is tried after the first has
  // failed.
  const std::vector<std::string> expected = {
      "Error: Could not add job server to Queue KRSD_DIST_JOB_QUEUE! rc=252",
      "Error: Could not add operator KRSDSYS to Queue! rc=252",
      "Error: Could not add user KRSDSYS to Queue! rc=252",
      "Error: Failed to define DS Xmit Queue",
      "Error: Could not add job server to Queue KRSD_DIST_FDBK_QUEUE! rc=252",
      "Error: Could not add operator KRSDSYS to Queue! rc=252",
      "Error: Could not add user KRSDSYS to Queue! rc=252",
      "Error: Failed to define DS Feedback Queue.",
  };
  EXPECT_EQ(NewBoxes(), expected);
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(InstallLog().find("Failed to define DS Xmit Queue"), std::string::npos);

  // A feedback queue whose group is missing: logged only, but the run still counts it.
  g_install.errorFlag = 0;
  // With KRSDSYS present and the group still missing, adding the group to the feedback queue is
  // the one failure left. It goes to the log without a box.
  ASSERT_EQ(CreateObjectDbUser(SYSTEM_USER, "PASS0", SERVER, false), 0);
  const std::size_t before = NewBoxes().size();
  CreateStagingQueues(nullptr, SERVER);
  EXPECT_EQ(NewBoxes().size(), before);
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(InstallLog().find("Could not add KELVAN group to Q_USERS property of feedback queue! rc=252"),
            std::string::npos);

  // Without a network number no per-server queue is made.
  g_install.errorFlag = 0;
  // The network number is found through the server's own object, so removing that object takes
  // away the queue names.
  ASSERT_EQ(AtServer()->RemoveObject(SERVER, netos::OT_FILE_SERVER), KR_SUCCESS);
  // The queue from the previous step is removed first; otherwise the check that none was made
  // would find the old one.
  ASSERT_EQ(DestroyJobQueue("00001234_SMQ", nullptr), 0);
  CreateStagingQueues(nullptr, SERVER);
  EXPECT_EQ(NewBoxes().back(), "Error: Failed to get Staging Mgr Queue Name");
  EXPECT_FALSE(Exists("00001234_SMQ", OT_JOB_QUEUE));
  EXPECT_EQ(g_install.errorFlag, 1);
}

TEST_F(QueuesTest, TheInstallVolumeComesFromTheServerConfigurationFile) {
  EXPECT_EQ(GenerateServerConfig("VOL1", SERVER, 'F'), 0);
  // The name is overwritten so that VOL1 can only come from reading the file back.
  std::snprintf(g_install.dist.volumeName, sizeof g_install.dist.volumeName, "OLD");
  // The last argument chooses whose name is filled: 0 for the distribution server, 1 for the
  // staging server.
  EXPECT_EQ(LoadInstallVolume(nullptr, 'F', 0), 0);
  EXPECT_STREQ(g_install.dist.volumeName, "VOL1");
  EXPECT_STREQ(g_install.staging.volumeName, "SYS") << "the other server's name is untouched";

  // A short file: the box, an empty name and the read's failure.
  fs::resize_file(Sys() / "SYSTEM" / "KVSRVCFG.NET", 1000);
  // The failed read clears the name, so the SYS it held before is not mistaken for a value from
  // the file.
  EXPECT_NE(LoadInstallVolume(nullptr, 'F', 1), 0);
  EXPECT_STREQ(g_install.staging.volumeName, "");
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Kvinst Status Message: Error reading server configuration file!"});

  // No file: the tree is on SYS.
  fs::remove(Sys() / "SYSTEM" / "KVSRVCFG.NET");
  // No file at all is not an error, unlike a short one: the call succeeds and SYS replaces the
  // empty name left by the step before.
  EXPECT_EQ(LoadInstallVolume(nullptr, 'F', 1), 0);
  EXPECT_STREQ(g_install.staging.volumeName, "SYS");
}

TEST_F(QueuesTest, ServerFileFailuresAreLoggedAndSetTheErrorFlag) {
  fs::remove_all(Sys() / "SYSTEM");
  // Without its directory the file cannot be created. The failure is only logged, which the single
  // box expected further down confirms.
  EXPECT_EQ(GenerateServerConfig("VOL1", SERVER, 'F'), SERVER_CONFIG_NOT_OPENED);
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(InstallLog().find("Write of server configuration file F:\\SYSTEM\\KVSRVCFG.NET failed! rc=27"),
            std::string::npos);

  // The steps set the flag but do not clear it, so it is reset before each case to show that this
  // step raised it.
  g_install.errorFlag = 0;
  fs::remove_all(Vol1() / "KELVAN" / "CONTROL");
  // The job administration file belongs in the CONTROL directory on the install volume, which was
  // just removed. This failure is shown in a box.
  EXPECT_NE(WriteJobAdminFile(nullptr, 7, 7, 10), 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error: Open of Job Administration File failed!"});
  EXPECT_EQ(g_install.errorFlag, 1);

  g_install.errorFlag = 0;
  EXPECT_NE(SetClientConfigVolume("VOL1", 'G'), 0) << "a one-byte KVCOMCFG.KVC has no header";
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(InstallLog().find("Could not point G:\\KELVAN\\CODE\\KVCOMCFG.KVC at volume VOL1!"), std::string::npos);
}

}  // namespace
}  // namespace installer
