// The node status and node details on NODES.DAT rows of two jobs: the servers (one named only as
// its clients' parent), the clients of the chosen server, the second click that deselects a
// client, the jobs of a client or of a server itself, and the script log section of one node.
#include "console/status/node_status_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/database_files.h"
#include "console/status/status_resources.h"
#include "console/status/tests/status_world.h"

namespace status_test {
namespace {

using console::ID_STATUS_CLIENTS;
using console::ID_STATUS_DETAILS;
using console::ID_STATUS_HELP;
using console::ID_STATUS_LIST;

// These job numbers come back as the item data of the rows in the details list.
constexpr std::uint16_t ALPHA = 0x100, BETA = 0x101;

// Picks a list row by position instead of by text: the step is built with an empty text and then
// given the index.
ui::TStep DoubleClickIndex(int control, int index) {
  ui::TStep step = ui::DoubleClick(control, "");
  step.index = index;
  return step;
}

class NodeStatusTest : public TStatusWorld {
 protected:
  void SetUp() override {
    TStatusWorld::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so this check keeps
    // rows from being written into a half-built world.
    if (HasFatalFailure()) return;
    WriteJob(ALPHA, "Alpha", "LAB.SDF");
    WriteJob(BETA, "Beta with a long package name", "LAB.SDF");
    // SRV2 and SRV3 occur only in the parent field, SRV1 only as a node without a parent. WS01 is
    // under SRV2 in both jobs, so it must be listed once as a client, while its details have one
    // row per job.
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "SRV1", "", DEC_24_1830, AWAITING));
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "WS01", "SRV2", DEC_24_1830, AWAITING));
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "WS02", "SRV2", DEC_24_1830, AWAITING));
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "WS03", "SRV3", DEC_24_1830, AWAITING));
    InsertNode(common::NODES_DB_FILE, Node(BETA, "SRV1", "", DEC_25_0905, SCRIPT_OK));
    InsertNode(common::NODES_DB_FILE, Node(BETA, "WS01", "SRV2", DEC_25_0905, SCRIPT_OK, 12));
    // Only Beta gets a log, so Alpha's rows have none to open. Each section is the "++++" marker,
    // the node's name, its status in hex and the text; 16 hex is 22, SCRIPT_OK, the status both
    // Beta rows carry.
    WriteLog(BETA, {"++++", "WS01", "16", "ok on ws01", "++++", "WS02", "16", "ws02 text", "++++", "SRV1", "16", "srv1 text"});
    SeeOnHelp();
  }

  void RunStatus(std::vector<ui::TStep> steps) { RunDialog(new console::TNodeStatusDialog(main_), std::move(steps)); }
};

// The package column holds 15 characters, so "Beta with a long package name" stops at "Beta with a
// lon" and the message follows with no blank between. The number at the end is the detail code: 0
// by default for Alpha, 12 for Beta.
const std::string ALPHA_WS01_ROW = "12/24/26 18:30  Alpha          Awaiting scheduled distribution time...    0";
const std::string BETA_WS01_ROW = "12/25/26 09:05  Beta with a lonScript execution successful               12";

TEST_F(NodeStatusTest, ServersClientsAndTheJobsOfEach) {
  RunStatus({ui::Wait("DLG_QRYNODE"), ui::Click(ID_STATUS_HELP),
             ui::Select(ID_STATUS_LIST, "SRV2"), ui::Click(ID_STATUS_HELP),
             ui::Select(ID_STATUS_CLIENTS, "WS01"), ui::Click(ID_STATUS_DETAILS), ui::Wait("DLG_QRYNODEDTL"),
             ui::Click(ID_STATUS_HELP), ui::Click(IDOK),
             // A second click on the chosen client deselects it: Details is about the server itself.
             ui::Wait("DLG_QRYNODE"), ui::Select(ID_STATUS_CLIENTS, "WS01"), ui::Click(ID_STATUS_HELP),
             ui::Click(ID_STATUS_DETAILS), ui::Wait("DLG_QRYNODEDTL"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK),
             ui::Wait("DLG_QRYNODE"), ui::DoubleClick(ID_STATUS_LIST, "SRV1"), ui::Wait("DLG_QRYNODEDTL"),
             ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYNODE"), ui::Click(IDOK)});
  // One snapshot per Help click: the status dialog before a choice, then with SRV2 chosen, the
  // details of WS01, the status dialog after WS01 is deselected, and the details of SRV2 and of
  // SRV1.
  ASSERT_EQ(seen_.size(), 6u);
  // SRV2 has no row of its own; it is listed as its clients' parent.
  EXPECT_EQ(seen_[0].caption, "Node Status");
  EXPECT_EQ(ListTextsOf(seen_[0].rows), (std::vector<std::string>{"SRV1", "SRV2", "SRV3"}));
  EXPECT_TRUE(seen_[0].clients.empty());
  EXPECT_EQ(ListTextsOf(seen_[1].clients), (std::vector<std::string>{"WS01", "WS02"}));

  EXPECT_EQ(seen_[2].caption, "Node Status Details - SRV2 : WS01");
  EXPECT_EQ(seen_[2].rows, (TListItems{{ALPHA_WS01_ROW, ALPHA}, {BETA_WS01_ROW, BETA}}));
  EXPECT_FALSE(seen_[2].detailsEnabled) << "Alpha has no script log";

  EXPECT_EQ(seen_[3].clients.size(), 2u);
  EXPECT_EQ(seen_[4].caption, "Node Status Details - SRV2");
  // No row has SRV2 as its node name, so the server's own details are empty although its clients
  // have jobs.
  EXPECT_TRUE(seen_[4].rows.empty());
  EXPECT_EQ(seen_[5].caption, "Node Status Details - SRV1");
  EXPECT_EQ(seen_[5].rows.size(), 2u);
  // 220 is the help context of the status dialog and 225 that of the details, in the order of the
  // clicks.
  EXPECT_EQ(HelpContexts(), (std::vector<UINT_PTR>{220, 220, 225, 220, 225, 225}));
}

TEST_F(NodeStatusTest, NodeDetailsShowOnlyThatNodesSectionOfTheLog) {
  RunDialog(new console::TNodeDetailDialog(main_, "SRV2", "WS01"),
            {ui::Wait("DLG_QRYNODEDTL"), ui::Select(ID_STATUS_LIST, BETA_WS01_ROW), ui::Click(ID_STATUS_HELP),
             ui::Click(ID_STATUS_DETAILS), ui::Wait("DLG_QRYILF"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK),
             ui::Wait("DLG_QRYNODEDTL"), ui::Click(IDOK)});
  // An empty client name asks for the server itself. SRV1 has a row in each job, and index 1 is
  // Beta's, the one with a log.
  RunDialog(new console::TNodeDetailDialog(main_, "SRV1", ""),
            {ui::Wait("DLG_QRYNODEDTL"), DoubleClickIndex(ID_STATUS_LIST, 1), ui::Wait("DLG_QRYILF"),
             ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYNODEDTL"), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_TRUE(seen_[0].detailsEnabled);
  EXPECT_EQ(seen_[1].caption, "Script Log Details - WS01");
  // The text starts after the status line and stops before the next marker, so marker, name and
  // code are not part of it.
  EXPECT_EQ(seen_[1].log, "ok on ws01\r\n");
  EXPECT_EQ(seen_[2].caption, "Script Log Details - SRV1");
  EXPECT_EQ(seen_[2].log, "srv1 text\r\n");
}

TEST_F(NodeStatusTest, DetailsWithoutAServerSayNoItemSelected) {
  DeleteDatabase(common::NODES_DB_FILE);
  // The failed open is reported first, yet the dialog still appears, with no server to choose.
  // Details then answers with a box and leaves the dialog open for OK.
  RunStatus({ui::ExpectMessageBox("Unable to open Nodes DB 12", "Error", IDOK), ui::Wait("DLG_QRYNODE"),
             ui::Click(ID_STATUS_DETAILS), ui::ExpectMessageBox("No item selected", "Error", IDOK), ui::Click(IDOK)});
}

TEST_F(NodeStatusTest, EveryDistinctNameIsListedOnceBeyondTheRememberedOnes) {
  constexpr int SERVERS = 300;
  // Numbers from 1000 to 1299 all have four digits, so the order by name is the order by number
  // and S1280 is the 281st of them.
  for (int i = 0; i < SERVERS; ++i) InsertNode(common::NODES_DB_FILE, Node(0x300, "S" + std::to_string(1000 + i), "", 0, 0));
  // The same servers again in a later job: the first as a client's parent, one past the 256th by name.
  InsertNode(common::NODES_DB_FILE, Node(0x301, "C1", "S1000", 0, 0));
  InsertNode(common::NODES_DB_FILE, Node(0x301, "S1280", "", 0, 0));
  RunStatus({ui::Wait("DLG_QRYNODE"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 1u);
  const std::vector<std::string> servers = ListTextsOf(seen_[0].rows);
  EXPECT_EQ(servers.size(), 3u + SERVERS);  // SRV1, SRV2, SRV3 and the 300
  EXPECT_EQ(std::count(servers.begin(), servers.end(), "S1280"), 1);
  EXPECT_EQ(std::count(servers.begin(), servers.end(), "S1000"), 1);
}

}  // namespace
}  // namespace status_test
