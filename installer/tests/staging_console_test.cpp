// What the staging install leaves for the console: its distribution list editor, reading the same
// databases, offers the chosen staging servers and the marked relay server, each with its clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "common/database_files.h"
#include "console/app/console_resources.h"
#include "console/console_state.h"
#include "console/editors/dist_list_dialog.h"
#include "installer/accounts.h"
#include "installer/client_install.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/relay_convert.h"
#include "installer/server_connection.h"
#include "installer/staging_install.h"
#include "installer/tests/staging_world.h"
#include "platform/codec/codec.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using ui::Click;
using ui::Select;
using ui::Show;
using ui::Wait;

// Plays the installer's choice of servers, the marking of a relay server and the client install in
// turn, then opens the console's distribution list editor on the databases they wrote. The order
// matters: the choice fills g_stagingInstallList, from which the marking offers adjacent servers,
// and the client install needs a connected server. The list is a global, so TearDown frees it.
class StagingConsoleTest : public testing::TStagingWorld {
 protected:
  void TearDown() override {
    FreeNameListNodes(g_stagingInstallList);
    TStagingWorld::TearDown();
  }
};

TEST_F(StagingConsoleTest, TheConsolesListEditorOffersTheChosenServersWithTheirClients) {
  // The third argument of the second Select adds STAGE2 to the selection instead of replacing
  // STAGE1. "oldmry" is typed because it is not picked from the available servers.
  ASSERT_EQ(Drive({Wait(STAGING_SELECT_DIALOG), Select(ID_SELECT_AVAILABLE, "STAGE1"),
                   Select(ID_SELECT_AVAILABLE, "STAGE2", true), Click(ID_SELECT_ADD), ui::Type(ID_SERVER_NAME, "oldmry"),
                   ui::Key({VK_RETURN}, ID_SERVER_NAME), Click(IDOK)},
                  [] { TStagingSelectDialog(nullptr).Execute(); }),
            "");
  // No connection is made to OLDMRY, so its name is put into the state by hand and the marking is
  // told not to read a file from it.
  std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "OLDMRY");
  ASSERT_EQ(Drive({Wait(ADJACENT_SERVER_DIALOG), Select(ID_ADJ_LIST, "STAGE2"), Click(IDOK), Wait(RELAY_CLIENTS_DIALOG),
                   ui::Type(ID_ADJCLI_NAME, "ws10"), ui::Key({VK_RETURN}, ID_ADJCLI_NAME), Click(IDOK)},
                  [] { EXPECT_EQ(ConvertRelayServer("OLDMRY", RELAY_MARK, nullptr, false), 0); }),
            "");

  ConnectStaging("STAGE1");
  ASSERT_EQ(CreateProductGroup(PRODUCT_GROUP), 0);
  // The users must exist before the client dialog opens, since "add all" takes what the server
  // offers.
  for (const char* user : {"ANNA", "BORIS"}) MakeNetworkUser("STAGE1", user);
  for (const char* name : {"LOGIN.DOS", "LOGIN.OS2"}) std::ofstream(Sys("DIST") / "KELVAN" / name) << "REM %s\r\n";
  ASSERT_EQ(Drive({Wait(CLIENT_DIALOG), Click(ID_CLIENT_ADD_ALL), Click(IDOK), Wait(STATUS_DIALOG)},
                  [] { EXPECT_EQ(InstallClients(nullptr), 0); }),
            "");

  // Starts the console from an empty state and gives it only the two database paths, so what it
  // shows can come only from what the installer wrote.
  console::g_console = console::ConsoleState{};
  codec::CopyText(console::g_console.serverDbPath, DistDatabasePath(common::SERVER_LIST_DB_FILE));
  codec::CopyText(console::g_console.clientDbPath, DistDatabasePath(common::CLIENT_LIST_DB_FILE));
  console::RegisterConsoleResources(win::ProgramInstance());
  using D = console::TDistListDialog;
  // The clients are shown once before a server is selected and once after, to catch the list
  // changing with the selection.
  ASSERT_EQ(Drive({Wait(D::RESOURCE_NAME), Show(D::ID_AVAILABLE_SERVERS), Show(D::ID_AVAILABLE_CLIENTS),
                   Select(D::ID_AVAILABLE_SERVERS, "STAGE1"), Show(D::ID_AVAILABLE_CLIENTS), Click(IDCANCEL)},
                  [] { D(nullptr, "").Execute(); }),
            "");
  const std::vector<std::string> shown(transcript_.begin() + 1, transcript_.end());
  // Before any selection the clients are those of OLDMRY, the first server in the list. "Add all"
  // also took SUPERVISOR, whose name is cut to eight characters as SUPERVIS.
  EXPECT_EQ(shown, (std::vector<std::string>{"show 107 \"OLDMRY\" \"STAGE1\" \"STAGE2\"", "show 108 \"WS10\"",
                                             "show 108 \"ANNA\" \"BORIS\" \"SUPERVIS\""}));
}

}  // namespace
}  // namespace installer
