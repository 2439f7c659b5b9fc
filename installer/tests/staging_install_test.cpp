// Button 103 on a real network: a distribution server with its installation image, a new staging
// server installed on a volume of its own with its clients, a server outside the object database
// marked as a relay server, an installed staging server re-visited (clients only, or keeping its
// user files), and a relay server converted.
#include "installer/staging_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "installer/client_config.h"
#include "installer/client_install.h"
#include "installer/file_tree.h"
#include "installer/install_state.h"
#include "installer/installer_app.h"
#include "installer/installer_resources.h"
#include "installer/login_dialogs.h"
#include "installer/relay_convert.h"
#include "installer/server_connection.h"
#include "installer/tests/staging_world.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using testing::operator+;
using ui::Click;
using ui::Select;
using ui::Wait;

// Starts with a blank because Final joins it straight onto the sentence before it.
constexpr const char* KLM_NOTE =
    " Note, that for the server to be fully installed, you must type KRSDRUN at the server to load the KLMs.";

// A client configuration file with its header and no record.
const std::string BARE_CLIENT_CONFIG("\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);

// Turns a path from the file tables into one on the host: KELVAN\USER\KVWSI.EXE becomes
// KELVAN/USER/KVWSI.EXE below root.
fs::path HostPath(const fs::path& root, std::string_view dosPath) {
  std::string name(dosPath);
  std::replace(name.begin(), name.end(), '\\', '/');
  return root / name;
}

// Runs InstallStagingServers as a whole, from the choice of servers to the last message box. SetUp
// lays out what a distribution-server install leaves behind. Each test then joins the step lists
// from Choose, Login and ClientSteps with the dialogs special to its case, in the order in which
// the installer opens them, and Run plays them. Afterwards the databases, the servers' volumes and
// the attachments are compared.
class StagingInstallTest : public testing::TStagingWorld {
 protected:
  void SetUp() override {
    TStagingWorld::SetUp();
    SetServerVersionFlags();
    // The installation image a distribution-server install left, every file holding its own path,
    // and the live login-script templates.
    const fs::path image = Sys("DIST") / "KELVAN" / "KVINST";
    for (std::uint16_t list = 0; list < FILE_LIST_COUNT; ++list)
      for (const char* path : FileListPaths(static_cast<FileListId>(list))) Write(HostPath(image, path), path);
    std::uint16_t status = 0;
    // The loop above gave this file its own path as content. Clients are appended to it later, so
    // it is replaced by a real configuration file with a proper header.
    fs::remove(image / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
    ASSERT_EQ(CreateClientConfig(std::string(1, g_install.dist.volumeDrive) + ":\\KELVAN\\KVINST\\KELVAN\\CODE\\KVCOMCFG.KVC",
                                 status),
              0);
    Write(Sys("DIST") / "KELVAN" / "LOGIN.DOS", "MAP INS S16:=%s/SYS:KELVAN\\USER\r\nSET KVSRV=%s\r\n");
    Write(Sys("DIST") / "KELVAN" / "LOGIN.OS2", "MAP S16:=%s/SYS:KELVAN\r\nKVWSI2 %s %s\r\n");
    // Both staging servers need a start-up file with a line of its own, since the install adds its
    // command after what is there.
    for (const char* server : {"STAGE1", "STAGE2"}) Write(Sys(server) / "SYSTEM" / "AUTOEXEC.KCF", "LOAD CLIB\r\n");
    MakeNetworkUser("STAGE1", "ANNA");
    main_ = std::make_unique<TInstallMainDialog>();
    ASSERT_TRUE(main_->Create());
  }
  void TearDown() override {
    // The dialog is destroyed while the world it was created in still stands.
    main_.reset();
    TStagingWorld::TearDown();
  }
  static void Write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // Returns the error text of Drive; an empty string means that every step found its dialog.
  std::string Run(const std::vector<ui::TStep>& steps) {
    return Drive(steps, [&] { InstallStagingServers(main_.get()); });
  }
  static std::vector<ui::TStep> Choose(std::vector<const char*> available, std::vector<const char*> typed = {}) {
    std::vector<ui::TStep> steps{Wait(STAGING_SELECT_DIALOG)};
    // At the first name the list holds only the Wait step, so the third argument is false and the
    // selection starts anew. For later names it is true and they are added to the selection.
    for (const char* name : available) steps.push_back(Select(ID_SELECT_AVAILABLE, name, steps.size() > 1));
    // With nothing selected the Add button is not pressed; a server can also come from the typed
    // names alone.
    if (!available.empty()) steps.push_back(Click(ID_SELECT_ADD));
    for (const char* name : typed) {
      steps.push_back(ui::Type(ID_SERVER_NAME, name));
      steps.push_back(ui::Key({VK_RETURN}, ID_SERVER_NAME));
    }
    steps.push_back(Click(IDOK));
    return steps;
  }
  static std::vector<ui::TStep> Login() {
    return {Wait(STAGING_LOGIN_DIALOG), ui::Type(ID_SLOGIN_USER, "supervisor"),
            ui::Type(ID_SLOGIN_PASSWORD, netos::testing::SUPERVISOR_PASSWORD), Click(IDOK)};
  }
  // Follows the same pattern as Choose. An empty list of names presses OK with no client chosen,
  // and the status dialog is still awaited.
  static std::vector<ui::TStep> ClientSteps(std::vector<const char*> names) {
    std::vector<ui::TStep> steps{Wait(CLIENT_DIALOG)};
    for (const char* name : names) steps.push_back(Select(ID_SELECT_AVAILABLE, name, steps.size() > 1));
    if (!names.empty()) steps.push_back(Click(ID_SELECT_ADD));
    steps.push_back(Click(IDOK));
    steps.push_back(Wait(STATUS_DIALOG));
    return steps;
  }
  static std::string Final(const char* text) { return std::string(text) + KLM_NOTE; }
  // Tells whether the workstation still holds a connection to the server, which shows if a turn
  // disconnected properly.
  static bool Attached(const char* server) {
    std::uint16_t connection = 0;
    return KrFindServerConnection(server, connection) == KR_SUCCESS;
  }

  std::unique_ptr<TInstallMainDialog> main_;
};

TEST_F(StagingInstallTest, WithoutTheDistributionServerLoginNothingIsChosen) {
  // Clearing the flag is enough to be refused, although the connection itself still exists. The
  // message box is the only step, so no dialog may open.
  g_install.loggedIn = false;
  EXPECT_EQ(Run({ui::ExpectMessageBox("You must be logged in to the Distribution\nServer before making this selection.",
                                      STATUS_CAPTION, IDOK)}),
            "");
}

TEST_F(StagingInstallTest, ANewStagingServerIsInstalledOnItsVolumeAndARelayServerIsMarked) {
  const HCURSOR normal = GetCursor();
  // STAGE1 goes through login, volume, install and clients. OLDMRY was typed and is not in the
  // object database, so it gets no login: its own dialog leads straight to the marking. STAGE1 can
  // be chosen there as the adjacent server.
  const std::string error = Run(
      Choose({"STAGE1"}, {"oldmry"}) + Login() +
      std::vector<ui::TStep>{Wait(VOLUME_DIALOG), Select(ID_VOLUME_LIST, "DATA"), Click(IDOK), Wait(STATUS_DIALOG),
                             ui::ExpectMessageBox(Final("Server STAGE1 was successfully installed as a Staging Server."),
                                                  STATUS_CAPTION, IDOK)} +
      ClientSteps({"ANNA"}) +
      std::vector<ui::TStep>{Wait(NOT_IN_OBJECT_DB_DIALOG), Click(IDOK), Wait(ADJACENT_SERVER_DIALOG),
                             Select(ID_ADJ_LIST, "STAGE1"), Click(IDOK), Wait(RELAY_CLIENTS_DIALOG), Click(IDOK),
                             ui::ExpectMessageBox("Marking MRY OLDMRY was successful.", "STATUS", IDOK)});
  ASSERT_EQ(error, "") << Log();
  EXPECT_EQ(GetCursor(), normal) << "no hour-glass is left up";

  EXPECT_EQ(Servers(), (std::vector<std::string>{"OLDMRY>STAGE1/1", "STAGE1>/0"}));
  EXPECT_EQ(Clients(), std::vector<std::string>{"ANNA@STAGE1/0"});
  const fs::path data = VolumeFolder("STAGE1", "DATA");
  EXPECT_TRUE(fs::is_directory(data / "KELVAN" / "DISTRIB" / "RECV")) << "the tree is on the chosen volume";
  EXPECT_FALSE(fs::exists(Sys("STAGE1") / "KELVAN"));
  // Every file of the image holds its own path, so this content proves which source file was
  // copied.
  EXPECT_EQ(ReadHostFile(data / "KELVAN" / "USER" / "KVWSI.EXE"), "KELVAN\\USER\\KVWSI.EXE");
  const std::string config = ReadHostFile(Sys("STAGE1") / "SYSTEM" / "KVSRVCFG.NET");
  ASSERT_EQ(config.size(), 1316u + 308u);
  EXPECT_STREQ(config.c_str() + 8, "DATA");
  // The entry follows the header of 1316 bytes and has the server name at its offset 4, that is at
  // 1320.
  EXPECT_STREQ(config.c_str() + 1316 + 4, "DIST");
  // The content names the source: TRGO312.KCF was put in place under the name KRSDRUN.KCF, and the
  // next check makes sure that no copy stays under the old name.
  EXPECT_EQ(ReadHostFile(Sys("STAGE1") / "SYSTEM" / "KRSDRUN.KCF"), "SYSTEM\\TRGO312.KCF");
  EXPECT_FALSE(fs::exists(Sys("STAGE1") / "SYSTEM" / "TRGO312.KCF"));
  EXPECT_NE(ReadHostFile(Sys("STAGE1") / "SYSTEM" / "AUTOEXEC.KCF").find("\r\nKRSDRUN"), std::string::npos);
  EXPECT_EQ(ConfigClients("STAGE1"), std::vector<std::string>{}) << "KVCOMCFG.KVC is on the install volume";
  const std::string clientConfig = ReadHostFile(data / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
  EXPECT_NE(clientConfig.find("ANNA"), std::string::npos);

  // The installer has disconnected by now, so the test logs in again. The calls below take no
  // connection and work on the current one.
  KrUseConnection(LoginAs("STAGE1", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD));
  std::uint32_t id = 0;
  for (const char* user : {"KRSDSYS", "KELVAN"}) EXPECT_EQ(KrLookupObjectId(user, netos::OT_USER, id), KR_SUCCESS) << user;
  EXPECT_EQ(KrIsMemberOfSet("ANNA", netos::OT_USER, "GROUPS_I'M_IN", "KELVAN", netos::OT_GROUP), KR_SUCCESS);
  // One hit for each pattern is enough. The scan value is set anew for each, so the second search
  // does not go on from the first.
  for (const char* pattern : {"*_SMQ", "*_SFQ"}) {
    std::uint32_t scan = 0xFFFFFFFF;
    char name[48];
    std::uint16_t type = 0;
    std::uint8_t hasProperties = 0, flags = 0, security = 0;
    EXPECT_EQ(KrScanObjects(pattern, netos::OT_JOB_QUEUE, scan, name, type, hasProperties, flags, security), KR_SUCCESS)
        << pattern;
  }
  ASSERT_EQ(KrLookupObjectId("ANNA", netos::OT_USER, id), KR_SUCCESS);
  char mail[40];
  // The mail folder is named after the user's object id in hexadecimal without leading zeros: an
  // id of 0x1A would give MAIL/1a/LOGIN. The lookup just above must come first, as id still holds
  // the last value from the loop.
  std::snprintf(mail, sizeof mail, "MAIL/%lx/LOGIN", static_cast<unsigned long>(id));
  EXPECT_NE(ReadHostFile(Sys("STAGE1") / mail).find("#KVWSI ANNA STAGE1"), std::string::npos);
}

TEST_F(StagingInstallTest, AnInstalledStagingServerGetsOnlyItsClientsOrKeepsItsUserFiles) {
  struct TCase {
    const char* name;
    std::vector<ui::TStep> choice;  // in DLG_SRVUPG1 and after it
    bool installed;                 // the server steps ran
    std::vector<std::string> clients;
  };
  // The same installed server is visited three times: clients alone, a new install that keeps the
  // user files but adds no client, and a cancel that must change nothing.
  const TCase cases[] = {
      {"clients only", std::vector<ui::TStep>{Click(ID_UPGRADE_CLIENTS_ONLY)} + ClientSteps({"ANNA"}), false, {"ANNA"}},
      {"keep the user files",
       std::vector<ui::TStep>{Click(IDOK), Wait(STATUS_DIALOG),
                              ui::ExpectMessageBox(Final("Server STAGE1 was successfully installed as a Staging Server."),
                                                   STATUS_CAPTION, IDOK)} +
           ClientSteps({}),
       true,
       {}},
      {"cancelled", {Click(IDCANCEL)}, false, {}},
  };
  {
    std::unique_ptr<netos::TServer> server;  // the group an earlier install made
    // The server object lives only within this block, so it is released before the installer runs.
    ASSERT_EQ(netos::TServer::Open("STAGE1", server), KR_SUCCESS);
    ASSERT_EQ(server->CreateObject("KELVAN", netos::OT_GROUP, 0, 0x31), KR_SUCCESS);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Sys("STAGE1") / "KELVAN");
    // The UPGRADE folder beside CODE is what makes this an installed staging server. Without it
    // the server would count as a relay server and bring up the other dialog.
    fs::create_directories(Sys("STAGE1") / "KELVAN" / "CONTROL" / "UPGRADE");
    Write(Sys("STAGE1") / "KELVAN" / "CODE" / "KVAUTO.USR", "OWN\r\n");
    // A file with only a header is enough for clients to be appended, and it makes sure that
    // ConfigClients starts from none.
    Write(Sys("STAGE1") / "KELVAN" / "CODE" / "KVCOMCFG.KVC", BARE_CLIENT_CONFIG);
    ASSERT_EQ(Run(Choose({"STAGE1"}) + Login() + std::vector<ui::TStep>{Wait(STAGING_UPGRADE_DIALOG)} + c.choice), "")
        << Log();
    // KVWSI.EXE comes only with the copied tree, and the tree was removed at the start of the
    // case, so its presence shows whether the server steps ran.
    EXPECT_EQ(fs::exists(Sys("STAGE1") / "KELVAN" / "USER" / "KVWSI.EXE"), c.installed);
    // Only the start is compared, so lines may be added after the user's own, but those must not
    // be replaced.
    EXPECT_EQ(ReadHostFile(Sys("STAGE1") / "KELVAN" / "CODE" / "KVAUTO.USR").starts_with("OWN\r\n"), true)
        << "the server-name lists are kept";
    EXPECT_EQ(ConfigClients("STAGE1"), c.clients);
    EXPECT_FALSE(Attached("STAGE1")) << "every turn ends disconnected";
    ASSERT_EQ(CreateServerListDb(g_install.dist.volumeDrive), RCT_STATUS_OK);  // the next choice starts afresh
    ASSERT_EQ(CreateClientListDb(g_install.dist.volumeDrive), RCT_STATUS_OK);
  }
}

TEST_F(StagingInstallTest, ARelayServerIsUpgradedOrKeptAsARelayServer) {
  // Sets up STAGE2 as a relay server twice over: on its volume, with CODE but no CONTROL/UPGRADE,
  // and in the database, with mark 1 and STAGE1 as its neighbour. It is called before each run
  // because the first run converts the server.
  auto makeRelay = [&] {
    fs::remove_all(Sys("STAGE2") / "KELVAN");
    Write(Sys("STAGE2") / "KELVAN" / "CODE" / "KVCOMCFG.KVC", BARE_CLIENT_CONFIG);
    ASSERT_EQ(CreateServerListDb(g_install.dist.volumeDrive), RCT_STATUS_OK);
    AddServer("STAGE2", "STAGE1", 1);
  };
  makeRelay();
  ASSERT_EQ(Run(Choose({"STAGE2"}) + Login() +
                std::vector<ui::TStep>{Wait(RELAY_UPGRADE_DIALOG), Click(IDOK), Wait(STATUS_DIALOG),
                                       ui::ExpectMessageBox(Final("MRY server STAGE2 was successfully upgraded to Staging Server."),
                                                            STATUS_CAPTION, IDOK)} +
                ClientSteps({})),
            "")
      << Log();
  EXPECT_EQ(Servers(), std::vector<std::string>{"STAGE2>/0"}) << "the relay mark and the adjacent server are gone";
  EXPECT_TRUE(fs::exists(Sys("STAGE2") / "KELVAN" / "USER" / "KVWSI.EXE"));
  // STAGE1 got TRGO312.KCF in the test above, so the start-up file is chosen for each server.
  EXPECT_EQ(ReadHostFile(Sys("STAGE2") / "SYSTEM" / "KRSDRUN.KCF"), "SYSTEM\\TRGO.KCF");

  makeRelay();
  // STAGE2 is handled first although STAGE1 is chosen first, so the one full login belongs to
  // STAGE2 and the cancelled one at the end to STAGE1. Ticking the check box keeps STAGE2 a relay
  // server and leads to the marking dialogs.
  ASSERT_EQ(Run(Choose({"STAGE1", "STAGE2"}) + Login() +
                std::vector<ui::TStep>{Wait(RELAY_UPGRADE_DIALOG), ui::Check(ID_UPGRADE_CHECK), Click(IDOK),
                                       Wait(ADJACENT_SERVER_DIALOG), Select(ID_ADJ_LIST, "STAGE1"), Click(IDOK),
                                       Wait(RELAY_CLIENTS_DIALOG), Click(IDOK),
                                       ui::ExpectMessageBox("MRY server STAGE2 was succesfully marked.", "STATUS", IDOK),
                                       Wait(STAGING_LOGIN_DIALOG), Click(IDCANCEL)}),
            "");
  // The choice itself has already written STAGE1 to the database with mark 0, so its row is there
  // even though its login was cancelled.
  EXPECT_EQ(Servers(), (std::vector<std::string>{"STAGE1>/0", "STAGE2>STAGE1/1"}));
  EXPECT_FALSE(Attached("STAGE2"));
  EXPECT_FALSE(Attached("STAGE1")) << "a cancelled login leaves the server alone";
}

TEST_F(StagingInstallTest, TheDistributionServerAsAStagingServerKeepsItsStartupFiles) {
  Write(Sys("DIST") / "SYSTEM" / "AUTOEXEC.KCF", "LOAD CLIB\r\n");
  // Both files get a content of their own, so any line added to them or copy made over them would
  // show below.
  Write(Sys("DIST") / "SYSTEM" / "KRSDRUN.KCF", "the distribution server's\r\n");
  ASSERT_EQ(Run(Choose({"DIST"}) + Login() +
                std::vector<ui::TStep>{Wait(VOLUME_DIALOG), Select(ID_VOLUME_LIST, "SYS"), Click(IDOK), Wait(STATUS_DIALOG),
                                       ui::ExpectMessageBox(Final("Server DIST was successfully installed as a Staging Server."),
                                                            STATUS_CAPTION, IDOK)} +
                ClientSteps({})),
            "")
      << Log();
  EXPECT_EQ(ReadHostFile(Sys("DIST") / "SYSTEM" / "AUTOEXEC.KCF"), "LOAD CLIB\r\n");
  EXPECT_EQ(ReadHostFile(Sys("DIST") / "SYSTEM" / "KRSDRUN.KCF"), "the distribution server's\r\n");
  // The installer works here on a connection that already belongs to the distribution login.
  // Ending the staging turn must not log it out, or later choices would be refused as in the first
  // test.
  EXPECT_TRUE(g_install.loggedIn);
  EXPECT_TRUE(Attached("DIST")) << "the distribution server's own connection stays";
}

}  // namespace
}  // namespace installer
