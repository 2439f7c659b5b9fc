// The client install of a staging server on real servers: the choice in DLG_CLIENT with its
// warning and name-conflict dialogs and what it leaves in the databases, the rights, groups, login
// scripts and KVCOMCFG.KVC entry of the new clients, and the login-script bytes themselves.
#include "installer/client_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "installer/accounts.h"
#include "installer/client_config.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/tests/staging_world.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using testing::operator+;

// Template lines: placeholders the install fills, SYS: paths, and "%" texts that are not formats.
constexpr const char* DOS_TEMPLATE =
    "MAP INS S16:=%s/SYS:KELVAN\\USER\r\nSET KVSRV=\"%s\"\r\nIF \"%1\"==\"\" GOTO DONE\r\nWRITE \"%s at %d%%\"\r\n";
// The server goes into the first line, and user and server into the KVWSI2 line. The last line
// keeps its "%s" in the expected block, so it catches an install that formats the whole template
// instead of the lines it knows.
constexpr const char* OS2_TEMPLATE = "MAP INS S16:=%s/SYS:KELVAN\\OS2\r\nKVWSI2 %s %s\r\nSET X=%s\r\n";

// Fixture for driving the client install against the staging world. The expected script blocks are
// spelled out here by hand instead of being built from the templates, so a change in how the
// install fills or frames a line shows up as a byte difference.
class ClientInstallTest : public testing::TStagingWorld {
 protected:
  // The login-script templates are put on DIST, where the install reads them; tests that need a
  // missing template remove one again. KELVAN\CODE has to exist before ConnectInstalledStaging,
  // which creates the configuration file in it but makes only KELVAN\SHARED itself.
  void SetUp() override {
    TStagingWorld::SetUp();
    WriteHost(Sys("DIST") / "KELVAN" / "LOGIN.DOS", DOS_TEMPLATE);
    WriteHost(Sys("DIST") / "KELVAN" / "LOGIN.OS2", OS2_TEMPLATE);
    fs::create_directories(Sys("STAGE1") / "KELVAN" / "CODE");
  }
  // Binary mode keeps the "\r\n" of scripts and templates as written, which the byte comparisons
  // depend on. An existing file is replaced.
  static void WriteHost(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The staging connection with KVCOMCFG.KVC and the product group in place, as a server install leaves them.
  void ConnectInstalledStaging(const char* server) {
    // The connection comes first: it supplies the volume drive letter that the configuration path
    // below is built from.
    ConnectStaging(server);
    fs::create_directories(Sys(server) / "KELVAN" / "SHARED");
    std::uint16_t status = 0;
    char path[40];
    std::snprintf(path, sizeof path, "%c:\\KELVAN\\CODE\\KVCOMCFG.KVC", g_install.staging.volumeDrive);
    ASSERT_EQ(CreateClientConfig(path, status), 0);
    ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
  }
  // A user's mail folder is named by the object ID in hex without leading zeros, so ID 0x1A gives
  // MAIL/1a. The folder is not created here.
  static fs::path MailDir(const char* server, netos::ObjectId id) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(id));
    return Sys(server) / "MAIL" / hex;
  }
  // The user name must be passed as it appears in the script, already cut to eight characters. The
  // "%1" and "%d%%" texts come through unchanged, although the WRITE line that holds "%d%%" also
  // has its "%s" filled with the server.
  static std::string DosBlock(const char* user, const char* server) {
    return std::string("\r\n;***** Software Distribution Client Parameters.\r\nMAP INS S16:=") + server +
           "/SYS:KELVAN\\USER\r\nSET KVSRV=\"" + server + "\"\r\n\r\nIF \"%1\"==\"\" GOTO DONE\r\nWRITE \"" + server +
           " at %d%%\"\r\n\r\nPCCOMPATIBLE\r\n#KVWSI " + user + " " + server +
           "\r\n;***** END of Software Distribution Client Parameters.\r\n";
  }
  // Unlike the DOS block, this one has no PCCOMPATIBLE line and no added #KVWSI line: the KVWSI2
  // command comes from the template itself, with the user before the server.
  static std::string Os2Block(const char* user, const char* server) {
    return std::string("\r\n;***** Software Distribution Client Parameters.\r\nMAP INS S16:=") + server +
           "/SYS:KELVAN\\OS2\r\nKVWSI2 " + user + " " + server +
           "\r\nSET X=%s\r\n\r\n;***** END of Software Distribution Client Parameters.\r\n";
  }
};

// LONGUSERNAME has twelve characters, so the scripts must show its first eight, LONGUSER, while
// the full name is still what the call receives.
TEST_F(ClientInstallTest, LoginScriptsGetTheBlockOnTopOnceAndKeepTheUsersLines) {
  ConnectStaging("STAGE1");
  const netos::ObjectId id = MakeUser("STAGE1", "LONGUSERNAME", "PW");
  const fs::path mail = MailDir("STAGE1", id);
  fs::create_directories(mail);
  // The "%" texts in the user's own lines would be altered if the install ever passed old script
  // text through a format call.
  const std::string ownDos = "MAP F:=SYS:\r\nREM 50% of 100%s\r\n", ownOs2 = "REM os2 %s\r\n";
  WriteHost(mail / "LOGIN", ownDos);
  WriteHost(mail / "LOGIN.OS2", ownOs2);

  ASSERT_EQ(WriteClientLoginScripts("LONGUSERNAME", id), 0);
  // The two scripts are joined differently: a blank line separates the DOS block from the user's
  // lines, while the OS/2 block is followed by them directly.
  const std::string dos = DosBlock("LONGUSER", "STAGE1") + "\r\n" + ownDos;
  const std::string os2 = Os2Block("LONGUSER", "STAGE1") + ownOs2;
  EXPECT_EQ(ReadHostFile(mail / "LOGIN"), dos);
  EXPECT_EQ(ReadHostFile(mail / "LOGIN.OS2"), os2);

  // A second install replaces its own block instead of stacking another above it.
  ASSERT_EQ(WriteClientLoginScripts("LONGUSERNAME", id), 0);
  // Comparing with the same strings as after the first run also proves that the blank line between
  // block and user text does not pile up with repeated installs.
  EXPECT_EQ(ReadHostFile(mail / "LOGIN"), dos);
  EXPECT_EQ(ReadHostFile(mail / "LOGIN.OS2"), os2);
  EXPECT_FALSE(fs::exists(mail / "LOGDOS"));
  EXPECT_FALSE(fs::exists(mail / "LOGOS2"));

  // A user without scripts gets the block alone.
  const netos::ObjectId fresh = MakeUser("STAGE1", "NEWBIE", "PW");
  fs::create_directories(MailDir("STAGE1", fresh));
  ASSERT_EQ(WriteClientLoginScripts("NEWBIE", fresh), 0);
  EXPECT_EQ(ReadHostFile(MailDir("STAGE1", fresh) / "LOGIN"), DosBlock("NEWBIE", "STAGE1"));
  EXPECT_EQ(ReadHostFile(MailDir("STAGE1", fresh) / "LOGIN.OS2"), Os2Block("NEWBIE", "STAGE1"));
}

TEST_F(ClientInstallTest, AnInstallVolumeOtherThanSysTakesThePlaceOfSysInTheFilledLines) {
  ConnectStaging("STAGE1");
  // The volume name is changed after connecting, so only the name differs from the usual setup;
  // the scripts still go to MAIL on the same server.
  std::snprintf(g_install.staging.volumeName, sizeof g_install.staging.volumeName, "DATA");
  const netos::ObjectId id = MakeUser("STAGE1", "ANNA", "PW");
  fs::create_directories(MailDir("STAGE1", id));
  ASSERT_EQ(WriteClientLoginScripts("ANNA", id), 0);
  // DosBlock does not fit here. With a volume other than SYS the filled lines come out in upper
  // case, so "at %d%%" turns into "AT %D%%", while the lines without a filled placeholder are
  // copied as they are.
  EXPECT_EQ(ReadHostFile(MailDir("STAGE1", id) / "LOGIN"),
            "\r\n;***** Software Distribution Client Parameters.\r\nMAP INS S16:=STAGE1/DATA:KELVAN\\USER\r\n"
            "SET KVSRV=\"STAGE1\"\r\n\r\nIF \"%1\"==\"\" GOTO DONE\r\nWRITE \"STAGE1 AT %D%%\"\r\n\r\nPCCOMPATIBLE\r\n"
            "#KVWSI ANNA STAGE1\r\n;***** END of Software Distribution Client Parameters.\r\n");
  EXPECT_EQ(ReadHostFile(MailDir("STAGE1", id) / "LOGIN.OS2"),
            "\r\n;***** Software Distribution Client Parameters.\r\nMAP INS S16:=STAGE1/DATA:KELVAN\\OS2\r\n"
            "KVWSI2 ANNA STAGE1\r\nSET X=%s\r\n\r\n;***** END of Software Distribution Client Parameters.\r\n");
  EXPECT_NE(Log().find("Error replacing vol SYS with current volume in login script!"), std::string::npos)
      << "the filled lines without a SYS: path are logged";
}

TEST_F(ClientInstallTest, AScriptThatCannotBeReadOrAMissingTemplateLeavesTheUsersScripts) {
  ConnectStaging("STAGE1");
  const netos::ObjectId id = MakeUser("STAGE1", "ANNA", "PW");
  const fs::path mail = MailDir("STAGE1", id);
  fs::create_directories(mail);
  WriteHost(mail / "LOGIN", "MAP F:=SYS:\r\n");
  char path[60];
  // The DOS name of the same LOGIN file that MailDir gives as a host path; it is needed because
  // the lock below is taken through the DOS layer.
  std::snprintf(path, sizeof path, "%c:\\MAIL\\%lx\\LOGIN", g_install.staging.sysDrive, static_cast<unsigned long>(id));
  {
    dos::TDosFile holder;  // another program holds the script
    // Denying all sharing makes the install's own open of LOGIN fail. The enclosing scope must end
    // before the next install, whose DOS part has to read this file.
    ASSERT_EQ(dos::OpenFile(path, dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, holder), dos::DOS_OK);
    EXPECT_EQ(WriteClientLoginScripts("ANNA", id), -1);
  }
  EXPECT_EQ(ReadHostFile(mail / "LOGIN"), "MAP F:=SYS:\r\n");
  EXPECT_FALSE(fs::exists(mail / "LOGDOS"));

  // The DOS script is handled before the OS/2 one, so with just the OS/2 template gone the call
  // returns -1 after LOGIN has already been rewritten. A failure does not undo the earlier part.
  fs::remove(Sys("DIST") / "KELVAN" / "LOGIN.OS2");
  EXPECT_EQ(WriteClientLoginScripts("ANNA", id), -1);
  EXPECT_EQ(ReadHostFile(mail / "LOGIN"), DosBlock("ANNA", "STAGE1") + "\r\nMAP F:=SYS:\r\n") << "the DOS part is done";
  EXPECT_FALSE(fs::exists(mail / "LOGIN.OS2"));
}

// One pass through the dialog with four kinds of client: users added now (ANNA, BORIS), a name
// without a user (ZED), one registered earlier and kept (CARL), and one removed (DORA).
TEST_F(ClientInstallTest, NewClientsGetRightsGroupScriptsAndConfigEntryAndTheDatabasesFollowTheChoice) {
  ConnectInstalledStaging("STAGE1");
  const netos::ObjectId anna = MakeNetworkUser("STAGE1", "ANNA");
  MakeNetworkUser("STAGE1", "BORIS");
  MakeNetworkUser("STAGE1", "CARL");
  MakeUser("STAGE1", "KRSDSYS", "PW");
  AddClient("CARL", "STAGE2");
  AddClient("CARL", "STAGE1", 0x1111);  // registered while STAGE1 was a relay server
  AddClient("DORA", "STAGE1");
  AddClient("DORA", "STAGE2");
  AddMap("DORA", "DORA");

  // ZED is typed in lower case and taken in upper case, and needs the warning confirmed because no
  // such user exists. Its login script then fails for lack of an object ID, but this is only
  // reported: the install goes on and still returns 0.
  const std::string error =
      Drive({ui::Wait(CLIENT_DIALOG), ui::Show(ID_SELECT_AVAILABLE), ui::Show(ID_SELECT_SELECTED),
             ui::Select(ID_SELECT_AVAILABLE, "ANNA"), ui::Select(ID_SELECT_AVAILABLE, "BORIS", true), ui::Click(ID_SELECT_ADD),
             ui::Type(ID_CLIENT_NAME, "zed"), ui::Key({VK_RETURN}, ID_CLIENT_NAME), ui::Wait(CLIENT_WARN_DIALOG),
             ui::Click(IDOK), ui::Select(ID_SELECT_SELECTED, "DORA"), ui::Click(ID_SELECT_DELETE),
             ui::Show(ID_SELECT_SELECTED), ui::Click(IDOK), ui::Wait(STATUS_DIALOG),
             ui::ExpectMessageBox("Could not modify login script for client ZED, Could not get object ID. Error = " +
                                      std::to_string(KR_NO_SUCH_OBJECT),
                                  STATUS_CAPTION, IDOK)},
            [] { EXPECT_EQ(InstallClients(nullptr), 0); });
  ASSERT_EQ(error, "");
  EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 101 \"ANNA\" \"BORIS\" \"CARL\" \"SUPERVISOR\""),
            transcript_.end())
      << "no system user is offered";
  // The "* " marks the clients added in this dialog. CARL was registered before and has no mark,
  // and DORA has already left the list.
  EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 102 \"* ANNA\" \"* BORIS\" \"* ZED\" \"CARL\""),
            transcript_.end());

  // Each entry reads client@server/flags in decimal. CARL's 0x1111 at STAGE1 is 4369 and becomes
  // 4368, or 0x1110: just the lowest bit is cleared.
  EXPECT_EQ(Clients(), (std::vector<std::string>{"ANNA@STAGE1/0", "BORIS@STAGE1/0", "CARL@STAGE1/4368", "CARL@STAGE2/0",
                                                 "DORA@STAGE2/0", "ZED@STAGE1/0"}))
      << "a relay client keeps its other bits; the clients of the same names on the other server stay";
  // The map record is keyed by client name alone, so DORA's goes even though DORA stays registered
  // at STAGE2.
  EXPECT_EQ(Maps(), std::vector<std::string>{});
  EXPECT_EQ(ConfigClients("STAGE1"), (std::vector<std::string>{"ZED", "BORIS", "ANNA"}))
      << "only the clients added now, the unknown one included, in install order";

  // The membership queries below carry no server argument; they go to whichever connection was
  // selected last.
  KrUseConnection(g_install.staging.connection);
  EXPECT_EQ(KrIsMemberOfSet("ANNA", OT_USER, "GROUPS_I'M_IN", PRODUCT_GROUP, OT_GROUP), KR_SUCCESS);
  EXPECT_EQ(KrIsMemberOfSet("ANNA", OT_USER, "SECURITY_EQUALS", PRODUCT_GROUP, OT_GROUP), KR_SUCCESS);
  EXPECT_NE(KrIsMemberOfSet("CARL", OT_USER, "GROUPS_I'M_IN", PRODUCT_GROUP, OT_GROUP), KR_SUCCESS) << "CARL was there";
  std::unique_ptr<netos::TServer> server;
  ASSERT_EQ(netos::TServer::Open("STAGE1", server), KR_SUCCESS);
  std::vector<std::string> rights;
  // Other objects have trustee entries on this server too, so the list is narrowed to ANNA's and
  // then sorted, which makes the comparison independent of the server's order.
  for (const netos::TrusteeEntry& entry : server->ListTrustees())
    if (entry.objectId == anna) rights.push_back(entry.path + "=" + std::to_string(entry.rights));
  std::sort(rights.begin(), rights.end());
  char mail[24];
  // Trustee paths spell the ID in upper-case hex, unlike the lower-case folder name from MailDir.
  std::snprintf(mail, sizeof mail, "MAIL\\%lX=219", static_cast<unsigned long>(anna));
  // The configuration file has its own entry because it needs one bit more than KELVAN grants: 67
  // is 65 plus 2.
  EXPECT_EQ(rights, (std::vector<std::string>{"KELVAN=65", "KELVAN\\CODE\\KVCOMCFG.KVC=67", "KELVAN\\SHARED=219", mail}));
  EXPECT_EQ(ReadHostFile(MailDir("STAGE1", anna) / "LOGIN"), DosBlock("ANNA", "STAGE1"));
}

// ANNABELLA and ANNABELLE both shorten to ANNABELL, so adding the second while the first is a
// client must open the conflict dialog.
TEST_F(ClientInstallTest, NameClashesOfEightCharactersAskForAnotherNameAndMapItToTheUser) {
  ConnectInstalledStaging("STAGE1");
  MakeNetworkUser("STAGE1", "ANNABELLA");
  MakeNetworkUser("STAGE1", "ANNABELLE");
  AddClient("ANNABELLA", "STAGE1");
  // OK with an empty name leaves the conflict dialog open, so the next step can type into it. The
  // message at the end names ANNABELLA, the user ANNIE is mapped to, and not ANNIE.
  const std::vector<ui::TStep> steps{
      ui::Wait(CLIENT_DIALOG), ui::Select(ID_SELECT_AVAILABLE, "ANNABELLE"), ui::Click(ID_SELECT_ADD),
      ui::Wait(NAME_CONFLICT_DIALOG), ui::Show(ID_CONFLICT_EXISTING), ui::SetText(ID_CONFLICT_NAME, ""), ui::Click(IDOK),
      ui::Type(ID_CONFLICT_NAME, "annie"), ui::Click(IDOK),
      // The same name again: the entry added before clashes with it, and Cancel leaves it out.
      ui::Select(ID_SELECT_AVAILABLE, "ANNABELLE"), ui::Click(ID_SELECT_ADD), ui::Wait(NAME_CONFLICT_DIALOG),
      ui::Click(IDCANCEL), ui::Show(ID_SELECT_SELECTED), ui::Click(IDOK), ui::Wait(STATUS_DIALOG),
      ui::ExpectMessageBox("Could not modify login script for client ANNABELLA, Error = -1", STATUS_CAPTION, IDOK)};
  // Without the DOS template the script step fails with -1, which makes the install report whose
  // scripts it was working on.
  fs::remove(Sys("DIST") / "KELVAN" / "LOGIN.DOS");
  ASSERT_EQ(Drive(steps, [] { EXPECT_EQ(InstallClients(nullptr), 0); }), "");
  EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 502 \"ANNABELLA\""), transcript_.end());
  EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 102 \"* ANNIE\" \"ANNABELLA\""), transcript_.end());
  EXPECT_EQ(Clients(), (std::vector<std::string>{"ANNABELLA@STAGE1/0", "ANNIE@STAGE1/0"}));
  EXPECT_EQ(Maps(), std::vector<std::string>{"ANNIE=ANNABELLA"}) << "the renamed client logs in as the user it clashed with";
  EXPECT_EQ(ConfigClients("STAGE1"), std::vector<std::string>{"ANNIE"});
}

TEST_F(ClientInstallTest, CancelAndARefusedWarningChangeNothingAndDelAllRemovesTheServersClients) {
  ConnectInstalledStaging("STAGE1");
  MakeUser("STAGE1", "ANNA", "PW");
  AddClient("ANNA", "STAGE1");
  AddClient("BORIS", "STAGE1");
  AddClient("BORIS", "STAGE2");
  AddMap("BORIS", "BORIS");
  AddMap("ANNA", "ANNA");
  // Refusing the warning drops just the typed name and returns to the client dialog; the second
  // Cancel ends the dialog, and the install returns -1.
  ASSERT_EQ(Drive({ui::Wait(CLIENT_DIALOG), ui::Type(ID_CLIENT_NAME, "ghost"), ui::Key({VK_RETURN}, ID_CLIENT_NAME),
                   ui::Wait(CLIENT_WARN_DIALOG), ui::Click(IDCANCEL), ui::Show(ID_SELECT_SELECTED), ui::Click(IDCANCEL)},
                  [] { EXPECT_EQ(InstallClients(nullptr), -1); }),
            "");
  EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 102 \"ANNA\" \"BORIS\""), transcript_.end());
  EXPECT_EQ(Clients(), (std::vector<std::string>{"ANNA@STAGE1/0", "BORIS@STAGE1/0", "BORIS@STAGE2/0"}));

  // "Delete all" covers the clients of the connected server. BORIS is also registered at STAGE2,
  // and that record must survive.
  ASSERT_EQ(Drive({ui::Wait(CLIENT_DIALOG), ui::Click(ID_SELECT_DELETE_ALL), ui::Click(IDOK), ui::Wait(STATUS_DIALOG)},
                  [] { EXPECT_EQ(InstallClients(nullptr), 0); }),
            "");
  EXPECT_EQ(Clients(), std::vector<std::string>{"BORIS@STAGE2/0"});
  EXPECT_EQ(Maps(), std::vector<std::string>{}) << "the map records of the removed clients go with them";
}

TEST_F(ClientInstallTest, AClientAlreadyInTheConfigFileIsReportedWithItsStatus) {
  ConnectInstalledStaging("STAGE1");
  // The file stores eight characters, so LONGCLIENTNAME is entered as LONGCLIE and the second call
  // collides with it. The duplicate comes back as its own status, not as a general failure.
  EXPECT_EQ(AddClientToConfig("LONGCLIENTNAME"), 0);
  EXPECT_EQ(AddClientToConfig("LONGCLIE"), CLIENT_CONFIG_DUPLICATE_CLIENT);
  EXPECT_EQ(ConfigClients("STAGE1"), std::vector<std::string>{"LONGCLIE"});
  fs::remove(Sys("STAGE1") / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
  EXPECT_NE(AddClientToConfig("OTHER"), 0);
}

}  // namespace
}  // namespace installer
