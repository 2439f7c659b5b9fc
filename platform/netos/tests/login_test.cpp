// Connections, login and passwords through the Windows client library.
#include <cstring>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

// Exercises the client calls for attaching, choosing a connection, logging in and changing
// passwords, against servers the fixture creates on disk. The usual path is KrAttachServer, which
// yields a connection ID, then KrUseConnection, which makes it current, then calls that act on the
// current connection without being passed it. Attachments and the logged-in user persist between
// calls, so the order of steps inside a test matters. Where login is not the subject, LoginAs runs
// the whole path.
class TLoginTest : public TNetTest {};

TEST_F(TLoginTest, AttachGivesOneConnectionPerServerAndAnswers248Afterwards) {
  std::uint16_t first = 0, again = 0;
  // A failed attach leaves no connection behind: both getters then give 0, which stands for none.
  EXPECT_EQ(KrAttachServer("NOWHERE", first), KR_UNKNOWN_SERVER);
  EXPECT_EQ(KrPrimaryConnection(), 0);
  EXPECT_EQ(KrCurrentConnection(), 0);

  ASSERT_EQ(KrAttachServer("dist", first), KR_SUCCESS);
  EXPECT_NE(first, 0);
  // The second attach is refused but still fills in the existing ID. LoginAs depends on this,
  // since it uses the ID after KR_ALREADY_ATTACHED too.
  EXPECT_EQ(KrAttachServer("DIST", again), KR_ALREADY_ATTACHED);
  EXPECT_EQ(again, first);
  std::uint16_t found = 0;
  EXPECT_EQ(KrFindServerConnection("Dist", found), KR_SUCCESS);
  EXPECT_EQ(found, first);
  EXPECT_EQ(KrPrimaryConnection(), first);
  EXPECT_EQ(KrCurrentConnection(), first) << "with none chosen, the primary connection is current";

  char name[60];
  // The ID is narrowed because this call takes the connection as one byte. The name comes back in
  // upper case although the attach spelled it "dist".
  ASSERT_EQ(KrQueryServerName(static_cast<std::uint8_t>(first), name), KR_SUCCESS);
  EXPECT_STREQ(name, "DIST");
  EXPECT_NE(KrOwnConnectionNumber(), 0);
}

TEST_F(TLoginTest, CurrentAndPrimaryConnectionsFollowUseAndDetach) {
  MakeServer("STAGE1");
  std::uint16_t dist = 0, stage = 0;
  ASSERT_EQ(KrAttachServer("DIST", dist), KR_SUCCESS);
  ASSERT_EQ(KrAttachServer("STAGE1", stage), KR_SUCCESS);
  // A later attach does not take over as primary; the first attachment keeps that role.
  EXPECT_EQ(KrPrimaryConnection(), dist);
  EXPECT_EQ(KrUseConnection(999), KR_INVALID_CONNECTION);
  ASSERT_EQ(KrUseConnection(stage), KR_SUCCESS);
  EXPECT_EQ(KrCurrentConnection(), stage);
  char name[60];
  // Connection 0 stands for the current connection, so STAGE1 answers here although DIST is still
  // the primary.
  ASSERT_EQ(KrQueryServerName(0, name), KR_SUCCESS);
  EXPECT_STREQ(name, "STAGE1");

  // This detaches the primary connection while the other one is current, so the two roles can be
  // told apart.
  ASSERT_EQ(KrDetachServer(dist), KR_SUCCESS);
  EXPECT_EQ(KrPrimaryConnection(), stage) << "the primary connection passes to one that is left";
  std::uint16_t found = 0;
  EXPECT_EQ(KrFindServerConnection("DIST", found), KR_NOT_ATTACHED);
  // A detached ID is dead at once, so detaching it twice is an error and not a quiet success.
  EXPECT_EQ(KrDetachServer(dist), KR_INVALID_CONNECTION);
  ASSERT_EQ(KrDetachServer(stage), KR_SUCCESS);
  EXPECT_EQ(KrCurrentConnection(), 0);
  EXPECT_EQ(KrPrimaryConnection(), 0);
}

TEST_F(TLoginTest, CallsWithoutAConnectionAreRefused) {
  std::uint32_t id = 0;
  char name[60];
  std::uint8_t value[128], more, flags;
  // DIST and its SUPERVISOR exist and the password below is right, so a missing connection is the
  // one reason left for these refusals.
  EXPECT_EQ(KrLookupObjectId("SUPERVISOR", OT_USER, id), KR_INVALID_CONNECTION);
  EXPECT_EQ(KrLoginServer("SUPERVISOR", OT_USER, SUPERVISOR_PASSWORD), KR_INVALID_CONNECTION);
  EXPECT_EQ(KrQueryServerName(0, name), KR_INVALID_CONNECTION);
  EXPECT_EQ(KrReadPropertySegment("DIST", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_INVALID_CONNECTION);
  EXPECT_EQ(KrOwnConnectionNumber(), 0);
}

TEST_F(TLoginTest, LoginChecksThePasswordAndRecordsUserAndTime) {
  MakeUser("DIST", "CONSOLE", "OPERATOR1");
  std::uint16_t connection = 0;
  ASSERT_EQ(KrAttachServer("DIST", connection), KR_SUCCESS);
  ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
  // This number goes to KrGetConnectionUser, while `connection` is the ID for KrUseConnection. The
  // two must not be mixed up.
  std::uint16_t number = KrOwnConnectionNumber();

  // The junk values show that the call really writes an empty name and zeros, and does not just
  // leave its outputs alone.
  char name[48] = "junk";
  std::uint16_t type = 99;
  std::uint32_t id = 99;
  std::uint8_t time[8];
  ASSERT_EQ(KrGetConnectionUser(number, name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "") << "attached, not logged in";
  EXPECT_EQ(type, 0);
  EXPECT_EQ(id, 0u);

  EXPECT_EQ(KrLoginServer("CONSOLE", OT_USER, "operator1"), KR_WRONG_PASSWORD) << "passwords are exact";
  EXPECT_EQ(KrLoginServer("NOBODY", OT_USER, "OPERATOR1"), KR_NO_SUCH_OBJECT);
  ASSERT_EQ(KrGetConnectionUser(number, name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "") << "a failed login logs no one in";

  // The user name is found in any case, unlike the password, and is reported below in upper case.
  ASSERT_EQ(KrLoginServer("console", OT_USER, "OPERATOR1"), KR_SUCCESS);
  ASSERT_EQ(KrGetConnectionUser(number, name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "CONSOLE");
  EXPECT_EQ(type, OT_USER);
  std::uint32_t looked = 0;
  ASSERT_EQ(KrLookupObjectId("CONSOLE", OT_USER, looked), KR_SUCCESS);
  EXPECT_EQ(id, looked);
  // The year is counted from 1900, so 2026 gives 126. Month, day, hour, minute and second follow,
  // and the last byte is the weekday, with Monday as 1.
  const std::uint8_t expected[8] = {126, 12, 21, 10, 0, 0, 1, 0};  // 2026-12-21 10:00:00, Monday
  EXPECT_EQ(std::memcmp(time, expected, 8), 0);

  // Just one station is attached, so the next number is unused, and 0 is no station at all.
  EXPECT_EQ(KrGetConnectionUser(number + 1, name, type, id, time), KR_BAD_STATION_NUMBER);
  EXPECT_EQ(KrGetConnectionUser(0, name, type, id, time), KR_BAD_STATION_NUMBER);
  // Four bytes hold three characters and the terminator, so CONSOLE becomes "CON". The call still
  // reports success.
  char small[4];
  ASSERT_EQ(KrGetConnectionUser(number, small, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(small, "CON") << "names are cut to the caller's buffer";
}

TEST_F(TLoginTest, PasswordChangesNeedTheOldOneUnlessTheCallerIsSupervisor) {
  std::uint16_t connection = LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  ASSERT_EQ(KrCreateObject("KELVAN", OT_USER, 0, 0x31), KR_SUCCESS);
  ASSERT_EQ(KrSetObjectPassword("KELVAN", OT_USER, "", "FIRST"), KR_SUCCESS);
  // The new password equals the present one, and that is refused even for SUPERVISOR. A different
  // one is accepted below without the old one.
  EXPECT_EQ(KrSetObjectPassword("KELVAN", OT_USER, "", "FIRST"), KR_PASSWORD_NOT_UNIQUE)
      << "installing over an earlier install";
  EXPECT_EQ(KrSetObjectPassword("NOBODY", OT_USER, "", "FIRST"), KR_NO_SUCH_OBJECT);
  ASSERT_EQ(KrSetObjectPassword("KELVAN", OT_USER, "", "SECOND"), KR_SUCCESS) << "a supervisor needs no old password";

  // This login replaces SUPERVISOR on the same connection, so the changes below are made by an
  // ordinary user and need the old password.
  ASSERT_EQ(KrLoginServer("KELVAN", OT_USER, "SECOND"), KR_SUCCESS);
  EXPECT_EQ(KrSetObjectPassword("KELVAN", OT_USER, "WRONG", "THIRD"), KR_WRONG_PASSWORD);
  // Success here also shows that the refused change above left SECOND in force.
  EXPECT_EQ(KrSetObjectPassword("KELVAN", OT_USER, "SECOND", "THIRD"), KR_SUCCESS);
  EXPECT_EQ(KrLoginServer("KELVAN", OT_USER, "SECOND"), KR_WRONG_PASSWORD);
  EXPECT_EQ(KrLoginServer("KELVAN", OT_USER, "THIRD"), KR_SUCCESS);
  (void)connection;
}

TEST_F(TLoginTest, ASupervisorEquivalentChangesPasswordsLikeSupervisor) {
  MakeUser("DIST", "KRSDSYS", "SYSPW");
  MakeUser("DIST", "PLAIN", "PLAINPW");
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  // MakeUser has already defined SECURITY_EQUALS for KRSDSYS. Without that property the add would
  // fail with KR_NO_SUCH_PROPERTY.
  ASSERT_EQ(KrAddObjectToSet("KRSDSYS", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  // The membership is in place before this login, so the test does not tell whether a user already
  // logged in would gain the rights.
  ASSERT_EQ(KrLoginServer("KRSDSYS", OT_USER, "SYSPW"), KR_SUCCESS);
  EXPECT_EQ(KrSetObjectPassword("PLAIN", OT_USER, "", "NEWPW"), KR_SUCCESS);
  // PLAIN equals only EVERYONE, so the empty old password that worked for KRSDSYS is now compared
  // and found wrong.
  ASSERT_EQ(KrLoginServer("PLAIN", OT_USER, "NEWPW"), KR_SUCCESS);
  EXPECT_EQ(KrSetObjectPassword("KRSDSYS", OT_USER, "", "STOLEN"), KR_WRONG_PASSWORD) << "a plain user does not";
}

TEST_F(TLoginTest, NoPasswordTextReachesTheServerOrClientFiles) {
  const std::string secrets[] = {"CORRECT-HORSE-1", "BATTERY-STAPLE-2", SUPERVISOR_PASSWORD};
  LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  ASSERT_EQ(KrCreateObject("KRSDSYS", OT_USER, 0, 0x31), KR_SUCCESS);
  // The first install and the later change are both run, and then a good and a failed login, so
  // that each has had its chance to write to disk before the files are read.
  ASSERT_EQ(KrSetObjectPassword("KRSDSYS", OT_USER, "", secrets[0]), KR_SUCCESS);
  ASSERT_EQ(KrSetObjectPassword("KRSDSYS", OT_USER, "", secrets[1]), KR_SUCCESS);
  ASSERT_EQ(KrLoginServer("KRSDSYS", OT_USER, secrets[1]), KR_SUCCESS);
  EXPECT_EQ(KrLoginServer("KRSDSYS", OT_USER, secrets[0]), KR_WRONG_PASSWORD);

  std::vector<std::filesystem::path> files;
  for (const auto& root : {ServerDirectory("DIST"), dos::WorkstationRoot()})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(entry.path());
  // A write-ahead log can hold fresh writes that the database file does not have yet, so searching
  // server.db alone could miss a password. The flag makes the test fail if no such log was there
  // to search.
  bool sawWal = false;
  for (const auto& file : files) {
    std::string bytes = ReadHostFile(file);
    sawWal = sawWal || file.filename() == "server.db-wal";
    for (const auto& secret : secrets) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << file;
  }
  EXPECT_TRUE(sawWal) << "the write-ahead log was looked at too";
}

TEST_F(TLoginTest, AConnectionTheServerForgotIsDroppedNotReused) {
  std::uint16_t connection = LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  // The server is made anew: its connection table no longer knows this workstation.
  std::filesystem::remove_all(ServerDirectory("DIST"));
  MakeServer("DIST", "3.12");
  std::uint32_t id = 0;
  // The new server has a SUPERVISOR too, so this refusal is about the connection and not about the
  // name.
  EXPECT_EQ(KrLookupObjectId("SUPERVISOR", OT_USER, id), KR_INVALID_CONNECTION);
  std::uint16_t fresh = 0;
  EXPECT_EQ(KrAttachServer("DIST", fresh), KR_SUCCESS) << "not 248: the old attachment is gone";
  EXPECT_EQ(fresh, connection) << "its ID was free again";
  ASSERT_EQ(KrUseConnection(fresh), KR_SUCCESS);
  char name[48];
  std::uint16_t type = 0;
  std::uint8_t time[8];
  // The old login is not carried over to the new attachment: the station is known again but has no
  // user until someone logs in.
  ASSERT_EQ(KrGetConnectionUser(KrOwnConnectionNumber(), name, type, id, time), KR_SUCCESS);
  EXPECT_STREQ(name, "");
}

TEST_F(TLoginTest, TheServerDescriptionCarriesTheRevision) {
  const std::pair<const char*, const char*> servers[] = {{"OLD", "3.11"}, {"MIDDLE", "3.12"}, {"NEW", "4.0"}};
  for (auto [server, revision] : servers) {
    MakeServer(server, revision);
    std::uint16_t connection = 0;
    ASSERT_EQ(KrAttachServer(server, connection), KR_SUCCESS);
    // Without this the server attached first would stay current, and the later rounds would
    // describe OLD again.
    ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
    char company[82], text[82], date[26], copyright[82];
    ASSERT_EQ(KrQueryServerDescription(company, text, date, copyright), KR_SUCCESS);
    EXPECT_STREQ(text, revision);
    EXPECT_STREQ(company, "Kelvaro");
    EXPECT_STREQ(date, "12/21/26") << "the day the server was made";
  }
  char company[82], tiny[3], date[26], copyright[82];
  // NEW is still the current connection after the loop. Three bytes hold two characters and the
  // terminator, so "4.0" is cut to "4.".
  ASSERT_EQ(KrQueryServerDescription(company, tiny, date, copyright), KR_SUCCESS);
  EXPECT_STREQ(tiny, "4.");
}

// The swap needs no server or clock, so this is a plain TEST without the fixture.
TEST(TSwapLong, ReversesTheFourBytes) {
  // The bytes 00 00 BE EF come out as EF BE 00 00.
  EXPECT_EQ(KrSwapLong(0x0000BEEFu), 0xEFBE0000u);
  EXPECT_EQ(KrSwapLong(0x12345678u), 0x78563412u);
  // Swapping twice gives the value back, so the same call converts in both directions.
  EXPECT_EQ(KrSwapLong(KrSwapLong(0xA1B2C3D4u)), 0xA1B2C3D4u);
}

}  // namespace
}  // namespace netos::testing
