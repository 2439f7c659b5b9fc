// kvnet run as a real process: its commands, its refusals and exit codes, and a second process
// sharing this workstation's attachment and mappings.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

// Runs kvnet as a separate process with given arguments and input lines, and checks its exit code
// and what it prints. Exit code 0 means done, 1 a refusal by the network and 2 input that kvnet
// itself rejects. What a command changed is then checked from this process through the Kr client
// calls or a TServer opened directly. The workstation's login is shared between the processes:
// after a login here kvnet needs no password, while without one the first input line must be the
// password of the user it acts as. Tests that log in midway therefore change what later kvnet runs
// read.
class TKvnetTest : public TNetTest {
 protected:
  static void ExpectDone(const TProcessResult& result) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  static bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
  // What kvnet reads first when this workstation is not logged in: SUPERVISOR's password.
  static std::string AsSupervisor(const std::string& more = "") { return std::string(SUPERVISOR_PASSWORD) + "\n" + more; }
};

TEST_F(TKvnetTest, HelpNamesEveryCommand) {
  TProcessResult help = RunKvnet({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  // Looks for the command words anywhere in the help text, so its layout may change freely, but a
  // command dropped from the help fails the test.
  for (const char* command : {"server create", "server list", "volume add", "user add", "group add", "member add",
                              "login", "logout", "map", "unmap", "show objects", "show properties", "show trustees",
                              "show queues", "show jobs", "show connections", "queue create", "rights", "--as"})
    EXPECT_TRUE(Contains(help.out, command)) << command;
}

TEST_F(TKvnetTest, BadInputExitsTwoAndRefusalsExitOneNamingTheCode) {
  struct TCase {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
  };
  // Input holds one password per line in the order kvnet asks: first the login's, then the new
  // user's. With "WRONG\nX\n" the login fails and X is not used. The rows share one workstation,
  // so their order counts: the map and logout rows after the failed login expect "not attached",
  // which shows that a refused login leaves no attachment.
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
      {{"user", "add", "DIST", "SUPERVISOR"}, AsSupervisor("X\n"), 1, "already exists (238)"},
      {{"user", "add", "DIST", "A B"}, AsSupervisor("X\n"), 2, "user name"},
      {{"user", "add", "DIST", "CAF\xC9"}, AsSupervisor("X\n"), 2, "user name"},
      {{"user", "add", "DIST", "BOB"}, AsSupervisor("\n"), 2, "may not be empty"},
      {{"user", "add", "DIST", "BOB"}, "WRONG\nX\n", 1, "login SUPERVISOR: wrong password (255)"},
      {{"--as", "NOBODY", "user", "add", "DIST", "BOB"}, "X\nX\n", 1, "no such object (252)"},
      {{"member", "add", "DIST", "NOGROUP", "SUPERVISOR"}, AsSupervisor(), 1, "no such object (252)"},
      {{"queue", "create", "DIST", "Q1", "SYS:NOWHERE"}, AsSupervisor(), 1, "invalid path (156)"},
      {{"rights", "DIST", "SYS:", "SUPERVISOR", "RWQ"}, "", 2, "letters"},
      {{"login", "DIST", "SUPERVISOR"}, "WRONG\n", 1, "wrong password (255)"},
      {{"map", "G:", "DIST/SYS:"}, "", 1, "not attached"},
      {{"unmap", "G:"}, "", 1, "invalid drive (15)"},
      {{"logout", "DIST"}, "", 1, "not attached"},
      {{"show", "jobs", "DIST", "NOQUEUE"}, AsSupervisor(), 1, "no such object (252)"},
  };
  for (const auto& c : cases) {
    TProcessResult result = RunKvnet(c.args, c.input);
    // Joins the arguments into one line so that a failing row can be told from the others.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(result.exitCode, c.exitCode) << shown << result.err;
    EXPECT_TRUE(Contains(result.err, c.message)) << shown << ": " << result.err;
  }
  // The rows that tried to create NEW were refused before anything was written to disk.
  EXPECT_FALSE(fs::exists(ServerDirectory("NEW")));
  std::unique_ptr<TServer> dist;
  // Opened directly rather than attached, so that this check adds no connection of its own to the
  // table it reads.
  ASSERT_EQ(TServer::Open("DIST", dist), KR_SUCCESS);
  EXPECT_TRUE(dist->ListConnections().empty()) << "kvnet detaches the connections it made";
}

// An argument in the wrong place may be a password: no message repeats it.
TEST_F(TKvnetTest, StrayArgumentsAreNeverEchoed) {
  // The marker word stands in different positions: as a command, a surplus argument, a drive, a
  // path, a server name and a user name.
  const std::vector<std::vector<std::string>> calls = {
      {"Secret123"}, {"server", "create", "NEW", "Secret123", "x"}, {"map", "Secret123", "DIST/SYS:"},
      {"map", "G:", "Secret123"}, {"server", "create", "Secret/123"}, {"user", "add", "DIST", "Secret 123"}};
  for (const auto& args : calls) {
    TProcessResult result = RunKvnet(args, "X\n");
    EXPECT_EQ(result.exitCode, 2) << args[0];
    // Both streams are searched, and for "Secret" alone, so that a message repeating just part of
    // the argument is caught too.
    EXPECT_FALSE(Contains(result.err + result.out, "Secret")) << result.err;
  }
}

TEST_F(TKvnetTest, AUserWhoIsNoSupervisorIsRefusedLikeAnyClient) {
  MakeUser("DIST", "ALICE", "ALICEPW");
  // With --as ALICE the first password read is hers. The user add row appends BOBPW as a second
  // line for the new user.
  const std::string alice = "ALICEPW\n";
  struct TCase {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
  };
  // The refusals come from the server's checks for the logged-in user, and the codes differ with
  // the operation: creating, writing a set and granting or listing trustees each have their own.
  const TCase cases[] = {
      {{"--as", "ALICE", "user", "add", "DIST", "BOB"}, alice + "BOBPW\n", 1, "no create privilege (245)"},
      {{"--as", "ALICE", "group", "add", "DIST", "STAFF"}, alice, 1, "no create privilege (245)"},
      {{"--as", "ALICE", "queue", "create", "DIST", "Q1"}, alice, 1, "no create privilege (245)"},
      {{"--as", "ALICE", "member", "add", "DIST", "EVERYONE", "ALICE"}, alice, 1, "no property write privilege (248)"},
      {{"--as", "ALICE", "rights", "DIST", "SYS:PUBLIC", "ALICE", "ALL"}, alice, 1, "no access control rights (140)"},
      {{"--as", "ALICE", "volume", "add", "DIST", "VOL9"}, alice, 1, "no create privilege (245)"},
      {{"--as", "ALICE", "show", "trustees", "DIST"}, alice, 1, "no access control rights (140)"},
  };
  for (const auto& c : cases) {
    TProcessResult result = RunKvnet(c.args, c.input);
    // The first two arguments are the same in each row, so the third, the command word, names the
    // case.
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[2] << result.err;
    EXPECT_TRUE(Contains(result.err, c.message)) << c.args[2] << ": " << result.err;
  }

  // The supervisor grants; ALICE then sees her rights but not the trustees (no access control).
  ExpectDone(RunKvnet({"queue", "create", "DIST", "Q1"}, AsSupervisor()));
  // Name and letters are given in lower case and shown in upper case. The rights print in the
  // fixed columns SRWCEMFA with a blank for a missing one, so R, W and F give " RW   F ".
  TProcessResult granted = RunKvnet({"rights", "DIST", "SYS:PUBLIC", "alice", "rwf"}, AsSupervisor());
  ExpectDone(granted);
  EXPECT_TRUE(Contains(granted.out, "ALICE has [ RW   F ] in SYS:PUBLIC.")) << granted.out;
  TProcessResult shown = RunKvnet({"--as", "ALICE", "rights", "DIST", "SYS:PUBLIC\\X"}, alice);
  EXPECT_EQ(shown.exitCode, 1) << "a path that is not there";
  shown = RunKvnet({"--as", "ALICE", "rights", "DIST", "SYS:PUBLIC"}, alice);
  ExpectDone(shown);
  // Compared as a whole, because the point is also what is absent: no trustee lines follow for a
  // caller without access control rights.
  EXPECT_EQ(shown.out, "SYS:PUBLIC\nEffective rights [ RW   F ]\n");
  TProcessResult trustees = RunKvnet({"rights", "DIST", "SYS:PUBLIC"}, AsSupervisor());
  // The same path asked by SUPERVISOR shows his full rights and then the assignment made above for
  // ALICE.
  EXPECT_TRUE(Contains(trustees.out, "Effective rights [SRWCEMFA]\nTrustee [ RW   F ] ALICE\n")) << trustees.out;
  TProcessResult security = RunKvnet({"show", "properties", "DIST", "ALICE", "user"}, AsSupervisor());
  EXPECT_TRUE(Contains(security.out, "ALICE (user, ID ")) << security.out;
  EXPECT_TRUE(Contains(security.out, ", security 31)\n  SECURITY_EQUALS (set, security 32): EVERYONE")) << security.out;
}

TEST_F(TKvnetTest, ServerCreateSetsAddressRevisionAndVolumes) {
  // STAGEPW becomes the password of the new server's SUPERVISOR, as the login below proves. The
  // address is 24 hexadecimal digits for 12 bytes.
  ExpectDone(RunKvnet({"server", "create", "stage1", "--address", "0000beef0000000000010451", "--revision", "4.0",
                       "--volume", "DATA", "--volume", "vol2"},
                      "STAGEPW\n"));
  TProcessResult list = RunKvnet({"server", "list"});
  // Listing servers reads no password, and the lower case stage1 was stored as STAGE1.
  EXPECT_EQ(list.out, "DIST\nSTAGE1\n");

  // The calls below name no connection and go to the current server, so this login has to come
  // first.
  LoginAs("STAGE1", "SUPERVISOR", "STAGEPW");
  char company[82], revision[82], date[26], copyright[82];
  ASSERT_EQ(KrQueryServerDescription(company, revision, date, copyright), KR_SUCCESS);
  EXPECT_STREQ(revision, "4.0");
  char volume[17];
  // SYS is volume 0, then the options count on in their order: DATA is 1 and vol2 is 2, stored in
  // upper case.
  ASSERT_EQ(KrQueryVolumeName(2, volume), KR_SUCCESS);
  EXPECT_STREQ(volume, "VOL2");
  std::uint8_t value[128], more, flags;
  ASSERT_EQ(KrReadPropertySegment("STAGE1", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_SUCCESS);
  // Two digits make a byte: the address ends in 0451, which becomes 4 and 0x51.
  const std::uint8_t address[12] = {0, 0, 0xBE, 0xEF, 0, 0, 0, 0, 0, 1, 4, 0x51};
  EXPECT_TRUE(std::equal(address, address + 12, value));

  // Asked of DIST, not STAGE1: the older server also holds an object for the new one with its
  // address.
  TProcessResult shown = RunKvnet({"show", "properties", "DIST", "STAGE1", "server"}, AsSupervisor());
  ExpectDone(shown);
  EXPECT_TRUE(Contains(shown.out, "NET_ADDRESS (item, security 40): 0000BEEF0000000000010451")) << shown.out;
}

TEST_F(TKvnetTest, UsersAndGroupsAreMadeWithBothSidesOfTheirMemberships) {
  // The password is lower case on purpose; the logins near the end of the test show in which form
  // it was stored.
  ExpectDone(RunKvnet({"user", "add", "DIST", "alice"}, AsSupervisor("lower case\n")));
  ExpectDone(RunKvnet({"group", "add", "DIST", "kelvan"}, AsSupervisor()));
  ExpectDone(RunKvnet({"member", "add", "DIST", "KELVAN", "ALICE"}, AsSupervisor()));
  // Adding the same member again is an error with its own code, not a silent success.
  TProcessResult again = RunKvnet({"member", "add", "DIST", "KELVAN", "ALICE"}, AsSupervisor());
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
  // One membership needs three entries: GROUP_MEMBERS on the group, and GROUPS_I'M_IN and
  // SECURITY_EQUALS on the user. The EVERYONE rows come from user add alone, the KELVAN rows from
  // member add.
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
  // The client library passes the password on as typed, so the lower case form fails here although
  // it is what kvnet was given.
  EXPECT_EQ(KrLoginServer("ALICE", OT_USER, "lower case"), KR_WRONG_PASSWORD);
  EXPECT_EQ(KrLoginServer("ALICE", OT_USER, "LOWER CASE"), KR_SUCCESS) << "kvnet sends passwords upper-cased";

  // kvnet acts as the workstation's login, ALICE now, who may not read SUPERVISOR (security 33).
  TProcessResult objects = RunKvnet({"show", "objects", "DIST", "user"});
  ExpectDone(objects);
  EXPECT_TRUE(Contains(objects.out, "ALICE")) << objects.out;
  // The two names are missing for different reasons: SUPERVISOR may not be read by ALICE, and
  // EVERYONE is a group while the list asks for users.
  EXPECT_FALSE(Contains(objects.out, "SUPERVISOR") || Contains(objects.out, "EVERYONE")) << objects.out;
}

TEST_F(TKvnetTest, AnotherProcessFindsTheAttachmentAndTheMappingsOfKvnet) {
  fs::create_directories(VolumeFolder("DIST", "VOL1") / "KELVAN");
  // Unlike the other commands, login leaves its attachment in place when the process ends, and the
  // map command after it relies on that.
  ExpectDone(RunKvnet({"login", "DIST", "SUPERVISOR"}, std::string(SUPERVISOR_PASSWORD) + "\n"));
  ExpectDone(RunKvnet({"map", "G:", "DIST/VOL1:KELVAN"}));

  // This process, like the console started after the login program.
  std::uint16_t connection = 0;
  // The refusal still fills in the number of the existing connection, which the following calls
  // use.
  ASSERT_EQ(KrAttachServer("DIST", connection), KR_ALREADY_ATTACHED);
  ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
  char name[48];
  std::uint16_t type = 0;
  std::uint32_t id = 0;
  std::uint8_t time[8];
  ASSERT_EQ(KrGetConnectionUser(KrOwnConnectionNumber(), name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "SUPERVISOR");
  dos::ResolvedPath resolved;
  // The mapping was made by the other process, yet this one resolves G: without any call to map
  // it.
  ASSERT_EQ(dos::ResolvePath("G:\\", resolved), dos::DOS_OK);
  EXPECT_EQ(resolved.hostPath, VolumeFolder("DIST", "VOL1") / "KELVAN");
  std::uint16_t owner = 0;
  std::uint8_t handle = 0;
  ASSERT_EQ(KrQueryDrive('G' - 'A', owner, handle), KR_SUCCESS);
  // The drive belongs to the same connection number this process was given, so the two share one
  // attachment.
  EXPECT_EQ(owner, connection);

  // And the other way round: kvnet sees what this process mapped.
  char letter = 0;
  ASSERT_EQ(KrMapDrive(connection, 255, "SYS:SYSTEM", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  TProcessResult shown = RunKvnet({"show", "connections"});
  ExpectDone(shown);
  // Shows the letter chosen here by the library together with the path it was mapped to.
  EXPECT_TRUE(Contains(shown.out, std::string(1, letter) + ":    1          SYS:SYSTEM")) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "SUPERVISOR current primary")) << shown.out;
  TProcessResult table = RunKvnet({"show", "connections", "DIST"});
  EXPECT_TRUE(Contains(table.out, "2026-12-21 10:00:00")) << table.out;

  // Without a server name, logout ends the attachment together with its drives, including the one
  // this process mapped itself.
  ExpectDone(RunKvnet({"logout"}));
  EXPECT_FALSE(dos::QueryDrive('G').has_value());
  EXPECT_FALSE(dos::QueryDrive(letter).has_value());
  // 0 means there is no current connection, so the lookup below is refused before it reaches a
  // server.
  EXPECT_EQ(KrCurrentConnection(), 0);
  std::uint32_t supervisor = 0;
  EXPECT_EQ(KrLookupObjectId("SUPERVISOR", OT_USER, supervisor), KR_INVALID_CONNECTION);
}

TEST_F(TKvnetTest, SeveralProcessesWriteOneServerAtOnce) {
  std::vector<std::unique_ptr<TKvnetProcess>> running;
  // Six processes are started before the first is waited for, so that their writes can overlap.
  for (int i = 0; i < 6; ++i)
    running.push_back(std::make_unique<TKvnetProcess>(
        std::vector<std::string>{"user", "add", "DIST", "USER" + std::to_string(i)}, AsSupervisor("PW\n")));
  for (auto& process : running) ExpectDone(process->Wait());
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  // Each user add also extends the same set, EVERYONE's GROUP_MEMBERS. If one process overwrote
  // another's change, a user would be missing here although its process had reported success.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(KrIsMemberOfSet("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "USER" + std::to_string(i), OT_USER), KR_SUCCESS)
        << i;
}

TEST_F(TKvnetTest, QueuesAndJobsAreShown) {
  // With this login in place the kvnet runs below need no password line.
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  std::uint32_t queue = 0;
  ASSERT_EQ(KrCreateJobQueue("KRSD_DIST_JOB_QUEUE", OT_JOB_QUEUE, 0, "SYS:SYSTEM", queue), KR_SUCCESS);
  DistQueueJobRecord entry;
  std::memset(entry.targetTime, 0xFF, 6);
  codec::CopyText(entry.clientRecordArea, "\\KELVAN\\JOBS\\SD0001\\SD0001.JCF");
  std::uint32_t handle = 0;
  // The job is created but not started, and the job list below shows it as held.
  ASSERT_EQ(KrCreateQueueJob(queue, entry, handle), KR_SUCCESS);
  // The value set here appears in the queue list as eight digits, 00000004.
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
