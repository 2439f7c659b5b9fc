// The staging-server choice on a real network: DLG_SRVRDB's lists, the name edit, the selection
// saved into SDKRSRVR.DAT with the clients of dropped servers, the install order, and the
// question before an empty choice empties the databases.
#include "installer/staging_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/tests/staging_world.h"

namespace installer {
namespace {

// Works the staging selection dialog with scripted steps and compares what it leaves behind: the
// server, client and map records, and the install list in g_stagingInstallList. The first test
// runs a table of choices, each on freshly seeded databases, because a confirmed choice rewrites
// them. The second puts a damaged server database in place and answers the question both ways. The
// install list is a global that the dialog fills, so it is read through InstallOrder and freed
// after each round.
constexpr const char* EMPTY_QUESTION =
    "No staging servers are selected.  Do you want to remove every staging server, MRY server and client from the "
    "databases?";

// Adds the seeded databases and a reader of the install list to the staging world, whose own SetUp
// leaves the three databases without records.
class StagingSelectTest : public testing::TStagingWorld {
 protected:
  // STAGE2 a staging server and OLDMRY a relay server next to it, each with a client; STAGE1 has one
  // too (it was dropped from an earlier choice).
  void MakeDatabases() {
    // The files exist already, from SetUp or the case before. Creating them again has to empty
    // them, or records of an earlier case would show up in the next comparison.
    ASSERT_EQ(CreateServerListDb(g_install.dist.volumeDrive), RCT_STATUS_OK);
    ASSERT_EQ(CreateClientListDb(g_install.dist.volumeDrive), RCT_STATUS_OK);
    ASSERT_EQ(CreateClientMapDb(g_install.dist.volumeDrive), RCT_STATUS_OK);
    AddServer("STAGE2");
    AddServer("OLDMRY", "STAGE2", 1);
    AddClient("C1", "STAGE2");
    AddClient("C2", "OLDMRY", 1);
    // STAGE1 has no server record here, so this client tests what becomes of clients whose server
    // is not in the list.
    AddClient("C3", "STAGE1");
    // C2 belongs to OLDMRY, so this map record should go when OLDMRY is dropped.
    AddMap("C2", "U2");
  }
  std::vector<std::string> InstallOrder() const {
    std::vector<std::string> names;
    // The names are copied, so the result stays valid after the list is freed. A null head gives
    // an empty vector.
    for (const NameListNode* node = g_stagingInstallList; node != nullptr; node = node->next)
      names.emplace_back(NodeName(node));
    return names;
  }
};

TEST_F(StagingSelectTest, TheSelectionIsSavedAgainstTheDatabase) {
  using ui::Click;
  using ui::Select;
  // The servers, clients and maps are expected in key order, but `order` is the order of
  // installation, which differs: OLDMRY sorts before STAGE2 yet is installed after it.
  struct TCase {
    const char* name;
    std::vector<ui::TStep> steps;
    std::vector<std::string> servers, clients, maps, order;
  };
  // Server rows read name>adjacent/flags, client rows client@server/flags and map rows
  // client=user.
  const std::vector<std::string> before{"OLDMRY>STAGE2/1", "STAGE2>/0"};
  const std::vector<std::string> clientsBefore{"C1@STAGE2/0", "C2@OLDMRY/1", "C3@STAGE1/0"};
  // Dropping OLDMRY takes its client C2 and the map C2=U2 along, while C3 stays though STAGE1 had
  // no record. Servers already in the database come first in the install order and new ones after
  // them. A refused or cancelled choice leaves the records alone and the install list empty; a
  // confirmed empty choice removes everything, C3 included.
  const TCase cases[] = {
      {"add one, drop the relay server",
       {Select(ID_SELECT_AVAILABLE, "STAGE1"), Click(ID_SELECT_ADD), Select(ID_SELECT_SELECTED, "OLDMRY"),
        Click(ID_SELECT_DELETE), Click(IDOK)},
       {"STAGE1>/0", "STAGE2>/0"},
       {"C1@STAGE2/0", "C3@STAGE1/0"},
       {},
       {"STAGE2", "STAGE1"}},
      {"typed names are added upper-cased, once",
       {ui::Type(ID_SERVER_NAME, "newsrv"), ui::Key({VK_RETURN}, ID_SERVER_NAME), ui::Type(ID_SERVER_NAME, "stage2"),
        ui::Key({VK_RETURN}, ID_SERVER_NAME), ui::Show(ID_SELECT_SELECTED), Click(IDOK)},
       {"NEWSRV>/0", "OLDMRY>STAGE2/1", "STAGE2>/0"},
       clientsBefore,
       {"C2=U2"},
       {"STAGE2", "OLDMRY", "NEWSRV"}},
      {"a delete is saved though the last Add All adds nothing",
       {Select(ID_SELECT_SELECTED, "OLDMRY"), Click(ID_SELECT_DELETE), Click(ID_SERVER_ADD_ALL), Click(ID_SERVER_ADD_ALL),
        ui::Show(ID_SELECT_SELECTED), Click(IDOK)},
       {"DIST>/0", "STAGE1>/0", "STAGE2>/0"},
       {"C1@STAGE2/0", "C3@STAGE1/0"},
       {},
       {"STAGE2", "STAGE1", "DIST"}},
      {"unchanged: nothing is written", {Click(IDOK)}, before, clientsBefore, {"C2=U2"}, {"STAGE2", "OLDMRY"}},
      {"an emptied choice asked about and refused",
       {Click(ID_SELECT_DELETE_ALL), Click(IDOK), ui::ExpectMessageBox(EMPTY_QUESTION, "ERROR", IDNO)},
       before,
       clientsBefore,
       {"C2=U2"},
       {}},
      {"an emptied choice confirmed",
       {Click(ID_SELECT_DELETE_ALL), Click(IDOK), ui::ExpectMessageBox(EMPTY_QUESTION, "ERROR", IDYES)},
       {},
       {},
       {},
       {}},
      {"cancelled", {Click(ID_SELECT_DELETE_ALL), Click(IDCANCEL)}, before, clientsBefore, {"C2=U2"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDatabases();
    const std::vector<ui::TStep> open{ui::Wait(STAGING_SELECT_DIALOG), ui::Show(ID_SELECT_AVAILABLE),
                                      ui::Show(ID_SELECT_SELECTED)};
    // The operator is named with its namespace because both operands are std::vector of ui::TStep,
    // and argument lookup would not search installer::testing.
    ASSERT_EQ(Drive(testing::operator+(open, c.steps), [] { TStagingSelectDialog(nullptr).Execute(); }), "");
    // The available list holds the whole network, STAGE2 included though it is already selected.
    // The selected list comes from the server database.
    EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 101 \"DIST\" \"STAGE1\" \"STAGE2\""),
              transcript_.end());
    EXPECT_NE(std::find(transcript_.begin(), transcript_.end(), "show 102 \"OLDMRY\" \"STAGE2\""), transcript_.end());
    EXPECT_EQ(Servers(), c.servers);
    EXPECT_EQ(Clients(), c.clients);
    EXPECT_EQ(Maps(), c.maps);
    EXPECT_EQ(InstallOrder(), c.order);
    FreeNameListNodes(g_stagingInstallList);
  }
}

TEST_F(StagingSelectTest, AServerDatabaseThatCannotBeReadIsNotMadeAnewWithoutAsking) {
  const auto file = Sys("DIST") / "KELVAN" / "KVDB" / "SDKRSRVR.DAT";
  // A file of 4096 'x' bytes is there but is no database, which sets this case apart from a file
  // that does not exist.
  const std::string damaged(4096, 'x');
  constexpr const char* QUESTION =
      "The staging server database could not be read.  Do you want to create it anew, without its earlier staging "
      "servers and MRY servers?";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    // Written anew for each answer. The temporary stream closes at the end of the statement, so
    // the bytes are in the file before the dialog opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    // The question is expected after IDOK, when the choice is saved, and not when the dialog
    // opens.
    ASSERT_EQ(Drive({ui::Wait(STAGING_SELECT_DIALOG), ui::Show(ID_SELECT_SELECTED), ui::Select(ID_SELECT_AVAILABLE, "STAGE1"),
                     ui::Click(ID_SELECT_ADD), ui::Click(IDOK), ui::ExpectMessageBox(QUESTION, "ERROR", answer)},
                    [] { TStagingSelectDialog(nullptr).Execute(); }),
              "");
    // Entry 0 is the wait and entry 1 the first show. No names follow 102, because nothing could
    // be read from the damaged file.
    EXPECT_EQ(transcript_[1], "show 102");
    // After No the file must be the same byte for byte; after Yes it holds the new choice and
    // nothing else.
    if (answer == IDNO)
      EXPECT_EQ(ReadHostFile(file), damaged);
    else
      EXPECT_EQ(Servers(), std::vector<std::string>{"STAGE1>/0"});
    // STAGE1 is to be installed whichever answer was given, unlike the refused empty choice, which
    // leaves no install list.
    EXPECT_EQ(InstallOrder(), std::vector<std::string>{"STAGE1"});
    FreeNameListNodes(g_stagingInstallList);
  }
}

}  // namespace
}  // namespace installer
