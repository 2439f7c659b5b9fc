// Relay servers on a real network: marking one with its adjacent staging server and its clients
// (DLG_ADJ, DLG_ADJCLI), reading the clients from its KVCOMCFG.KVC when connected, converting it
// to a staging server, and Cancel in either dialog.
#include "installer/relay_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "installer/client_config.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/tests/staging_world.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

// Runs ConvertRelayServer against the servers TStagingWorld provides and checks its result in the
// dialog lines of transcript_, the rows from Servers() and Clients(), and the configuration file
// on the server's volume. A test first fills g_stagingInstallList or the databases, then either
// connects the server or only puts its name in g_install.staging, and scripts the dialogs through
// Drive. The last argument of the call is true in the tests where ConnectStaging has run and false
// where the server is only named.
class RelayConvertTest : public testing::TStagingWorld {
 protected:
  void TearDown() override {
    // The list is a global, so it does not go away with the fixture object and has to be released
    // here.
    FreeNameListNodes(g_stagingInstallList);
    TStagingWorld::TearDown();
  }
  // The install list as the selection left it: STAGE2, OLDMRY, DIST.
  static void SelectServers() {
    for (const char* name : {"DIST", "OLDMRY", "STAGE2"}) {
      NameListNode* node = NewNameListNode(name);
      // Each node goes in front of the list, so the loop names the servers backwards: DIST enters
      // first and ends last. The expected contents of list 102 depend on this order.
      node->next = g_stagingInstallList;
      g_stagingInstallList = node;
    }
  }
  // A KVCOMCFG.KVC on the staging server's SYS volume with these clients, each with a path entry.
  static void MakeClientConfig(const std::vector<std::string>& clients, const char* pathEntry = "SYS:APPS") {
    // The folder is made under the name in g_install.staging, so that name must be set before this
    // helper runs; the tests call ConnectStaging first.
    fs::create_directories(Sys(g_install.staging.name) / "KELVAN" / "CODE");
    const std::string path = StagingVolumePath(CLIENT_CONFIG_FILE_PATH);
    std::uint16_t status = 0;
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with a
    // missing or short file.
    ASSERT_EQ(CreateClientConfig(path, status), 0);
    ASSERT_EQ(OpenClientConfig(path, status), 0);
    for (const std::string& client : clients) {
      ClientConfigRecord record;
      codec::CopyText(record.clientName, client);
      codec::CopyText(record.pathEntry, pathEntry);
      std::array<std::uint8_t, CLIENT_CONFIG_RECORD_SIZE> bytes{};
      codec::Encode(CLIENT_CONFIG_RECORD_LAYOUT, record, bytes);
      ASSERT_EQ(AppendClientConfigRecord(bytes, status), 0);
    }
    // No handle is passed to these calls, so the open file is state they share. It is closed here
    // before the code under test opens the same file.
    CloseClientConfig(status);
  }
  // The whole line has to match, so a list with one entry more, or with its entries in another
  // order, is not found.
  bool Shown(const std::string& line) const {
    return std::find(transcript_.begin(), transcript_.end(), line) != transcript_.end();
  }
};

TEST_F(RelayConvertTest, AServerOutsideTheObjectDatabaseIsMarkedWithItsAdjacentServerAndTypedClients) {
  SelectServers();
  std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "OLDMRY");
  AddClient("C2", "OLDMRY", 1);
  // VERYLONG is recorded under STAGE2 only. Typing the same name for OLDMRY later must add a
  // second record and leave this one as it is.
  AddClient("VERYLONG", "STAGE2");
  // 99 is neither success nor the -1 of a cancel, so a call that never ran cannot pass for a
  // success.
  int result = 99;
  // OK without a selection brings the message and leaves the dialog open for the second try.
  // "verylongname" is cut to eight characters and put in capitals as VERYLONG, and the second
  // Return adds no further entry. GONE is typed and deleted again before OK, so it never gets a
  // record.
  const std::string error = Drive(
      {ui::Wait(ADJACENT_SERVER_DIALOG), ui::Show(ID_ADJ_LIST), ui::Click(IDOK),
       ui::ExpectMessageBox("You must select an adjacent Staging Server for this MRY server. If the listbox is empty, then "
                            "you must enter the required Staging Server in the database.",
                            STATUS_CAPTION, IDOK),
       ui::Select(ID_ADJ_LIST, "STAGE2"), ui::Show(ID_ADJ_CHOSEN), ui::Click(IDOK), ui::Wait(RELAY_CLIENTS_DIALOG),
       ui::Show(ID_ADJCLI_LIST), ui::Type(ID_ADJCLI_NAME, "verylongname"), ui::Key({VK_RETURN}, ID_ADJCLI_NAME),
       ui::Key({VK_RETURN}, ID_ADJCLI_NAME), ui::Type(ID_ADJCLI_NAME, "gone"), ui::Key({VK_RETURN}, ID_ADJCLI_NAME),
       ui::Select(ID_ADJCLI_LIST, "GONE"), ui::Key({VK_DELETE}, ID_ADJCLI_LIST), ui::Select(ID_ADJCLI_LIST, "C2"),
       ui::Key({VK_DELETE}, ID_ADJCLI_LIST), ui::Show(ID_ADJCLI_LIST), ui::Click(IDOK)},
      [&] { result = ConvertRelayServer("OLDMRY", RELAY_MARK, nullptr, false); });
  ASSERT_EQ(error, "");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Shown("show 102 \"STAGE2\" \"DIST\"")) << "every other server of the choice, in install order";
  EXPECT_TRUE(Shown("show 109 \"STAGE2\""));
  EXPECT_TRUE(Shown("show 106 \"C2\"")) << "the clients recorded for it; its own file is never read";
  EXPECT_TRUE(Shown("show 106 \"VERYLONG\""));
  // A row reads server, adjacent server, relay mark: OLDMRY is marked with 1 and has STAGE2 next
  // to it.
  EXPECT_EQ(Servers(), std::vector<std::string>{"OLDMRY>STAGE2/1"});
  EXPECT_EQ(Clients(), (std::vector<std::string>{"C2@OLDMRY/1", "VERYLONG@OLDMRY/1", "VERYLONG@STAGE2/0"}))
      << "a client deleted from the list keeps its record; the same name on another server keeps its own";
}

TEST_F(RelayConvertTest, AConnectedRelayServersClientsComeFromItsConfigFile) {
  SelectServers();
  ConnectStaging("STAGE1");
  MakeClientConfig({"R1", "R2"});
  // R1 is in both the file and the database, R2 only in the file and OLD only in the database, so
  // the dialog has to merge the two sources without listing R1 twice.
  AddClient("R1", "STAGE1", 1);
  AddClient("OLD", "STAGE1", 1);
  ASSERT_EQ(Drive({ui::Wait(ADJACENT_SERVER_DIALOG), ui::Show(ID_ADJ_LIST), ui::Select(ID_ADJ_LIST, "DIST"),
                   ui::Click(IDOK), ui::Wait(RELAY_CLIENTS_DIALOG), ui::Show(ID_ADJCLI_LIST), ui::Click(IDOK)},
                  [] { EXPECT_EQ(ConvertRelayServer("STAGE1", RELAY_MARK, nullptr, true), 0); }),
            "");
  // STAGE1 is not on the install list itself, so nothing is left out and all three servers are
  // offered.
  EXPECT_TRUE(Shown("show 102 \"STAGE2\" \"OLDMRY\" \"DIST\""));
  // Records from the file go to the front as they are read, which turns R1, R2 into R2, R1; OLD,
  // known only to the database, comes after them.
  EXPECT_TRUE(Shown("show 106 \"R2\" \"R1\" \"OLD\""));
  EXPECT_EQ(Servers(), std::vector<std::string>{"STAGE1>DIST/1"});
  EXPECT_EQ(Clients(), (std::vector<std::string>{"OLD@STAGE1/1", "R1@STAGE1/1", "R2@STAGE1/1"}));
  EXPECT_EQ(g_relayClients, nullptr) << "the list is freed after the marking";
}

TEST_F(RelayConvertTest, CancelEndsTheMarkingAndKeepsWhatWasWritten) {
  SelectServers();
  std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "OLDMRY");
  ASSERT_EQ(Drive({ui::Wait(ADJACENT_SERVER_DIALOG), ui::Click(IDCANCEL)},
                  [] { EXPECT_EQ(ConvertRelayServer("OLDMRY", RELAY_MARK, nullptr, false), -1); }),
            "");
  // Cancel in the first dialog comes before anything is written, so there is no server row at all.
  EXPECT_EQ(Servers(), std::vector<std::string>{});
  ASSERT_EQ(Drive({ui::Wait(ADJACENT_SERVER_DIALOG), ui::Select(ID_ADJ_LIST, "STAGE2"), ui::Click(IDOK),
                   ui::Wait(RELAY_CLIENTS_DIALOG), ui::Type(ID_ADJCLI_NAME, "c9"), ui::Key({VK_RETURN}, ID_ADJCLI_NAME),
                   ui::Click(IDCANCEL)},
                  [] { EXPECT_EQ(ConvertRelayServer("OLDMRY", RELAY_MARK, nullptr, false), -1); }),
            "");
  // OK in the first dialog writes the server row at once, and cancelling the second does not take
  // it back. C9 was only in the dialog's list, so no client record exists.
  EXPECT_EQ(Servers(), std::vector<std::string>{"OLDMRY>STAGE2/1"});
  EXPECT_EQ(Clients(), std::vector<std::string>{});
}

TEST_F(RelayConvertTest, ConversionDropsTheRelayMarkAndPointsTheConfigPathsAtTheInstallVolume) {
  ConnectStaging("STAGE1");
  MakeClientConfig({"R1", "R2"});
  AddServer("STAGE1", "STAGE2", 1);
  AddClient("R1", "STAGE1", 1);
  // The file was made with SYS:APPS entries. Changing the volume name afterwards gives the
  // conversion something to rewrite: the part before the colon becomes DATA and the rest stays.
  std::snprintf(g_install.staging.volumeName, sizeof g_install.staging.volumeName, "DATA");
  EXPECT_EQ(ConvertRelayServer("STAGE1", RELAY_CONVERT, nullptr, true), 0);
  // The row stays in the database with an empty adjacent server and mark 0.
  EXPECT_EQ(Servers(), std::vector<std::string>{"STAGE1>/0"});
  EXPECT_EQ(Clients(), std::vector<std::string>{"R1@STAGE1/1"}) << "its clients are taken over by the client install";
  const std::string config = ReadHostFile(Sys("STAGE1") / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
  for (std::size_t record : {0, 1}) {
    // With a 16-byte header, 848-byte records and the path at offset 815, as in
    // server_files_test.cpp, the two entries begin at 16 + 815 = 831 and 16 + 848 + 815 = 1679.
    const std::size_t at = CLIENT_CONFIG_HEADER_SIZE + record * CLIENT_CONFIG_RECORD_SIZE + CLIENT_CONFIG_PATH_OFFSET;
    EXPECT_STREQ(config.c_str() + at, "DATA:APPS") << record;
  }

  // Without its configuration file the result says so, and the server is converted all the same.
  fs::remove(Sys("STAGE1") / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
  AddServer("STAGE2", "STAGE1", 1);
  std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "STAGE2");
  // The mark is dropped even though the result is not zero, so a caller cannot take a non-zero
  // result to mean that nothing changed.
  EXPECT_NE(ConvertRelayServer("STAGE2", RELAY_CONVERT, nullptr, true), 0);
  EXPECT_EQ(Servers(), (std::vector<std::string>{"STAGE1>/0", "STAGE2>/0"}));
}

TEST_F(RelayConvertTest, AtMost999ClientsAreReadFromTheConfigFile) {
  ConnectStaging("STAGE1");
  std::vector<std::string> clients;
  // R0 to R999 makes one client more than the limit of 999.
  for (int i = 0; i < 1000; ++i) clients.push_back("R" + std::to_string(i));
  MakeClientConfig(clients);
  // Reaching the limit is not an error: the surplus record is left out and the result is still 0.
  EXPECT_EQ(ReadRelayClients(), 0);
  int count = 0;
  for (const TNameNode* node = g_relayClients; node != nullptr; node = node->next) ++count;
  EXPECT_EQ(count, RELAY_CLIENTS_MAX);
  // The last client read is at the head, so R998 there shows that reading stopped just before
  // R999.
  EXPECT_STREQ(g_relayClients->name, "R998");
  FreeNameList(g_relayClients);
  // ReadRelayClients leaves its list in the global for the caller to free; the pointer is cleared
  // so that nothing later follows freed nodes.
  g_relayClients = nullptr;
}

}  // namespace
}  // namespace installer
