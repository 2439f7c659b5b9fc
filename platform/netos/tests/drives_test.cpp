// Drive mappings, volumes and rights through the Windows client library, and how a mapping
// becomes a platform/dos drive.
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

// Tests drive mappings from both ends: a mapping is made or removed with the Kr client calls, and
// the result is then read back through the dos drive functions or KrQueryDrive. SetUp logs in to
// DIST as SUPERVISOR, keeps the connection number for the tests and builds a small folder tree
// with one file directly on the host. Volume and rights tests use the same login, and some log in
// again as another user to see what that user gets. Since rights follow whoever is logged in at
// the moment of the call, the order of logins, grants and queries matters.
class TDriveTest : public TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    connection_ = LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
    // Made on the host because mappings and grants need existing folders; a missing one is refused
    // with KR_INVALID_PATH.
    fs::create_directories(VolumeFolder("DIST", "VOL1") / "KELVAN" / "SHARED" / "SUB");
    std::ofstream(VolumeFolder("DIST", "VOL1") / "KELVAN" / "SHARED" / "NOTE.TXT") << "hello\r\n";
  }

  std::uint16_t connection_ = 0;
};

TEST_F(TDriveTest, AMappedLetterIsADosDriveOnTheVolumeFolder) {
  // Letter 0 asks for a free drive, and the call writes its choice back into the variable.
  char letter = 0;
  ASSERT_EQ(KrMapDrive(connection_, 255, "VOL1:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  EXPECT_EQ(letter, 'F') << "the first free letter";

  dos::ResolvedPath resolved;
  // Lower case on purpose: the folders on the host are upper case, and the lookup must still find
  // them.
  ASSERT_EQ(dos::ResolvePath("F:\\kelvan\\shared\\note.txt", resolved), dos::DOS_OK);
  EXPECT_EQ(resolved.hostPath, VolumeFolder("DIST", "VOL1") / "KELVAN" / "SHARED" / "NOTE.TXT");

  // A given letter may be lower case and comes back as 'K'. The DIST/ prefix is accepted because
  // connection_ belongs to that server.
  char second = 'k';
  ASSERT_EQ(KrMapDrive(connection_, 255, "DIST/VOL1:KELVAN\\SHARED", KR_MAP_DRIVE, 0, second), KR_SUCCESS);
  EXPECT_EQ(second, 'K');
  ASSERT_EQ(dos::ResolvePath("K:\\NOTE.TXT", resolved), dos::DOS_OK) << "a path mapping is the drive's root";
  EXPECT_EQ(resolved.hostPath, VolumeFolder("DIST", "VOL1") / "KELVAN" / "SHARED" / "NOTE.TXT");
  // K: has KELVAN\SHARED as its root, so climbing above it must fail even though the parent
  // folders exist on the volume.
  EXPECT_NE(dos::ResolvePath("K:\\..\\..", resolved), dos::DOS_OK);

  std::uint16_t owner = 0;
  std::uint8_t handle = 0;
  // Drives are numbered from A as 0, so K is 10.
  ASSERT_EQ(KrQueryDrive('K' - 'A', owner, handle), KR_SUCCESS);
  EXPECT_EQ(owner, connection_);
  EXPECT_NE(handle, 0);
  // Two different refusals: G could be mapped but is not, while C is no network drive at all. The
  // handle still held K's nonzero value, so the 0 checked next proves the call resets it.
  EXPECT_EQ(KrQueryDrive('G' - 'A', owner, handle), KR_INVALID_DRIVE);
  EXPECT_EQ(handle, 0) << "handle 0 means unmapped";
  EXPECT_EQ(KrQueryDrive('C' - 'A', owner, handle), KR_NOT_NETWORK_DRIVE);

  char remove = 'K';
  ASSERT_EQ(KrMapDrive(KrPrimaryConnection(), 255, "", KR_REMOVE_DRIVE, 0, remove), KR_SUCCESS);
  EXPECT_FALSE(dos::QueryDrive('K').has_value());
  // Removing the same letter twice fails, because the first removal already dropped the mapping.
  EXPECT_EQ(KrMapDrive(connection_, 255, "", KR_REMOVE_DRIVE, 0, remove), KR_INVALID_DRIVE);
}

TEST_F(TDriveTest, MappingsThatCannotBeAreRefused) {
  struct TCase {
    const char* path;
    char letter;
    std::uint16_t mode;
    KrResult expected;
  };
  // The rows fail for different reasons: a bad volume or path, another server's name, a letter
  // that cannot be mapped, or an unknown mode.
  const TCase cases[] = {
      {"NOVOL:", 'G', KR_MAP_DRIVE, KR_NO_SUCH_VOLUME},
      {"VOL1:NOTHERE", 'G', KR_MAP_DRIVE, KR_INVALID_PATH},
      {"VOL1:KELVAN\\SHARED\\NOTE.TXT", 'G', KR_MAP_DRIVE, KR_INVALID_PATH},  // a file, not a folder
      {"VOL1:KELVAN\\..\\..", 'G', KR_MAP_DRIVE, KR_INVALID_PATH},
      {"OTHER/VOL1:", 'G', KR_MAP_DRIVE, KR_INVALID_PATH},                 // not this connection's server
      {"KELVAN", 'G', KR_MAP_DRIVE, KR_INVALID_PATH},                      // no volume
      {"VOL1:", 'C', KR_MAP_DRIVE, KR_NOT_NETWORK_DRIVE},
      {"VOL1:", '1', KR_MAP_DRIVE, KR_INVALID_DRIVE},
      {"VOL1:", 'G', 2, KR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // A copy, since the call takes the letter by reference and may write to it.
    char letter = c.letter;
    EXPECT_EQ(KrMapDrive(connection_, 255, c.path, c.mode, 0, letter), c.expected) << c.path << " on " << c.letter;
  }
  // A refused mapping must leave no half-made drive behind.
  EXPECT_FALSE(dos::QueryDrive('G').has_value());
  char letter = 0;
  EXPECT_EQ(KrMapDrive(77, 255, "VOL1:", KR_MAP_DRIVE, 0, letter), KR_INVALID_CONNECTION);
}

TEST_F(TDriveTest, DetachingTakesTheConnectionsMappingsAlong) {
  char f = 'F', g = 'G';
  ASSERT_EQ(KrMapDrive(connection_, 255, "SYS:", KR_MAP_DRIVE, 0, f), KR_SUCCESS);
  ASSERT_EQ(KrMapDrive(connection_, 255, "VOL1:KELVAN", KR_MAP_DRIVE, 0, g), KR_SUCCESS);
  // Checked before detaching, so that the missing drive afterwards is known to be the work of the
  // detach.
  ASSERT_TRUE(dos::QueryDrive('G').has_value());
  ASSERT_EQ(KrDetachServer(connection_), KR_SUCCESS);
  EXPECT_FALSE(dos::QueryDrive('F').has_value());
  EXPECT_FALSE(dos::QueryDrive('G').has_value());
  std::uint16_t owner = 0;
  std::uint8_t handle = 0;
  EXPECT_EQ(KrQueryDrive('F' - 'A', owner, handle), KR_INVALID_DRIVE);
}

TEST_F(TDriveTest, VolumePathsOfDosResolveOnTheCurrentServer) {
  MakeServer("STAGE1", "3.11", {"DATA"});
  dos::ResolvedPath resolved;
  ASSERT_EQ(dos::ResolvePath("SYS:SYSTEM", resolved), dos::DOS_OK);
  EXPECT_EQ(resolved.hostPath, VolumeFolder("DIST", "SYS") / "SYSTEM");

  std::uint16_t stage = 0;
  ASSERT_EQ(KrAttachServer("STAGE1", stage), KR_SUCCESS);
  // Paths without a server name follow the current connection, so the same SYS:SYSTEM now leads to
  // STAGE1's folder.
  ASSERT_EQ(KrUseConnection(stage), KR_SUCCESS);
  ASSERT_EQ(dos::ResolvePath("SYS:SYSTEM", resolved), dos::DOS_OK);
  EXPECT_EQ(resolved.hostPath, VolumeFolder("STAGE1", "SYS") / "SYSTEM");
  // DIST does have a VOL1, so this also shows that the search does not fall back to another
  // attached server.
  EXPECT_EQ(dos::ResolvePath("VOL1:", resolved), dos::DOSERR_INVALID_DRIVE) << "STAGE1 has no VOL1";
  ASSERT_EQ(dos::ResolvePath("DATA:", resolved), dos::DOS_OK);
}

TEST_F(TDriveTest, VolumeNamesByNumberWithGapsLeftEmpty) {
  std::unique_ptr<TServer> server;
  ASSERT_EQ(TServer::Open("DIST", server), KR_SUCCESS);
  ASSERT_EQ(server->AddVolume("VOL2"), KR_SUCCESS);
  struct TCase {
    std::uint16_t number;
    KrResult result;
    const char* name;
  };
  // VOL2 takes number 2 after SYS and VOL1. Numbers 3 to 31 are valid but unused and give success
  // with an empty name; 32 is the first one refused.
  const TCase cases[] = {{0, KR_SUCCESS, "SYS"},  {1, KR_SUCCESS, "VOL1"}, {2, KR_SUCCESS, "VOL2"},
                         {3, KR_SUCCESS, ""},     {31, KR_SUCCESS, ""},    {32, KR_NO_SUCH_VOLUME, ""}};
  for (const auto& c : cases) {
    // Filled beforehand so that an empty result proves the call cleared the buffer, also when it
    // refuses number 32.
    char name[17] = "junk";
    EXPECT_EQ(KrQueryVolumeName(c.number, name), c.result) << c.number;
    EXPECT_STREQ(name, c.name) << c.number;
  }
}

TEST_F(TDriveTest, SupervisorAndItsEquivalentsHoldSupervisorRightsEverywhere) {
  MakeUser("DIST", "KRSDSYS", "SYSPW");
  MakeUser("DIST", "KELVAN", "KVPW");
  // Done while SUPERVISOR is logged in, because SECURITY_EQUALS may be changed only by a
  // supervisor-equivalent caller.
  ASSERT_EQ(KrAddObjectToSet("KRSDSYS", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  struct TCase {
    const char* user;
    const char* password;
    std::uint16_t rights;
  };
  const TCase cases[] = {{"SUPERVISOR", SUPERVISOR_PASSWORD, 0x1FF}, {"KRSDSYS", "SYSPW", 0x1FF}, {"KELVAN", "KVPW", 0}};
  for (const auto& c : cases) {
    // Changes the user on the existing attachment, so connection_ stays usable for the query.
    ASSERT_EQ(KrLoginServer(c.user, OT_USER, c.password), KR_SUCCESS);
    std::uint16_t rights = 0xFFFF;
    ASSERT_EQ(KrQueryEffectiveRights(connection_, 0, "SYS:", rights), KR_SUCCESS) << c.user;
    EXPECT_EQ(rights, c.rights) << c.user;
  }
  std::uint16_t rights = 0;
  // KELVAN is logged in here and has no rights on SYS:, yet a missing path is still reported as
  // such, not as zero rights.
  EXPECT_EQ(KrQueryEffectiveRights(connection_, 0, "SYS:NOTHERE", rights), KR_INVALID_PATH);
  EXPECT_EQ(KrQueryEffectiveRights(connection_, 0, "NOVOL:", rights), KR_NO_SUCH_VOLUME);
}

TEST_F(TDriveTest, TrusteeRightsApplyBelowTheirPathAndAddUpOverEquivalences) {
  std::uint32_t kelvan = MakeUser("DIST", "KELVAN", "KVPW");
  ASSERT_EQ(KrCreateObject("KVGROUP", OT_GROUP, 0, 0x31), KR_SUCCESS);
  std::uint32_t group = 0;
  ASSERT_EQ(KrLookupObjectId("KVGROUP", OT_GROUP, group), KR_SUCCESS);
  // This equivalence is what lets rights granted to KVGROUP count for KELVAN.
  ASSERT_EQ(KrAddObjectToSet("KELVAN", OT_USER, "SECURITY_EQUALS", "KVGROUP", OT_GROUP), KR_SUCCESS);

  // As the installer grants them: through a drive's directory handle, with volume paths.
  char letter = 0;
  ASSERT_EQ(KrMapDrive(connection_, 255, "VOL1:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  std::uint16_t owner = 0;
  std::uint8_t handle = 0;
  ASSERT_EQ(KrQueryDrive(static_cast<std::uint16_t>(letter - 'A'), owner, handle), KR_SUCCESS);
  ASSERT_EQ(KrGrantTrustee(owner, handle, "VOL1:KELVAN", kelvan, 0x41), KR_SUCCESS);
  ASSERT_EQ(KrGrantTrustee(owner, handle, "VOL1:KELVAN\\SHARED", kelvan, 0xDB), KR_SUCCESS);
  ASSERT_EQ(KrGrantTrustee(owner, handle, "KELVAN\\SHARED\\SUB", group, 0x20), KR_SUCCESS) << "relative to the handle";
  EXPECT_EQ(KrGrantTrustee(owner, handle, "VOL1:KELVAN\\MISSING", kelvan, 0xDB), KR_INVALID_PATH);
  EXPECT_EQ(KrGrantTrustee(owner, handle, "VOL1:KELVAN", 0x7FFFFFFF, 0xDB), KR_NO_SUCH_OBJECT);

  ASSERT_EQ(KrLoginServer("KELVAN", OT_USER, "KVPW"), KR_SUCCESS);
  struct TCase {
    std::string path;
    std::uint16_t rights;
  };
  std::string drive(1, letter);
  // On SUB the user's nearest assignment is 0xDB from SHARED and the group's is 0x20 on SUB
  // itself. Each is found separately and then combined, 0xDB | 0x20 = 0xFB; taking just the
  // nearest of both would give 0x20.
  const TCase cases[] = {
      {"VOL1:", 0},
      {"VOL1:KELVAN", 0x41},
      {"VOL1:kelvan\\shared", 0xDB},               // the nearer assignment replaces the one above
      {"VOL1:KELVAN\\SHARED\\NOTE.TXT", 0xDB},      // files take their folder's
      {"VOL1:KELVAN\\SHARED\\SUB", 0xDB | 0x20},    // the user's and the group's add up
      {drive + ":\\KELVAN\\SHARED\\SUB", 0xDB | 0x20},
  };
  for (const auto& c : cases) {
    std::uint16_t rights = 0xFFFF;
    ASSERT_EQ(KrQueryEffectiveRights(connection_, 0, c.path, rights), KR_SUCCESS) << c.path;
    EXPECT_EQ(rights, c.rights) << c.path;
  }

  // A supervisor right granted on a folder gives all rights below it.
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  ASSERT_EQ(KrGrantTrustee(owner, handle, drive + ":\\KELVAN\\SHARED", kelvan, 0x100), KR_SUCCESS);
  ASSERT_EQ(KrLoginServer("KELVAN", OT_USER, "KVPW"), KR_SUCCESS);
  std::uint16_t rights = 0;
  ASSERT_EQ(KrQueryEffectiveRights(connection_, 0, "VOL1:KELVAN\\SHARED\\SUB", rights), KR_SUCCESS);
  // The 0x100 granted on SHARED is reported one folder below as 0x1FF, the same value SUPERVISOR
  // gets.
  EXPECT_EQ(rights, 0x1FF);
}

}  // namespace
}  // namespace netos::testing
