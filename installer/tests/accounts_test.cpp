// The accounts the installer makes on a real server: the property bytes read back, what the users
// can then do there, the per-server names, installing over an earlier install, and the taking back
// of a user that failed half-way.
#include "installer/accounts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>

#include "common/tests/fixture_bytes.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/status_window.h"
#include "installer/tests/install_server_fixture.h"
#include "platform/owl/owl.h"
#include "platform/win/observer.h"

namespace installer {
namespace {

using testing::NETWORK_NUMBER;
using testing::SERVER;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The range is half-open: Filled(bytes, 14, 56, 0xFF) sets the 42 bytes at offsets 14 to 55. The
// fill goes over whatever the builder placed before, so a field inside the range would be lost;
// both callers keep their fields outside it.
Bytes Filled(fixture::TBytes bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  Bytes out = bytes.Bytes();
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(to), value);
  return out;
}

// LOGIN_CONTROL as the installer builds it, with the four bytes from USER_DEFAULTS at 64.
Bytes LoginControlImage(bool consoleUser, std::uint32_t fromDefaults) {
  // The console user's image differs from the others in the 16-bit value at offset 12, 0x0100
  // against 0. Comparing the whole 128 bytes also catches a stray write anywhere else in the
  // segment.
  fixture::TBytes bytes(128);
  bytes.U8(7, 0xFF).U8(10, 0xFF).U16(12, consoleUser ? 0x0100 : 0).U32(64, fromDefaults);
  return Filled(bytes, 14, 56, 0xFF);
}

// The segment expected when SUPERVISOR had no USER_DEFAULTS. Its four bytes at 60 hold 0xFFFFFF7F,
// the value the first test then looks for at offset 64 of every new user's LOGIN_CONTROL, so the
// two images must be changed together.
Bytes DefaultUserDefaults() {
  fixture::TBytes bytes(128);
  bytes.U8(6, 0xFF).U32(60, 0xFFFFFF7F).U8(64, 1);
  return Filled(bytes, 10, 52, 0xFF);
}

// The string ends at the first zero byte of the buffer. The settings test changes the environment
// between calls and expects the next call to see it, so the result must not be cached here.
std::string PasswordOf(SystemUserPasswordForm form) {
  char password[PASSWORD_ROOM];
  GetSystemUserPassword(password, form);
  return password;
}

// Answers every Yes/No box with `answer` and records the questions.
class TYesNo : public win::TWindowObserver {
 public:
  // questions and answer_ are declared before previous_, so both are built by the time SetObserver
  // makes this object known. The observer found here is put back by the destructor, which means
  // that instances must end in the reverse order of their making; the tests give each one its own
  // block.
  explicit TYesNo(int answer) : answer_(answer), previous_(win::SetObserver(this)) {}
  ~TYesNo() override { win::SetObserver(previous_); }
  // Returning a value answers the box, so the test does not wait for a button. Caption and text
  // are joined, which gives "ERROR: User JOHN already exists ..." for a box with the caption
  // ERROR.
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override {
    questions.push_back(box.caption + ": " + box.text);
    return answer_;
  }
  std::vector<std::string> questions;

 private:
  int answer_;
  win::TWindowObserver* previous_;
};

// Every test starts with the product group in place on the distribution server, because a new user
// is entered in it. A second server gets no group from here; the staging test makes its own.
class AccountsTest : public testing::TInstallServerTest {
 protected:
  void SetUp() override {
    TInstallServerTest::SetUp();
    // A failure here is fatal to SetUp, and gtest then leaves the test body out, so no test runs
    // without the group.
    ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
  }
  // The password settings live in the environment of the whole test process. Left in place, they
  // would change the passwords that later tests expect to be the built-in ones.
  void TearDown() override {
    ::unsetenv(SYSTEM_PASSWORD_SETTING);
    ::unsetenv(PRODUCT_PASSWORD_SETTING);
    TInstallServerTest::TearDown();
  }
  // Logs the workstation in anew as `user`: 0 or the login's refusal.
  KrResult Relogin(std::string_view user, std::string_view password) {
    // A new connection is taken so that nothing of the former user's login carries over into the
    // rights being tested. connection_ has to follow, since the old number is no longer valid
    // after the detach.
    KrDetachServer(connection_);
    std::uint16_t connection = 0;
    KrAttachServer(SERVER, connection);
    KrUseConnection(connection);
    connection_ = connection;
    return KrLoginServer(user, OT_USER, password);
  }
  // The workstation's rights on a path of the install volume.
  static std::uint16_t RightsOn(std::string_view path) {
    // Starts at 0, so a query that writes nothing counts as no rights.
    std::uint16_t rights = 0;
    KrQueryEffectiveRights(0, 0, path, rights);
    return rights;
  }
};

// Supervisor equivalence does not hang on the console flag alone: OPERATOR gets it with the flag
// and KRSDSYS without it, while kelvan, also without it, must not.
TEST_F(AccountsTest, CreatedUsersGetTheirPropertyBytesMembershipsAndPropertySecurity) {
  struct Case {
    const char* name;
    bool consoleUser;
    bool supervisorEquivalent;
  };
  // The order of the cases matters to the USER_DEFAULTS check after the loop. The first user finds
  // none and causes them to be made; the next two find them there and must leave them as they are.
  for (const Case& c : {Case{"OPERATOR", true, true}, Case{"KRSDSYS", false, true}, Case{"kelvan", false, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(CreateObjectDbUser(c.name, "PASS1", SERVER, c.consoleUser), 0);
    EXPECT_EQ(Segment(c.name, OT_USER, "LOGIN_CONTROL"), LoginControlImage(c.consoleUser, 0xFFFFFF7F));
    EXPECT_TRUE(Segment(c.name, OT_USER, "ACCOUNT_BALANCE").empty()) << "the server keeps no accounts";
    // A membership is kept at both ends: the user names the group in SECURITY_EQUALS and
    // GROUPS_I'M_IN, and the group names the user in GROUP_MEMBERS. Each end is a separate
    // property, so one can be missing while the other is right.
    EXPECT_TRUE(Member(c.name, OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP));
    EXPECT_EQ(Member(c.name, OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), c.supervisorEquivalent);
    EXPECT_TRUE(Member(c.name, OT_USER, "SECURITY_EQUALS", "KELVAN", OT_GROUP));
    EXPECT_TRUE(Member(c.name, OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP));
    EXPECT_TRUE(Member(c.name, OT_USER, "GROUPS_I'M_IN", "KELVAN", OT_GROUP));
    EXPECT_TRUE(Member("EVERYONE", OT_GROUP, "GROUP_MEMBERS", c.name, OT_USER));
    EXPECT_TRUE(Member("KELVAN", OT_GROUP, "GROUP_MEMBERS", c.name, OT_USER));
  }
  // SUPERVISOR had no USER_DEFAULTS: it was made once with the defaults.
  EXPECT_EQ(Segment("SUPERVISOR", OT_USER, "USER_DEFAULTS"), DefaultUserDefaults());

  // Bit 2 of the flags is expected on the two properties that hold a set of objects and not on
  // LOGIN_CONTROL and MISC_LOGIN_INFO, which hold plain bytes.
  struct Property {
    const char* name;
    std::uint8_t flags;
    std::uint8_t security;
  };
  for (const Property& p : {Property{"SECURITY_EQUALS", 2, 0x32}, Property{"GROUPS_I'M_IN", 2, 0x31},
                            Property{"LOGIN_CONTROL", 0, 0x32}, Property{"MISC_LOGIN_INFO", 0, 0x22}}) {
    // 0xFFFFFFFF starts a scan from the beginning. It is declared inside the loop because the call
    // moves it on, and a kept value would continue after the previous property instead of starting
    // over.
    std::uint32_t sequence = 0xFFFFFFFF;
    char name[48];
    std::uint8_t flags = 0, security = 0, hasValue = 0, more = 0;
    ASSERT_EQ(KrScanProperties("OPERATOR", OT_USER, p.name, sequence, name, flags, security, hasValue, more), 0)
        << p.name;
    // The flags are masked, so other bits the server may report do not matter, while the security
    // byte has to match in full.
    EXPECT_EQ(flags & 2, p.flags) << p.name;
    EXPECT_EQ(security, p.security) << p.name;
  }
  // The object scan starts from 0xFFFFFFFF in the same way and gives the access byte of the user
  // itself, apart from those of its properties.
  std::uint32_t id = 0xFFFFFFFF;
  char name[48];
  std::uint16_t type = 0;
  std::uint8_t hasProperties = 0, flags = 0, security = 0;
  ASSERT_EQ(KrScanObjects("OPERATOR", OT_USER, id, name, type, hasProperties, flags, security), 0);
  EXPECT_EQ(security, 0x31);
}

// The defaults and ACCOUNT_SERVERS must both be in place before the user is made, since they are
// taken over at that moment. Offset 52 of the defaults goes to ACCOUNT_BALANCE at 0, and offsets
// 60 to 63 go to LOGIN_CONTROL at 64.
TEST_F(AccountsTest, TheAdministratorsDefaultsGiveLoginControlAndTheAccountBalance) {
  auto server = AtServer();
  netos::SegmentValue defaults{};
  defaults[52] = 0x10;  // balance 0x00002710 = 10000
  defaults[53] = 0x27;
  // Four different bytes, so that a wrong order shows: 01 02 03 04 must read as 0x04030201, low
  // byte first.
  defaults[60] = 0x01;
  defaults[61] = 0x02;
  defaults[62] = 0x03;
  defaults[63] = 0x04;
  ASSERT_EQ(server->DefineProperty("SUPERVISOR", netos::OT_USER, "USER_DEFAULTS", 0, 0x31), KR_SUCCESS);
  ASSERT_EQ(server->WritePropertySegment("SUPERVISOR", netos::OT_USER, "USER_DEFAULTS", 1, defaults, false),
            KR_SUCCESS);
  // Defining the property is enough for HasAccountServers to answer 1; no member is put into the
  // set. In the first test it is not defined, and the users there get no ACCOUNT_BALANCE.
  ASSERT_EQ(server->DefineProperty(SERVER, netos::OT_FILE_SERVER, "ACCOUNT_SERVERS", 2, 0x31), KR_SUCCESS);
  EXPECT_EQ(HasAccountServers(SERVER), 1);
  // A server that is not known counts as one without accounts, not as an error.
  EXPECT_EQ(HasAccountServers("OTHER"), 0);

  ASSERT_EQ(CreateObjectDbUser("OPERATOR", "PASS1", SERVER, false), 0);
  EXPECT_EQ(Segment("OPERATOR", OT_USER, "LOGIN_CONTROL"), LoginControlImage(false, 0x04030201));
  // 10000 is the balance from the defaults. The 0x80 at offset 4 is not taken from them, as they
  // are zero outside offsets 52, 53 and 60 to 63.
  EXPECT_EQ(Segment("OPERATOR", OT_USER, "ACCOUNT_BALANCE"), fixture::TBytes(128).U32(0, 10000).U16(4, 0x80).Bytes());
  EXPECT_EQ(Segment("SUPERVISOR", OT_USER, "USER_DEFAULTS"), Bytes(defaults.begin(), defaults.end()))
      << "existing defaults are only read";
}

// All the making is done before the first Relogin. From then on the connection belongs to the user
// being tried, and KELVAN, for one, may not create objects.
TEST_F(AccountsTest, SystemUsersLogInAndHoldTheirRightsOnTheInstallVolume) {
  RegisterInstallerResources();
  owl::TWindow parent(nullptr, "main");
  ASSERT_TRUE(parent.Create());
  auto* window = new TInstallStatusDialog(&parent);
  ASSERT_TRUE(window->Create());
  ::setenv(SYSTEM_PASSWORD_SETTING, "53797350617373", 1);  // "SysPass"

  ASSERT_EQ(CreateSystemUsers(parent.HWindow, SERVER_TYPE_DISTRIBUTION, window), 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  char line[80];
  GetDlgItemText(window->HWindow, ID_STATUS_LINE1, line, sizeof line);
  EXPECT_STREQ(line, "Server:  KVDIST");
  // The line keeps the text of the last user made, so it also shows that the per-server user comes
  // after KRSDSYS and KELVAN.
  GetDlgItemText(window->HWindow, ID_STATUS_LINE2, line, sizeof line);
  EXPECT_STREQ(line, "Creating User:  00001234_KV");
  const std::string log = InstallLog();
  for (const char* text : {"Adding user KRSDSYS to server KVDIST.", "Adding user KELVAN to server KVDIST.",
                           "Adding user 00001234_KV to server KVDIST."})
    EXPECT_NE(log.find(text), std::string::npos) << text;
  EXPECT_EQ(log.find("SysPass"), std::string::npos) << "passwords are never logged";
  EXPECT_EQ(log.find(PasswordOf(PASSWORD_FORM_PRODUCT)), std::string::npos);

  // Trustee rights and the mail directory go by the object id, not by the name, so KELVAN must
  // exist before either is made.
  EXPECT_EQ(SetDistServerTrustees(IdOf("KELVAN", OT_USER)), 0);
  const std::uint32_t kelvanId = IdOf("KELVAN", OT_USER);
  ASSERT_EQ(CreateMailDirectory(kelvanId, 0), 0);
  char mail[16];
  // "%x" gives lower-case digits without leading zeros: an id of 0x0001000A would be the directory
  // "1000a". The rights query further down builds its path in the same form.
  std::snprintf(mail, sizeof mail, "%x", kelvanId);
  EXPECT_TRUE(fs::is_directory(Sys() / "MAIL" / mail));

  // Installing over an earlier install: every user, property and membership is there already.
  ASSERT_EQ(CreateSystemUsers(parent.HWindow, SERVER_TYPE_DISTRIBUTION, window), 0);
  // The second run has nothing to ask about: KRSDSYS is supervisor-equivalent from the first run,
  // and KELVAN is not meant to be.
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  window->Destroy();

  // KELVAN logs in with its password and has exactly the rights granted on the install volume.
  EXPECT_EQ(Relogin("KELVAN", "SysPass"), KR_WRONG_PASSWORD);
  // KELVAN gets the product form of the password and the other two get the system form.
  // SYSTEM_PASSWORD_SETTING changes just the latter, which is why "SysPass" was refused on the
  // line before.
  ASSERT_EQ(Relogin("KELVAN", PasswordOf(PASSWORD_FORM_PRODUCT)), KR_SUCCESS);
  // Whole masks are compared, so one right too many fails just as one too few does.
  EXPECT_EQ(RightsOn("VOL1:KELVAN"), 0x41);
  EXPECT_EQ(RightsOn("VOL1:KELVAN\\SHARED"), 0xDB);
  EXPECT_EQ(RightsOn("VOL1:KELVAN\\CODE\\KVCOMCFG.KVC"), 0x43);
  EXPECT_EQ(RightsOn("SYS:SYSTEM"), 0) << "KELVAN is no supervisor";
  std::snprintf(line, sizeof line, "SYS:MAIL\\%x", kelvanId);
  EXPECT_EQ(RightsOn(line), 0xDB);
  EXPECT_EQ(KrCreateObject("INTRUDER", OT_USER, 0, 0x31), KR_NO_CREATE_PRIVILEGE);

  // KRSDSYS and the per-server user log in with the setting's password and act as supervisors.
  for (const char* user : {"KRSDSYS", "00001234_KV"}) {
    SCOPED_TRACE(user);
    ASSERT_EQ(Relogin(user, "SysPass"), KR_SUCCESS);
    // The 0x100 bit alone is looked at, whatever else a supervisor's mask holds. For KELVAN the
    // same query gave 0.
    EXPECT_EQ(RightsOn("SYS:SYSTEM") & 0x100, 0x100);
  }
  // This runs as 00001234_KV, the last user of the loop, and is the counterpart of KELVAN's
  // KR_NO_CREATE_PRIVILEGE.
  EXPECT_EQ(KrCreateObject("HELPER", OT_USER, 0, 0x31), KR_SUCCESS);
}

// Two servers are attached here, and the calls that name no server work on the current connection.
// Each switch by KrUseConnection therefore decides where the lines after it look.
TEST_F(AccountsTest, AStagingServersUsersRightsAndMailAreMadeOnThatServer) {
  RegisterInstallerResources();
  owl::TWindow parent(nullptr, "main");
  ASSERT_TRUE(parent.Create());
  auto* window = new TInstallStatusDialog(&parent);
  ASSERT_TRUE(window->Create());
  netos::ServerSettings settings;
  settings.name = "STAGE1";
  settings.extraVolumes = {"DATA"};
  // The first four bytes are the network number, 00 00 BE EF, from which the user 0000BEEF_KV gets
  // its name.
  settings.address = std::array<std::uint8_t, netos::NET_ADDRESS_SIZE>{0x00, 0x00, 0xBE, 0xEF, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(netos::TServer::Create(settings, netos::testing::SUPERVISOR_PASSWORD), KR_SUCCESS);
  // These are the same three paths that KELVAN has rights on in the distribution test. No install
  // step has copied them to this server, so they are made by hand before SetStagingTrustees is
  // called.
  fs::create_directories(VolumeFolder("STAGE1", "DATA") / "KELVAN" / "SHARED");
  fs::create_directories(VolumeFolder("STAGE1", "DATA") / "KELVAN" / "CODE");
  std::ofstream(VolumeFolder("STAGE1", "DATA") / "KELVAN" / "CODE" / "KVCOMCFG.KVC").put('\0');
  // CreateSystemUsers is told just the server type. The staging server's connection, name, volume
  // and drives reach it through this global state, which must be filled in first.
  TServerState& staging = g_install.staging;
  staging.connection = LoginAs("STAGE1", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD);
  std::snprintf(staging.name, sizeof staging.name, "STAGE1");
  std::snprintf(staging.volumeName, sizeof staging.volumeName, "DATA");
  staging.sysDrive = 'H';
  staging.volumeDrive = 'I';
  // The letters entered above are mapped in fact, so that H: leads to SYS and I: to DATA, as the
  // state claims.
  ASSERT_EQ(KrMapDrive(staging.connection, 0, "SYS:", KR_MAP_DRIVE, 0, staging.sysDrive), KR_SUCCESS);
  ASSERT_EQ(KrMapDrive(staging.connection, 0, "DATA:", KR_MAP_DRIVE, 0, staging.volumeDrive), KR_SUCCESS);
  // SetUp made the group on the distribution server. STAGE1 needs one of its own before users can
  // join it, so this comes before connection_ is made current again.
  ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
  KrUseConnection(connection_);  // the distribution server is current, as between the install steps

  ASSERT_EQ(CreateSystemUsers(parent.HWindow, SERVER_TYPE_STAGING, window), 0);
  window->Destroy();
  // The connection is set by hand before each group of checks, so they do not depend on which one
  // the installer left current.
  KrUseConnection(connection_);
  EXPECT_FALSE(Exists("KRSDSYS", OT_USER)) << "nothing on the distribution server";
  KrUseConnection(staging.connection);
  for (const char* user : {"KRSDSYS", "KELVAN", "0000BEEF_KV"}) EXPECT_TRUE(Exists(user, OT_USER)) << user;
  EXPECT_TRUE(Member("KELVAN", OT_GROUP, "GROUP_MEMBERS", "0000BEEF_KV", OT_USER));

  // An object id is good on the server that gave it, so KELVAN's is asked for while the staging
  // server is current.
  const std::uint32_t kelvanId = IdOf("KELVAN", OT_USER);
  EXPECT_EQ(SetStagingTrustees(kelvanId), 0);
  // The second argument picks the server: 1 for staging here, 0 for distribution in the test
  // above. The two directory checks below show that the other server was left alone.
  EXPECT_EQ(CreateMailDirectory(kelvanId, 1), 0);
  char mail[16];
  std::snprintf(mail, sizeof mail, "%x", kelvanId);
  EXPECT_TRUE(fs::is_directory(VolumeFolder("STAGE1", "SYS") / "MAIL" / mail));
  EXPECT_FALSE(fs::exists(Sys() / "MAIL" / mail));
  // Relogin is no use here, as it attaches to the distribution server. KELVAN logs in over the
  // staging connection itself.
  ASSERT_EQ(KrLoginServer("KELVAN", OT_USER, PasswordOf(PASSWORD_FORM_PRODUCT)), KR_SUCCESS);
  EXPECT_EQ(RightsOn("DATA:KELVAN\\SHARED"), 0xDB);
  EXPECT_EQ(RightsOn(std::string("SYS:MAIL\\") + mail), 0xDB);
}

TEST_F(AccountsTest, WithoutANetworkNumberNoPerServerUserIsMadeAndTheRunFails) {
  RegisterInstallerResources();
  owl::TWindow parent(nullptr, "main");
  ASSERT_TRUE(parent.Create());
  auto* window = new TInstallStatusDialog(&parent);
  ASSERT_TRUE(window->Create());
  // Removing the server's own object takes its NET_ADDRESS with it, so there is no number to build
  // the per-server name from.
  ASSERT_EQ(AtServer()->RemoveObject(SERVER, netos::OT_FILE_SERVER), KR_SUCCESS);

  EXPECT_EQ(CreateSystemUsers(parent.HWindow, SERVER_TYPE_DISTRIBUTION, window), 1);
  EXPECT_EQ(g_install.errorFlag, 1);
  // With no number to put into the name, the text holds "<n>" as it stands. The two other users
  // are made before this point and stay.
  const std::string text = "Could not create system user <n>_KV on server: KVDIST, error = 5";
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Kvinst Status Message: " + text});
  EXPECT_NE(InstallLog().find(text), std::string::npos);
  EXPECT_TRUE(Exists("KRSDSYS", OT_USER));
  EXPECT_TRUE(Exists("KELVAN", OT_USER));

  // A cancel confirmed in the status window stops before the first user.
  ASSERT_EQ(AtServer()->RemoveObject("KRSDSYS", netos::OT_USER), KR_SUCCESS);
  // KRSDSYS was removed just before, so finding it still missing afterwards proves that the run
  // stopped before the first user. INSTALL_CANCELLED also keeps a cancel apart from the 1 of a
  // failed run.
  window->cancelRequested = window->cancelConfirmed = true;
  EXPECT_EQ(CreateSystemUsers(parent.HWindow, SERVER_TYPE_DISTRIBUTION, window), INSTALL_CANCELLED);
  EXPECT_FALSE(Exists("KRSDSYS", OT_USER));
  window->Destroy();
}

TEST_F(AccountsTest, PerServerNamesAreEightUpperCaseHexDigitsAndTheSuffix) {
  struct Case {
    std::array<std::uint8_t, 4> number;
    const char* suffix;
    const char* name;
  };
  for (const Case& c : {Case{{0x00, 0x00, 0x12, 0x34}, "_SMQ", "00001234_SMQ"},
                        Case{{0x00, 0x00, 0xBE, 0xEF}, "_kv", "0000BEEF_KV"},
                        Case{{0xDE, 0xAD, 0xBE, 0xEF}, "_SFQ", "DEADBEEF_SFQ"}}) {
    SCOPED_TRACE(c.name);
    netos::SegmentValue address{};
    // The number fills the first four bytes of the segment and the rest stays zero. Each round
    // writes over the same NET_ADDRESS value, so the cases do not build on one another.
    std::copy(c.number.begin(), c.number.end(), address.begin());
    ASSERT_EQ(AtServer()->WritePropertySegment(SERVER, netos::OT_FILE_SERVER, "NET_ADDRESS", 1, address, false), 0);
    char out[49];
    EXPECT_EQ(BuildServerQueueName(c.suffix, out, SERVER), 0);
    EXPECT_STREQ(out, c.name);
    std::uint32_t number = 0;
    EXPECT_EQ(GetNetworkNumber(SERVER, number), 0);
    // The first byte is the highest: 00 00 12 34 gives 0x1234. The cast comes before the shift
    // because a byte is promoted to int, which cannot hold 0xDE shifted left by 24.
    EXPECT_EQ(number,
              static_cast<std::uint32_t>(c.number[0]) << 24 | c.number[1] << 16 | c.number[2] << 8 | c.number[3]);
  }
  // The buffer starts with text so that the check below can tell a cleared result from an
  // untouched one.
  char out[49] = "left over";
  EXPECT_EQ(BuildServerQueueName("_SMQ", out, "NOSUCH"), QUEUE_NAME_NO_NETWORK_NUMBER);
  EXPECT_STREQ(out, "");
  std::uint32_t number = 7;
  EXPECT_EQ(GetNetworkNumber("NOSUCH", number), -1);
}

TEST_F(AccountsTest, AFailedUserIsTakenBackToWhatExistedBefore) {
  // A password the network refuses ends the user at once.
  EXPECT_EQ(CreateObjectDbUser("OPERATOR", std::string(200, 'P'), SERVER, true), KR_INVALID_PARAMETER);
  // A password can be set just on an object that exists, so its absence here means that the
  // half-made user was removed again.
  EXPECT_FALSE(Exists("OPERATOR", OT_USER));
  EXPECT_NE(InstallLog().find("Could not set password for user OPERATOR!"), std::string::npos);

  // USER_DEFAULTS defined without a value cannot be read: LOGIN_CONTROL fails after the memberships.
  ASSERT_EQ(AtServer()->DefineProperty("SUPERVISOR", netos::OT_USER, "USER_DEFAULTS", 0, 0x31), KR_SUCCESS);

  // The unreadable USER_DEFAULTS stay for the rest of this test, so JOHN's run below fails at the
  // same step.
  EXPECT_EQ(CreateObjectDbUser("OPERATOR", "PASS1", SERVER, true), -1);
  EXPECT_FALSE(Exists("OPERATOR", OT_USER));
  // The member lists are stored with the groups, not with the user, so a user that is gone does
  // not prove them clear.
  EXPECT_FALSE(Member("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "OPERATOR", OT_USER));
  EXPECT_FALSE(Member("KELVAN", OT_GROUP, "GROUP_MEMBERS", "OPERATOR", OT_USER));

  // An account that was there before keeps what it had; only this run's additions go.
  MakeUser(SERVER, "JOHN", "OLDPASS");
  // JOHN is in EVERYONE's list beforehand and not in KELVAN's. Taking back must tell the two
  // apart: the first entry stays and the second goes.
  ASSERT_EQ(AtServer()->AddObjectToSet("EVERYONE", netos::OT_GROUP, "GROUP_MEMBERS", "JOHN", netos::OT_USER), 0);
  {
    // The question has to be answered with Yes, or the run would end with USER_NOT_ELEVATED and
    // not reach the failure.
    TYesNo yes(IDYES);
    EXPECT_EQ(CreateObjectDbUser("JOHN", "PASS1", SERVER, true), -1);
    ASSERT_EQ(yes.questions.size(), 1u);
  }
  EXPECT_TRUE(Exists("JOHN", OT_USER));
  EXPECT_TRUE(Member("JOHN", OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP));
  EXPECT_TRUE(Member("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "JOHN", OT_USER));
  // The equivalence is taken back as well, although it was consented to, because this run had
  // added it.
  EXPECT_FALSE(Member("JOHN", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER));
  EXPECT_FALSE(Member("KELVAN", OT_GROUP, "GROUP_MEMBERS", "JOHN", OT_USER));
  EXPECT_FALSE(Member("JOHN", OT_USER, "GROUPS_I'M_IN", "KELVAN", OT_GROUP));
  const std::string log = InstallLog();
  EXPECT_NE(log.find("User OPERATOR was removed again."), std::string::npos);
  EXPECT_NE(log.find("User JOHN existed before"), std::string::npos);
}

// JOHN goes through three runs in a row, refused, agreed to and already equivalent, so each block
// starts from what the one before it left.
TEST_F(AccountsTest, AnExistingAccountIsMadeSupervisorEquivalentOnlyWithConsent) {
  MakeUser(SERVER, "JOHN", "OLDPASS");
  {
    TYesNo no(IDNO);
    EXPECT_EQ(CreateObjectDbUser("JOHN", "PASS1", SERVER, true), USER_NOT_ELEVATED);
    EXPECT_EQ(no.questions, std::vector<std::string>{"ERROR: User JOHN already exists on server KVDIST and is not "
                                                     "supervisor-equivalent. Make it supervisor-equivalent?"});
  }
  EXPECT_FALSE(Member("JOHN", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER));
  EXPECT_FALSE(Member("KELVAN", OT_GROUP, "GROUP_MEMBERS", "JOHN", OT_USER));
  {
    TYesNo yes(IDYES);
    EXPECT_EQ(CreateObjectDbUser("JOHN", "PASS1", SERVER, true), 0);
    EXPECT_EQ(yes.questions.size(), 1u);
  }
  EXPECT_TRUE(Member("JOHN", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER));
  {
    // The answer waiting here is No. Were a question asked after all, the run would return
    // USER_NOT_ELEVATED instead of 0.
    TYesNo asked(IDNO);
    EXPECT_EQ(CreateObjectDbUser("JOHN", "PASS1", SERVER, true), 0) << "already equivalent: nothing to ask";
    EXPECT_TRUE(asked.questions.empty());
  }
  // Nobody answering takes the default button, No.
  MakeUser(SERVER, "MARY", "OLDPASS");
  EXPECT_EQ(CreateObjectDbUser("MARY", "PASS1", SERVER, true), USER_NOT_ELEVATED);
  // The old password still works, so the refusal must come before the password is set.
  EXPECT_EQ(Relogin("MARY", "OLDPASS"), KR_SUCCESS) << "the refused account keeps its password";
}

// Names are compared without regard to case, and eight hex digits followed by _KV, _SMQ or _SFQ
// are reserved for any number. The ban is tied to the console flag: the first test makes KRSDSYS
// and kelvan with the flag off.
TEST_F(AccountsTest, TheConsoleUserMayNotTakeAReservedName) {
  for (const char* name : {"SUPERVISOR", "everyone", "GUEST", "KRSDSYS", "Kelvan", "0000BEEF_KV", "00001234_smq",
                           "ABCDEF01_SFQ"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsReservedUserName(name));
    EXPECT_EQ(CreateObjectDbUser(name, "PASS1", SERVER, true), USER_NAME_RESERVED);
  }
  // Near misses, each wrong in one point: no suffix, a G among the hex digits, a letter after the
  // suffix, a digit after a reserved name.
  for (const char* name : {"OPERATOR", "0000BEEF", "0000BEEG_KV", "0000BEEF_KVX", "SUPERVISOR2"})
    EXPECT_FALSE(IsReservedUserName(name)) << name;
  EXPECT_EQ(Relogin("SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD), KR_SUCCESS)
      << "SUPERVISOR's password is untouched";
}

TEST_F(AccountsTest, PasswordSettingsReplaceTheBuiltInValuesOnlyWhenWellFormed) {
  const std::string builtIn0 = "\x3E\x91\xC4\x0B\x7F\xA2\x56";
  EXPECT_EQ(PasswordOf(PASSWORD_FORM_SYSTEM), builtIn0);
  const std::string builtIn1 = PasswordOf(PASSWORD_FORM_PRODUCT);
  EXPECT_EQ(builtIn1.size(), 18u);
  EXPECT_EQ(PasswordOf(PASSWORD_FORM_PRODUCT), builtIn1) << "the same in every run";

  struct Case {
    std::string setting;
    std::string expected;
  };
  // Two hex digits make one character, in either case: 41 42 43 is "ABC". Refused are an odd
  // count, a zero byte, which would end the password early, a digit that is not hex, an empty
  // setting and one that is too long. 254 digits give 127 characters of 0x44, "D", and still pass;
  // 256 would give 128 and do not.
  const std::vector<Case> cases = {{"414243", "ABC"}, {"6b6c", "kl"},  {"41420", builtIn1},
                                   {"4100", builtIn1}, {"4G", builtIn1}, {"", builtIn1},
                                   {std::string(254, '4'), std::string(127, 'D')},
                                   {std::string(256, '4'), builtIn1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ::setenv(PRODUCT_PASSWORD_SETTING, c.setting.c_str(), 1);
    EXPECT_EQ(PasswordOf(PASSWORD_FORM_PRODUCT), c.expected);
    EXPECT_EQ(PasswordOf(PASSWORD_FORM_SYSTEM), builtIn0) << "each form has its own setting";
  }
}

}  // namespace
}  // namespace installer
