// kvnet run as a real process: its commands, its refusals and exit codes, and a second process
// sharing this workstation's attachment and mappings.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

class TKvnetTest : public TNetTest {
 protected:
  static void ExpectDone(const TProcessResult& result) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  static bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
};

TEST_F(TKvnetTest, HelpNamesEveryCommand) {
  TProcessResult help = RunKvnet({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  for (const char* command : {"server create", "server list", "volume add", "user add", "group add", "member add",
                              "login", "logout", "map", "unmap", "show objects", "show properties", "show trustees",
                              "show queues", "show jobs", "show connections"})
    EXPECT_TRUE(Contains(help.out, command)) << command;
}

TEST_F(TKvnetTest, BadInputExitsTwoAndRefusalsExitOneNamingTheCode) {
  struct TCase {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
  };
  const TCase cases[] = {
      {{}, "", 2, "usage"},
      {{"frobnicate"}, "", 2, "unknown command"},
      {{"server", "create"}, "", 2, "NAME"},
      {{"server", "create", "A/B"}, "X\n", 2, "server name"},
      {{"server", "create", "NEW", "--address", "12"}, "X\n", 2, "24 hexadecimal"},
      {{"server", "create", "NEW", "--colour", "red"}, "X\n", 2, "unknown option"},
      {{"server", "create", "NEW"}, "", 2, "no password"},
      {{"user", "add", "DIST", "BOB", "PASSWORD"}, "", 2, "user add SERVER NAME"},  // never on the command line
      {{"map", "Q", "DIST-SYS"}, "", 2, "SERVER/VOL:PATH"},
      {{"map", "12:", "DIST/SYS:"}, "", 2, "drive letter"},
      {{"show", "objects", "DIST", "planet"}, "", 2, "TYPE"},
      {{"server", "create", "DIST"}, "X\n", 1, "already exists (238)"},
      {{"user", "add", "NOWHERE", "BOB"}, "X\n", 1, "unknown server (34887)"},
      {{"user", "add", "DIST", "SUPERVISOR"}, "X\n", 1, "already exists (238)"},
      {{"member", "add", "DIST", "NOGROUP", "SUPERVISOR"}, "", 1, "no such object (252)"},
      {{"login", "DIST", "SUPERVISOR"}, "WRONG\n", 1, "wrong password (255)"},
      {{"map", "G:", "DIST/SYS:"}, "", 1, "not attached"},
      {{"unmap", "G:"}, "", 1, "invalid drive (15)"},
      {{"logout", "DIST"}, "", 1, "not attached"},
      {{"show", "jobs", "DIST", "NOQUEUE"}, "", 1, "no such object (252)"},
  };
  for (const auto& c : cases) {
    TProcessResult result = RunKvnet(c.args, c.input);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(result.exitCode, c.exitCode) << shown << result.err;
    EXPECT_TRUE(Contains(result.err, c.message)) << shown << ": " << result.err;
  }
  EXPECT_FALSE(fs::exists(ServerDirectory("NEW")));
}

TEST_F(TKvnetTest, ServerCreateSetsAddressRevisionAndVolumes) {
  ExpectDone(RunKvnet({"server", "create", "stage1", "--address", "0000beef0000000000010451", "--revision", "4.0",
                       "--volume", "DATA", "--volume", "vol2"},
                      "STAGEPW\n"));
  TProcessResult list = RunKvnet({"server", "list"});
  EXPECT_EQ(list.out, "DIST\nSTAGE1\n");

  LoginAs("STAGE1", "SUPERVISOR", "STAGEPW");
  char company[82], revision[82], date[26], copyright[82];
  ASSERT_EQ(KrQueryServerDescription(company, revision, date, copyright), KR_SUCCESS);
  EXPECT_STREQ(revision, "4.0");
  char volume[17];
  ASSERT_EQ(KrQueryVolumeName(2, volume), KR_SUCCESS);
  EXPECT_STREQ(volume, "VOL2");
  std::uint8_t value[128], more, flags;
  ASSERT_EQ(KrReadPropertySegment("STAGE1", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_SUCCESS);
  const std::uint8_t address[12] = {0, 0, 0xBE, 0xEF, 0, 0, 0, 0, 0, 1, 4, 0x51};
  EXPECT_TRUE(std::equal(address, address + 12, value));

  TProcessResult shown = RunKvnet({"show", "properties", "DIST", "STAGE1", "server"});
  ExpectDone(shown);
  EXPECT_TRUE(Contains(shown.out, "NET_ADDRESS (item, security 40): 0000BEEF0000000000010451")) << shown.out;
}

TEST_F(TKvnetTest, UsersAndGroupsAreMadeWithBothSidesOfTheirMemberships) {
  ExpectDone(RunKvnet({"user", "add", "DIST", "alice"}, "lower case\n"));
  ExpectDone(RunKvnet({"group", "add", "DIST", "kelvan"}));
  ExpectDone(RunKvnet({"member", "add", "DIST", "KELVAN", "ALICE"}));
  TProcessResult again = RunKvnet({"member", "add", "DIST", "KELVAN", "ALICE"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(Contains(again.err, "233")) << again.err;

  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  struct TCase {
    const char* object;
    std::uint16_t type;
    const char* property;
    const char* member;
    std::uint16_t memberType;
  };
  const TCase cases[] = {
      {"EVERYONE", OT_GROUP, "GROUP_MEMBERS", "ALICE", OT_USER},
      {"ALICE", OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP},
      {"ALICE", OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP},
      {"KELVAN", OT_GROUP, "GROUP_MEMBERS", "ALICE", OT_USER},
      {"ALICE", OT_USER, "GROUPS_I'M_IN", "KELVAN", OT_GROUP},
      {"ALICE", OT_USER, "SECURITY_EQUALS", "KELVAN", OT_GROUP},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KrIsMemberOfSet(c.object, c.type, c.property, c.member, c.memberType), KR_SUCCESS)
        << c.object << " " << c.property << " " << c.member;
  EXPECT_EQ(KrLoginServer("ALICE", OT_USER, "lower case"), KR_WRONG_PASSWORD);
  EXPECT_EQ(KrLoginServer("ALICE", OT_USER, "LOWER CASE"), KR_SUCCESS) << "kvnet sends passwords upper-cased";

  TProcessResult objects = RunKvnet({"show", "objects", "DIST", "user"});
  ExpectDone(objects);
  EXPECT_TRUE(Contains(objects.out, "SUPERVISOR") && Contains(objects.out, "ALICE")) << objects.out;
  EXPECT_FALSE(Contains(objects.out, "EVERYONE")) << objects.out;
}

TEST_F(TKvnetTest, AnotherProcessFindsTheAttachmentAndTheMappingsOfKvnet) {
  fs::create_directories(VolumeFolder("DIST", "VOL1") / "KELVAN");
  ExpectDone(RunKvnet({"login", "DIST", "SUPERVISOR"}, std::string(SUPERVISOR_PASSWORD) + "\n"));
  ExpectDone(RunKvnet({"map", "G:", "DIST/VOL1:KELVAN"}));

  // This process, like the console started after the login program.
  std::uint16_t connection = 0;
  ASSERT_EQ(KrAttachServer("DIST", connection), KR_ALREADY_ATTACHED);
  ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
  char name[48];
  std::uint16_t type = 0;
  std::uint32_t id = 0;
  std::uint8_t time[8];
  ASSERT_EQ(KrGetConnectionUser(KrOwnConnectionNumber(), name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "SUPERVISOR");
  dos::ResolvedPath resolved;
  ASSERT_EQ(dos::ResolvePath("G:\\", resolved), dos::DOS_OK);
  EXPECT_EQ(resolved.hostPath, VolumeFolder("DIST", "VOL1") / "KELVAN");
  std::uint16_t owner = 0;
  std::uint8_t handle = 0;
  ASSERT_EQ(KrQueryDrive('G' - 'A', owner, handle), KR_SUCCESS);
  EXPECT_EQ(owner, connection);

  // And the other way round: kvnet sees what this process mapped.
  char letter = 0;
  ASSERT_EQ(KrMapDrive(connection, 255, "SYS:SYSTEM", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  TProcessResult shown = RunKvnet({"show", "connections"});
  ExpectDone(shown);
  EXPECT_TRUE(Contains(shown.out, std::string(1, letter) + ":    1          SYS:SYSTEM")) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "SUPERVISOR current primary")) << shown.out;
  TProcessResult table = RunKvnet({"show", "connections", "DIST"});
  EXPECT_TRUE(Contains(table.out, "2026-12-21 10:00:00")) << table.out;

  ExpectDone(RunKvnet({"logout"}));
  EXPECT_FALSE(dos::QueryDrive('G').has_value());
  EXPECT_FALSE(dos::QueryDrive(letter).has_value());
  EXPECT_EQ(KrCurrentConnection(), 0);
  std::uint32_t supervisor = 0;
  EXPECT_EQ(KrLookupObjectId("SUPERVISOR", OT_USER, supervisor), KR_INVALID_CONNECTION);
}

TEST_F(TKvnetTest, SeveralProcessesWriteOneServerAtOnce) {
  std::vector<std::unique_ptr<TKvnetProcess>> running;
  for (int i = 0; i < 6; ++i)
    running.push_back(std::make_unique<TKvnetProcess>(
        std::vector<std::string>{"user", "add", "DIST", "USER" + std::to_string(i)}, "PW\n"));
  for (auto& process : running) ExpectDone(process->Wait());
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(KrIsMemberOfSet("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "USER" + std::to_string(i), OT_USER), KR_SUCCESS)
        << i;
}

TEST_F(TKvnetTest, QueuesAndJobsAreShown) {
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  std::uint32_t queue = 0;
  ASSERT_EQ(KrCreateJobQueue("KRSD_DIST_JOB_QUEUE", OT_JOB_QUEUE, 0, "SYS:SYSTEM", queue), KR_SUCCESS);
  DistQueueJobRecord entry;
  std::memset(entry.targetTime, 0xFF, 6);
  codec::CopyText(entry.clientRecordArea, "\\KELVAN\\JOBS\\SD0001\\SD0001.JCF");
  std::uint32_t handle = 0;
  ASSERT_EQ(KrCreateQueueJob(queue, entry, handle), KR_SUCCESS);
  ASSERT_EQ(KrSetQueueStatus(queue, 4), KR_SUCCESS);

  TProcessResult queues = RunKvnet({"show", "queues", "DIST"});
  ExpectDone(queues);
  EXPECT_TRUE(Contains(queues.out, "00000004  1     KRSD_DIST_JOB_QUEUE")) << queues.out;
  TProcessResult jobs = RunKvnet({"show", "jobs", "DIST", "KRSD_DIST_JOB_QUEUE"});
  ExpectDone(jobs);
  EXPECT_TRUE(Contains(jobs.out, "000001  held     -                    2026-12-21 10:00:00  \\KELVAN\\JOBS\\SD0001"))
      << jobs.out;
}

}  // namespace
}  // namespace netos::testing
