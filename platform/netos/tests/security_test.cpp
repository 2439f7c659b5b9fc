// What the server refuses: object and property security against callers of each level,
// supervisor equivalence that only a supervisor gives, and trustee rights deciding the DOS
// layer's operations on a mapped drive, inherited from the nearest directory that has them.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

// The values index CALLER_NAMES and the passwords in Become, so the three must keep the same
// order.
enum class TCaller { ANONYMOUS, OTHER, OWNER, EQUIVALENT, SUPERVISOR };

// From OTHER on, these are also the login names Become uses. The first one serves only in failure
// messages.
constexpr const char* CALLER_NAMES[] = {"not logged in", "OTHER", "OWNER", "EQUIVALENT", "SUPERVISOR"};

// Tests prepare objects, properties and grants through server_, which checks no caller, then take
// on a role with Become and make the same kind of request through the client calls, where the
// checks apply. SetUp makes three users: OWNER, whose object most checks aim at, OTHER, an
// ordinary user, and EQUIVALENT, who has SUPERVISOR in SECURITY_EQUALS.
class TSecurityTest : public TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    ASSERT_EQ(TServer::Open("DIST", server_), KR_SUCCESS);
    MakeUser("DIST", "OWNER", "OWNERPW");
    MakeUser("DIST", "OTHER", "OTHERPW");
    MakeUser("DIST", "EQUIVALENT", "EQUALPW");
    ASSERT_EQ(server_->AddObjectToSet("EQUIVALENT", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
    // OWNER itself is readable by anyone, so its properties' own levels decide.
    ASSERT_EQ(server_->SetObjectSecurity("OWNER", OT_USER, 0x30), KR_SUCCESS);
  }

  // This workstation's one connection to DIST, logged in as the caller (or only attached).
  void Become(TCaller caller) {
    // Any existing connection is dropped first, so no login carries over from the previous caller.
    // Attaching gives a connection without a login, which is all ANONYMOUS gets, and it must be
    // made the current one before the login and later calls use it.
    std::uint16_t connection = 0;
    if (KrFindServerConnection("DIST", connection) == KR_SUCCESS) {
      ASSERT_EQ(KrDetachServer(connection), KR_SUCCESS);
    }
    ASSERT_EQ(KrAttachServer("DIST", connection), KR_SUCCESS);
    ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
    // Must match the passwords given in SetUp, in the order of TCaller. The empty first entry is
    // never used.
    const char* passwords[] = {"", "OTHERPW", "OWNERPW", "EQUALPW", SUPERVISOR_PASSWORD};
    if (caller != TCaller::ANONYMOUS) {
      ASSERT_EQ(KrLoginServer(CALLER_NAMES[static_cast<int>(caller)], OT_USER, passwords[static_cast<int>(caller)]),
                KR_SUCCESS);
    }
  }

  std::unique_ptr<TServer> server_;  // the server's own view, unchecked, as its console
};

// The low hex digit is the level needed to read, the high one the level to write. Both are equal
// here, so one index serves the read and the write column of each row. As the tables show, 0
// admits anyone, 1 a logged-in caller, 2 the object itself, 3 a supervisor, and 4 none of these
// callers.
constexpr std::uint8_t SECURITIES[] = {0x00, 0x11, 0x22, 0x33, 0x44};

TEST_F(TSecurityTest, PropertiesAreReadAndWrittenOnlyFromTheirLevelUp) {
  for (std::uint8_t security : SECURITIES) {
    char name[8];
    // Names follow the security byte, so 0x22 becomes P22. The loop over callers builds the same
    // names again.
    std::snprintf(name, sizeof name, "P%02X", security);
    ASSERT_EQ(server_->DefineProperty("OWNER", OT_USER, name, 0, security), KR_SUCCESS);
    SegmentValue value{};
    ASSERT_EQ(server_->WritePropertySegment("OWNER", OT_USER, name, 1, value, false), KR_SUCCESS);
  }
  constexpr KrResult OK = KR_SUCCESS, NR = KR_NO_PROPERTY_READ_PRIVILEGE, NW = KR_NO_PROPERTY_WRITE_PRIVILEGE;
  struct TRow {
    TCaller caller;
    KrResult read[5];   // for securities 00, 11, 22, 33, 44
    KrResult write[5];
  };
  // Each step up the levels opens one more column: OWNER passes on P00, P11 and P22 and is refused
  // on P33 and P44. EQUIVALENT must match SUPERVISOR exactly, and even these two stop short of
  // level 4.
  const TRow rows[] = {
      {TCaller::ANONYMOUS, {OK, NR, NR, NR, NR}, {OK, NW, NW, NW, NW}},
      {TCaller::OTHER, {OK, OK, NR, NR, NR}, {OK, OK, NW, NW, NW}},
      {TCaller::OWNER, {OK, OK, OK, NR, NR}, {OK, OK, OK, NW, NW}},
      {TCaller::EQUIVALENT, {OK, OK, OK, OK, NR}, {OK, OK, OK, OK, NW}},
      {TCaller::SUPERVISOR, {OK, OK, OK, OK, NR}, {OK, OK, OK, OK, NW}},
  };
  for (const auto& row : rows) {
    Become(row.caller);
    for (int i = 0; i < 5; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "P%02X", SECURITIES[i]);
      // Whatever the read puts into value is what the write sends back, so callers do not disturb
      // the segment for those after them.
      std::uint8_t value[128] = {}, more = 0, flags = 0;
      EXPECT_EQ(KrReadPropertySegment("OWNER", OT_USER, name, 1, value, more, flags), row.read[i])
          << CALLER_NAMES[static_cast<int>(row.caller)] << " reads " << name;
      EXPECT_EQ(KrWritePropertySegment("OWNER", OT_USER, name, 1, value, 0), row.write[i])
          << CALLER_NAMES[static_cast<int>(row.caller)] << " writes " << name;
    }
    // A scan lists exactly the properties the caller may read.
    int listed = 0;
    // This value starts a scan, and the call moves it on for the next round. The pattern takes in
    // every property of OWNER starting with P, so another readable one with that letter would
    // upset the count.
    std::uint32_t sequence = 0xFFFFFFFF;
    char name[16];
    std::uint8_t flags = 0, security = 0, hasValue = 0, more = 0;
    while (KrScanProperties("OWNER", OT_USER, "P*", sequence, name, flags, security, hasValue, more) == KR_SUCCESS) {
      ++listed;
      // The flag may promise only properties this caller can read. For OWNER, with three readable,
      // it is set after the first and second and clear after the third, although P33 and P44
      // exist.
      EXPECT_EQ(more != 0, listed < std::count(std::begin(row.read), std::end(row.read), OK)) << name;
    }
    EXPECT_EQ(listed, std::count(std::begin(row.read), std::end(row.read), OK))
        << CALLER_NAMES[static_cast<int>(row.caller)];
  }
}

TEST_F(TSecurityTest, ObjectsAreSeenFromTheirReadLevelAndMadeOrRemovedBySupervisorsOnly) {
  // Names carry the security byte again. Apart from G00 and G44, the groups share write level 3
  // and differ in read level, so the lookups below test the low digit.
  for (std::uint8_t security : {0x00, 0x31, 0x32, 0x33, 0x44}) {
    char name[8];
    std::snprintf(name, sizeof name, "G%02X", security);
    ASSERT_EQ(server_->CreateObject(name, OT_GROUP, 0, security), KR_SUCCESS);
  }
  ASSERT_EQ(server_->SetObjectSecurity("OWNER", OT_USER, 0x32), KR_SUCCESS);  // read: the object itself
  constexpr KrResult OK = KR_SUCCESS, NO = KR_NO_SUCH_OBJECT;
  struct TRow {
    TCaller caller;
    KrResult lookup[5];  // G00, G31, G32, G33, G44
    KrResult owner;      // OWNER, security 32
    KrResult create, remove, security;  // of G31 (anyone may not even see it)
  };
  // A caller below the read level is told the object does not exist, not that it is forbidden.
  // Hence ANONYMOUS gets KR_NO_SUCH_OBJECT when changing G31, while OTHER, who can see it, gets
  // KR_INVALID_SECURITY. G44 stays hidden even from SUPERVISOR.
  const TRow rows[] = {
      {TCaller::ANONYMOUS, {OK, NO, NO, NO, NO}, NO, KR_NO_CREATE_PRIVILEGE, KR_NO_DELETE_PRIVILEGE, NO},
      {TCaller::OTHER, {OK, OK, NO, NO, NO}, NO, KR_NO_CREATE_PRIVILEGE, KR_NO_DELETE_PRIVILEGE, KR_INVALID_SECURITY},
      {TCaller::OWNER, {OK, OK, NO, NO, NO}, OK, KR_NO_CREATE_PRIVILEGE, KR_NO_DELETE_PRIVILEGE, KR_INVALID_SECURITY},
      {TCaller::EQUIVALENT, {OK, OK, OK, OK, NO}, OK, OK, OK, OK},
      {TCaller::SUPERVISOR, {OK, OK, OK, OK, NO}, OK, OK, OK, OK},
  };
  // Gives each caller a name of its own, NEW0 to NEW4, so that no create can meet an object an
  // earlier row made.
  int made = 0;
  for (const auto& row : rows) {
    Become(row.caller);
    const char* who = CALLER_NAMES[static_cast<int>(row.caller)];
    const char* groups[] = {"G00", "G31", "G32", "G33", "G44"};
    for (int i = 0; i < 5; ++i) {
      std::uint32_t id = 0;
      EXPECT_EQ(KrLookupObjectId(groups[i], OT_GROUP, id), row.lookup[i]) << who << " looks up " << groups[i];
    }
    std::uint32_t id = 0;
    EXPECT_EQ(KrLookupObjectId("OWNER", OT_USER, id), row.owner) << who;
    const std::string fresh = "NEW" + std::to_string(made++);
    EXPECT_EQ(KrCreateObject(fresh, OT_GROUP, 0, 0x31), row.create) << who;
    // Sets the value G31 already has, so a success leaves the object as the next rows expect it.
    EXPECT_EQ(KrSetObjectSecurity("G31", OT_GROUP, 0x31), row.security) << who;
    // Callers who could create remove their own new group. The others try G00, which everyone can
    // see, so their refusal is about the privilege and not about visibility, and G00 remains for
    // the later rows.
    EXPECT_EQ(KrRemoveObject(row.create == OK ? fresh : "G00", OT_GROUP), row.remove) << who;
  }
  Become(TCaller::SUPERVISOR);
  EXPECT_EQ(KrCreateObject("NETWORKONLY", OT_GROUP, 0, 0x44), KR_INVALID_SECURITY)
      << "level 4 is the server's own";
  // Read level 3 lets SUPERVISOR see this group, but its write level is 4. The refusal therefore
  // comes from the security it has now, since the requested 0x31 is one a supervisor may give.
  ASSERT_EQ(server_->CreateObject("G43", OT_GROUP, 0, 0x43), KR_SUCCESS);
  EXPECT_EQ(KrSetObjectSecurity("G43", OT_GROUP, 0x31), KR_INVALID_SECURITY) << "what the server wrote is the server's";
}

TEST_F(TSecurityTest, AUserCannotMakeHimselfSupervisorEquivalent) {
  ServerPath sys;
  ASSERT_EQ(server_->ResolvePath("SYS:", true, sys), KR_SUCCESS);
  Become(TCaller::OTHER);
  EXPECT_EQ(KrAddObjectToSet("OTHER", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER),
            KR_NO_PROPERTY_WRITE_PRIVILEGE);
  EXPECT_EQ(KrRemoveObjectFromSet("OTHER", OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP),
            KR_NO_PROPERTY_WRITE_PRIVILEGE);
  // Not even where a careless grant left the property writable by its object.
  ASSERT_EQ(server_->RemoveObject("OWNER", OT_USER), KR_SUCCESS);
  // With 0x22, LOOSE may both read and write its own object, the widest a user's own level goes.
  ASSERT_EQ(server_->CreateObject("LOOSE", OT_USER, 0, 0x22), KR_SUCCESS);
  ASSERT_EQ(server_->SetObjectPassword(SUPERVISOR_ID, "LOOSE", OT_USER, "", "LOOSEPW"), KR_SUCCESS);
  // Serves for comparison: it has the same flag and security as the SECURITY_EQUALS defined below,
  // so a different answer for the two can only come from the property's name.
  ASSERT_EQ(server_->DefineProperty("LOOSE", OT_USER, "OTHER_SET", PF_SET, 0x22), KR_SUCCESS);
  KrLoginServer("LOOSE", OT_USER, "LOOSEPW");
  // Refused although level 2 is LOOSE's own, whereas the next call fails for another reason: 0x33
  // lies above the caller's level.
  EXPECT_EQ(KrDefineProperty("LOOSE", OT_USER, "SECURITY_EQUALS", PF_SET, 0x22), KR_NO_PROPERTY_CREATE_PRIVILEGE);
  EXPECT_EQ(KrDefineProperty("LOOSE", OT_USER, "MINE", PF_SET, 0x33), KR_INVALID_SECURITY);
  // The server can define what the client call could not, which sets up the case of a writable
  // SECURITY_EQUALS.
  ASSERT_EQ(server_->DefineProperty("LOOSE", OT_USER, "SECURITY_EQUALS", PF_SET, 0x22), KR_SUCCESS);
  EXPECT_EQ(KrAddObjectToSet("LOOSE", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER),
            KR_NO_PROPERTY_WRITE_PRIVILEGE);
  EXPECT_EQ(KrAddObjectToSet("LOOSE", OT_USER, "OTHER_SET", "EVERYONE", OT_GROUP), KR_SUCCESS)
      << "his own set of his own level he may change";
  // The zero is the starting point for the change below. Asking now also means this connection has
  // already had an answer, so the later query must not repeat it.
  std::uint16_t rights = 0;
  ASSERT_EQ(KrQueryEffectiveRights(0, 0, "SYS:", rights), KR_SUCCESS);
  EXPECT_EQ(rights, 0);

  // What a supervisor grants takes effect at once, though another process made the change.
  ASSERT_EQ(server_->AddObjectToSet("LOOSE", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  // Same connection and no new login: the rights go from 0 to RIGHTS_ALL through the set
  // membership alone.
  ASSERT_EQ(KrQueryEffectiveRights(0, 0, "SYS:", rights), KR_SUCCESS);
  EXPECT_EQ(rights, RIGHTS_ALL);
  EXPECT_EQ(KrCreateObject("MADE", OT_GROUP, 0, 0x31), KR_SUCCESS);
}

TEST_F(TSecurityTest, TrusteesAreGrantedOnlyWithAccessControl) {
  // Resolved at the server, because the later grant through server_ takes a resolved path where
  // the client calls take text.
  ServerPath pub;
  ASSERT_EQ(server_->ResolvePath("SYS:PUBLIC", true, pub), KR_SUCCESS);
  std::uint32_t other = 0, owner = 0;
  // Looks up both IDs and makes the first grant as SUPERVISOR, before the change to OTHER.
  Become(TCaller::SUPERVISOR);
  ASSERT_EQ(KrLookupObjectId("OTHER", OT_USER, other), KR_SUCCESS);
  ASSERT_EQ(KrLookupObjectId("OWNER", OT_USER, owner), KR_SUCCESS);
  ASSERT_EQ(KrGrantTrustee(0, 0, "SYS:PUBLIC", other, RIGHT_READ | RIGHT_FILE_SCAN), KR_SUCCESS);
  Become(TCaller::OTHER);
  // Being a trustee is not enough: reading and scanning do not let OTHER widen his own grant.
  EXPECT_EQ(KrGrantTrustee(0, 0, "SYS:PUBLIC", other, RIGHTS_ALL), KR_NO_SET_PRIVILEGE);
  // Adds access control from the server's side, after which the same user on the same connection
  // may grant READ to someone else.
  ASSERT_EQ(server_->GrantTrustee(pub, other, RIGHT_READ | RIGHT_ACCESS_CONTROL), KR_SUCCESS);
  EXPECT_EQ(KrGrantTrustee(0, 0, "SYS:PUBLIC", owner, RIGHT_READ), KR_SUCCESS);
  EXPECT_EQ(KrGrantTrustee(0, 0, "SYS:PUBLIC", owner, RIGHT_SUPERVISOR), KR_NO_SET_PRIVILEGE)
      << "supervisory rights only from one who has them";
}

// ---- files through a mapped drive -------------------------------------------------------------

class TDriveRightsTest : public TSecurityTest {
 protected:
  // The tree is made straight on the host, so no right is needed for it. Group, membership and
  // users are set at the server, and only then does the test become OTHER and map F: to the root
  // of SYS:. OTHER starts without a grant here; each test gives what it needs.
  void SetUp() override {
    TSecurityTest::SetUp();
    sys_ = VolumeFolder("DIST", "SYS");
    fs::create_directories(sys_ / "DATA" / "SUB" / "OLD");
    fs::create_directories(sys_ / "SHARED");
    std::ofstream(sys_ / "DATA" / "SUB" / "FILE.TXT") << "text";
    std::ofstream(sys_ / "DATA" / "SUB" / "00000002") << "text";
    ASSERT_EQ(server_->CreateObject("STAFF", OT_GROUP, 0, 0x31), KR_SUCCESS);
    // The set has to be defined before STAFF can be added. Through it STAFF's trustee rights reach
    // OTHER.
    ASSERT_EQ(server_->DefineProperty("OTHER", OT_USER, "GROUPS_I'M_IN", PF_SET, 0x31), KR_SUCCESS);
    ASSERT_EQ(server_->AddObjectToSet("OTHER", OT_USER, "GROUPS_I'M_IN", "STAFF", OT_GROUP), KR_SUCCESS);
    Become(TCaller::OTHER);
    // The file operations below have F: written into their paths, so the letter must agree with
    // them.
    char letter = 'F';
    ASSERT_EQ(KrMapDrive(KrCurrentConnection(), 255, "SYS:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  }

  // Goes through server_, so it works whoever is logged in. A new grant for the same object and
  // path replaces the old one rather than adding to it, and the tests rely on this to take rights
  // away. It returns void because ASSERT_EQ can only be used in such functions.
  void Grant(std::string_view object, std::uint16_t type, std::string_view path, std::uint32_t rights) {
    ServerPath target;
    ObjectEntry entry;
    ASSERT_EQ(server_->ResolvePath(path, true, target), KR_SUCCESS);
    ASSERT_EQ(server_->LookupObject(object, type, entry), KR_SUCCESS);
    ASSERT_EQ(server_->GrantTrustee(target, entry.id, rights), KR_SUCCESS);
  }

  fs::path sys_;
};

// One row of the table below. run is a plain function pointer, so an operation takes no arguments
// and carries its path itself; needed is the single right that must be enough for it.
struct TFileOperation {
  const char* name;
  std::uint32_t needed;
  dos::DosResult (*run)();
};

dos::DosResult OpenForReading() {
  dos::TDosFile file;
  return dos::OpenFile("F:\\DATA\\SUB\\FILE.TXT", dos::OPEN_READ, file);
}
dos::DosResult OpenForWriting() {
  dos::TDosFile file;
  return dos::OpenFile("F:\\DATA\\SUB\\FILE.TXT", dos::OPEN_WRITE, file);
}
dos::DosResult CreateNew() {
  dos::TDosFile file;
  return dos::CreateFile("F:\\DATA\\SUB\\NEW.TXT", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file);
}
// Makes the same call as CreateNew, but on a name that exists. That alone changes the needed right
// from create to write.
dos::DosResult CreateOverExisting() {
  dos::TDosFile file;
  return dos::CreateFile("F:\\DATA\\SUB\\FILE.TXT", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file);
}
// Names of digits alone have one spelling: the layer makes them without looking first.
dos::DosResult CreateNewDigits() {
  dos::TDosFile file;
  return dos::CreateFile("F:\\DATA\\SUB\\00000001", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file);
}
// The file 00000002 comes from SetUp. As the layer doesn't look first, the existing file has to be
// noticed when it is made, so that write and not create is asked for.
dos::DosResult CreateOverDigits() {
  dos::TDosFile file;
  return dos::CreateFile("F:\\DATA\\SUB\\00000002", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file);
}
dos::DosResult Delete() { return dos::DeleteFile("F:\\DATA\\SUB\\FILE.TXT"); }
// Both names are in one directory, so this covers only renaming in place.
dos::DosResult Rename() { return dos::RenameFile("F:\\DATA\\SUB\\FILE.TXT", "F:\\DATA\\SUB\\MOVED.TXT"); }
dos::DosResult MakeDirectory() { return dos::MakeDirectory("F:\\DATA\\SUB\\NEWDIR"); }
dos::DosResult RemoveDirectory() { return dos::RemoveDirectory("F:\\DATA\\SUB\\OLD"); }
dos::DosResult Search() {
  dos::TFindData find;
  return dos::FindFirst("F:\\DATA\\SUB\\*.*", dos::ATTR_NORMAL, find);
}

// Each right must suffice alone, because the test grants nothing else. A new operation that
// changes the tree also needs its undoing added to the loop in the test.
constexpr TFileOperation FILE_OPERATIONS[] = {
    {"open for reading", RIGHT_READ, OpenForReading},
    {"open for writing", RIGHT_WRITE, OpenForWriting},
    {"create a new file", RIGHT_CREATE, CreateNew},
    {"create over a file", RIGHT_WRITE, CreateOverExisting},
    {"create a new file named in digits", RIGHT_CREATE, CreateNewDigits},
    {"create over a file named in digits", RIGHT_WRITE, CreateOverDigits},
    {"delete", RIGHT_ERASE, Delete},
    {"rename", RIGHT_MODIFY, Rename},
    {"make a directory", RIGHT_CREATE, MakeDirectory},
    {"remove a directory", RIGHT_ERASE, RemoveDirectory},
    {"search", RIGHT_FILE_SCAN, Search},
};

// Each operation in DATA\SUB, which has no trustee of its own: the rights on DATA decide.
TEST_F(TDriveRightsTest, EachOperationNeedsItsRightInheritedFromTheNearestAssignment) {
  for (const auto& op : FILE_OPERATIONS) {
    // Every right but the needed one, to show that no other right stands in for it.
    // RIGHT_SUPERVISOR is left out as well, since it would carry the needed right with it.
    Grant("OTHER", OT_USER, "SYS:DATA", RIGHTS_ALL & ~(op.needed | RIGHT_SUPERVISOR));
    // The refused run comes first, while the tree is still whole, so the run after it finds its
    // file or directory in place.
    EXPECT_EQ(op.run(), dos::DOSERR_ACCESS_DENIED) << op.name << " without the right";
    Grant("OTHER", OT_USER, "SYS:DATA", op.needed);
    EXPECT_EQ(op.run(), dos::DOS_OK) << op.name << " with only its right";
    // Put back what the operation changed, at the server.
    std::error_code ec;
    // Most passes have nothing to remove here. The error_code form keeps a missing file from
    // throwing, and the code itself is not looked at.
    fs::remove(sys_ / "DATA" / "SUB" / "NEW.TXT", ec);
    fs::remove(sys_ / "DATA" / "SUB" / "00000001", ec);
    std::ofstream(sys_ / "DATA" / "SUB" / "00000002") << "text";
    fs::remove(sys_ / "DATA" / "SUB" / "NEWDIR", ec);
    fs::create_directories(sys_ / "DATA" / "SUB" / "OLD");
    // Only the rename leaves MOVED.TXT behind. This form of fs::rename throws on a missing source,
    // hence the check.
    if (fs::exists(sys_ / "DATA" / "SUB" / "MOVED.TXT")) fs::rename(sys_ / "DATA" / "SUB" / "MOVED.TXT", sys_ / "DATA" / "SUB" / "FILE.TXT");
    // Makes the file again after the delete and refills it after the operations that create over
    // it.
    std::ofstream(sys_ / "DATA" / "SUB" / "FILE.TXT") << "text";
  }
}

TEST_F(TDriveRightsTest, TheNearestAssignmentWinsAndGroupsAndEquivalencesAddTheirs) {
  Grant("OTHER", OT_USER, "SYS:", RIGHTS_ALL & ~RIGHT_SUPERVISOR);
  // For one object the nearest assignment replaces those above it: OTHER's wide grant on SYS: no
  // longer counts in SUB, so reading fails while searching works.
  Grant("OTHER", OT_USER, "SYS:DATA\\SUB", RIGHT_FILE_SCAN);  // nearer: only searching below it
  EXPECT_EQ(OpenForReading(), dos::DOSERR_ACCESS_DENIED);
  EXPECT_EQ(Search(), dos::DOS_OK);
  // Nearness is judged for each object separately. STAFF has nothing on SUB, so its grant on DATA
  // reaches there and adds READ to OTHER's own FILE_SCAN. Writing stays refused, as neither of the
  // two gives it.
  Grant("STAFF", OT_GROUP, "SYS:DATA", RIGHT_READ);  // his group's, inherited by SUB
  EXPECT_EQ(OpenForReading(), dos::DOS_OK);
  EXPECT_EQ(OpenForWriting(), dos::DOSERR_ACCESS_DENIED);
  // Neither OTHER nor STAFF brings ERASE to OLD, so this grant decides. It lies on OLD itself,
  // which shows that removing a directory counts the directory's own assignments.
  Grant("EVERYONE", OT_GROUP, "SYS:DATA\\SUB\\OLD", RIGHT_ERASE);  // through SECURITY_EQUALS
  EXPECT_EQ(RemoveDirectory(), dos::DOS_OK);
  // Supervisor equivalence gives every right, whatever the assignments say.
  ASSERT_EQ(server_->AddObjectToSet("OTHER", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  // The same call was refused a few lines up, with the same trustee assignments in SUB.
  EXPECT_EQ(OpenForWriting(), dos::DOS_OK);
}

TEST_F(TDriveRightsTest, ADriveMappedByAnotherProcessIsCheckedAndLocalDrivesAreNot) {
  // No rights at all on SYS: for OTHER.
  EXPECT_EQ(CreateNew(), dos::DOSERR_ACCESS_DENIED);
  // Looks at the host's disk, since a refused create must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(sys_ / "DATA" / "SUB" / "NEW.TXT"));
  // Used for two creates, so it is closed in between.
  dos::TDosFile file;
  EXPECT_EQ(dos::CreateFile("C:\\LOCAL.TXT", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file), dos::DOS_OK);
  file.Close();
  EXPECT_EQ(dos::MakeDirectory("C:\\LOCALDIR"), dos::DOS_OK);

  // kvnet logs this workstation in again, as SUPERVISOR, and maps G: to SYS:DATA; this process
  // then writes on G: with SUPERVISOR's rights.
  for (const auto& [args, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"logout"}, ""},
           {{"login", "DIST", "SUPERVISOR"}, std::string(SUPERVISOR_PASSWORD) + "\n"},
           {{"map", "G:", "DIST/SYS:DATA"}, ""}})
    ASSERT_EQ(RunKvnet(args, input).exitCode, 0) << args[0];
  // The logout in another process ended the connection F: was mapped through, and this process
  // sees the drive gone.
  EXPECT_FALSE(dos::QueryDrive('F').has_value());
  // G: starts at SYS:DATA, so this is the same DATA\\SUB\\NEW.TXT that OTHER was refused above.
  EXPECT_EQ(dos::CreateFile("G:\\SUB\\NEW.TXT", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file), dos::DOS_OK);
}

// Another workstation's process grants and takes back OTHER's right on DATA; this process, which
// already asked its rights there, sees each change at its next open.
TEST_F(TDriveRightsTest, AGrantOrRevokeByAnotherProcessCountsAtTheNextOpen) {
  // Beyond checking the start, this makes the process ask for its rights once before anyone
  // changes them.
  EXPECT_EQ(OpenForReading(), dos::DOSERR_ACCESS_DENIED);
  // Copied into a string because the pointer from getenv may no longer be valid after setenv.
  const std::string own = std::getenv("KV_WORKSTATION");
  // A sibling of this workstation's directory. Processes started while KV_WORKSTATION names it log
  // in there, leaving OTHER's login on the first workstation in place.
  const fs::path other = fs::path(own).parent_path() / "second-workstation";
  ::setenv("KV_WORKSTATION", other.c_str(), 1);
  const auto kvnet = [](const std::vector<std::string>& args, const std::string& input = "") {
    return RunKvnet(args, input).exitCode;
  };
  ASSERT_EQ(kvnet({"login", "DIST", "SUPERVISOR"}, std::string(SUPERVISOR_PASSWORD) + "\n"), 0);
  // The results of both changes and of the open between them are kept, and are checked only once
  // KV_WORKSTATION is back to its own value.
  const int granted = kvnet({"rights", "DIST", "SYS:DATA", "OTHER", "R"});
  const bool readAfterGrant = OpenForReading() == dos::DOS_OK;
  // Takes reading back by granting F in its place: afterwards the open is refused, while the
  // search at the end succeeds.
  const int revoked = kvnet({"rights", "DIST", "SYS:DATA", "OTHER", "F"});
  ::setenv("KV_WORKSTATION", own.c_str(), 1);
  EXPECT_EQ(granted, 0);
  EXPECT_TRUE(readAfterGrant);
  EXPECT_EQ(revoked, 0);
  EXPECT_EQ(OpenForReading(), dos::DOSERR_ACCESS_DENIED);
  EXPECT_EQ(Search(), dos::DOS_OK);
}

// Another process removes the server and makes it anew: the rights this process's connection
// had on the old one count no more, though it asked them there a moment before.
TEST_F(TDriveRightsTest, AServerRemadeByAnotherProcessGrantsNothingThroughTheOldConnection) {
  Grant("OTHER", OT_USER, "SYS:DATA", RIGHT_READ);
  // Has to succeed, so that the process holds a good answer from the old server before that server
  // disappears.
  ASSERT_EQ(OpenForReading(), dos::DOS_OK);
  // The path is put in single quotes for the shell, so spaces in it do no harm.
  const std::string removal = "rm -rf '" + ServerDirectory("DIST").string() + "'";
  ASSERT_EQ(std::system(removal.c_str()), 0);
  ASSERT_EQ(RunKvnet({"server", "create", "DIST"}, std::string(SUPERVISOR_PASSWORD) + "\n").exitCode, 0);
  // The new server starts without these, so the file is put back on the host. The refusal below is
  // then about rights and not about a missing file.
  fs::create_directories(sys_ / "DATA" / "SUB");
  std::ofstream(sys_ / "DATA" / "SUB" / "FILE.TXT") << "text";
  EXPECT_EQ(OpenForReading(), dos::DOSERR_ACCESS_DENIED);
}

}  // namespace
}  // namespace netos::testing
