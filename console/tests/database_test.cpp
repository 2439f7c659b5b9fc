// The console's record-manager access over the real record manager, with the databases created as
// the installer creates them on a workstation's local drive C: node and report rows in key order,
// the unique node key, lookups in the server database, and position blocks when an open, an
// allocation or a close fails.
#include "console/database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/database_files.h"
#include "common/list_records.h"
#include "console/tests/dos_sandbox.h"
#include "installer/database.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/fault_injection.h"
#include "platform/win/win.h"

namespace console {
namespace {

using TBytes = std::vector<std::uint8_t>;

class ConsoleDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::MakeDirectory("C:\\KELVAN");
    dos::MakeDirectory("C:\\KELVAN\\KVDB");
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  }
  void TearDown() override {
    RctClearFaults();
    win::FailGlobalAllocAt(0);
    DbReset();
    RctStop();
  }

  static std::string Path(const char* fileName) { return common::DatabasePath('C', fileName); }

  sandbox::TDosSandbox sandbox_;  // the process's own workstation root, whose drive C is used here
};

common::NodeRecord Node(std::uint16_t job, std::string_view node, std::string_view server) {
  common::NodeRecord record;
  record.jobNumber = job;
  codec::CopyText(record.nodeName, node);
  codec::CopyText(record.parentServer, server);
  record.statusTime = 1700000000u + job;
  record.status = common::NODE_STATUS_AWAITING;
  return record;
}

// Every row in key 0 order, as the console's queries read them.
template <typename R, std::size_t N>
std::vector<R> ScanRows(void* block, const codec::Layout<R, N>& layout) {
  std::vector<R> rows;
  TBytes data(layout.size);
  TDbKeyBuffer key{};
  std::uint16_t length = 0;
  RctStatus status = DbGetFirst(block, 0, data, length, key);
  while (status == RCT_STATUS_OK) {
    EXPECT_EQ(length, layout.size);
    R row;
    codec::Decode(layout, data, row);
    rows.push_back(row);
    status = DbGetNext(block, 0, data, length, key);
  }
  EXPECT_EQ(status, RCT_STATUS_END_OF_FILE);
  return rows;
}

TEST_F(ConsoleDatabase, NodeRowsAreUniquePerJobNodeAndServerAndOneJobsRowsAreAdjacent) {
  for (const auto& [fileName, create] : {std::pair{common::NODES_DB_FILE, &installer::CreateNodesDb},
                                         std::pair{common::ERRORS_DB_FILE, &installer::CreateErrorsDb}}) {
    SCOPED_TRACE(fileName);
    ASSERT_EQ(create('C'), RCT_STATUS_OK);
    void* block = nullptr;
    ASSERT_EQ(DbOpen(Path(fileName), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(7, "WS02", "STAGE1")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(3, "STAGE1", "")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(7, "STAGE1", "")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(7, "WS01", "STAGE1")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(12, "STAGE1", "")), RCT_STATUS_OK);
    // The same node under another server is another row; the same job, node and server is not.
    EXPECT_EQ(DbInsert(block, Node(7, "WS01", "RELAY")), RCT_STATUS_OK);
    common::NodeRecord again = Node(7, "WS01", "STAGE1");
    again.status = common::NODE_STATUS_CANCELED;
    EXPECT_EQ(DbInsert(block, again), RCT_STATUS_DUPLICATE_KEY);

    std::vector<std::string> order;
    for (const common::NodeRecord& row : ScanRows(block, common::NODE_RECORD_LAYOUT)) {
      order.push_back(std::to_string(row.jobNumber) + ":" + std::string(codec::TextOf(row.nodeName)) + ":" +
                      std::string(codec::TextOf(row.parentServer)));
      EXPECT_EQ(row.status, common::NODE_STATUS_AWAITING);
      EXPECT_EQ(row.statusTime, 1700000000u + row.jobNumber);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"3:STAGE1:", "7:STAGE1:", "7:WS01:RELAY", "7:WS01:STAGE1",
                                                "7:WS02:STAGE1", "12:STAGE1:"}));
    EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
    EXPECT_EQ(block, nullptr);
  }
}

TEST_F(ConsoleDatabase, ReportRowsOfOneJobAreAllKeptInInsertionOrder) {
  ASSERT_EQ(installer::CreateReportsDb('C'), RCT_STATUS_OK);
  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::REPORTS_DB_FILE), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  struct TRow {
    std::uint16_t job;
    const char* package;
  };
  const TRow inserted[] = {{9, "WORD 6.0"}, {2, "EXCEL"}, {9, "WORD 6.0 AGAIN"}};
  for (const TRow& r : inserted) {
    common::ReportRecord report;
    report.jobNumber = r.job;
    report.scheduledTime = 1700000000u;
    report.submitTime = 1700000100u;
    codec::CopyText(report.packageName, r.package);
    report.nodeCount = 4;
    EXPECT_EQ(DbInsert(block, report), RCT_STATUS_OK);
  }
  std::vector<std::string> order;
  for (const common::ReportRecord& row : ScanRows(block, common::REPORT_RECORD_LAYOUT)) {
    order.push_back(std::to_string(row.jobNumber) + ":" + std::string(codec::TextOf(row.packageName)));
    EXPECT_EQ(row.scheduledTime, 1700000000u);
    EXPECT_EQ(row.submitTime, 1700000100u);
    EXPECT_EQ(row.nodeCount, 4);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"2:EXCEL", "9:WORD 6.0", "9:WORD 6.0 AGAIN"}));
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

TEST_F(ConsoleDatabase, GetEqualFindsAServerByBothNamesOrByNameAndLeavesAMissAlone) {
  ASSERT_EQ(installer::CreateServerListDb('C'), RCT_STATUS_OK);
  common::ServerListRecord relay;
  codec::CopyText(relay.serverName, "RELAY");
  codec::CopyText(relay.adjacentServer, "STAGE1");
  relay.flags = common::SERVER_LIST_FLAG_RELAY;
  installer::TListRecord stored;
  codec::Encode(common::SERVER_LIST_RECORD_LAYOUT, relay, stored);
  ASSERT_EQ(installer::AddRecord(Path(common::SERVER_LIST_DB_FILE), stored), RCT_STATUS_OK);

  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::SERVER_LIST_DB_FILE), RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
  TBytes data(common::LIST_RECORD_SIZE, 0);
  TDbKeyBuffer key{};
  std::copy(stored.begin(), stored.begin() + 98, key.begin());
  EXPECT_EQ(DbGetEqual(block, 0, data, key), RCT_STATUS_OK);
  EXPECT_EQ(data, TBytes(stored.begin(), stored.end()));

  key = {};
  std::fill(data.begin(), data.end(), 0);
  std::copy_n("RELAY", 5, key.begin());
  EXPECT_EQ(DbGetEqual(block, 1, data, key), RCT_STATUS_OK);
  EXPECT_EQ(data, TBytes(stored.begin(), stored.end()));

  // Key 0 compares all 98 bytes: a name without its adjacent server is not the record.
  const TBytes before(common::LIST_RECORD_SIZE, 0x5A);
  data = before;
  EXPECT_EQ(DbGetEqual(block, 0, data, key), RCT_STATUS_KEY_NOT_FOUND);
  EXPECT_EQ(data, before);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

TEST_F(ConsoleDatabase, ReadOnlyOpenRefusesInserts) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::NODES_DB_FILE), RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
  EXPECT_EQ(DbInsert(block, Node(1, "STAGE1", "")), RCT_STATUS_READ_ONLY);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

TEST_F(ConsoleDatabase, PositionBlocks) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::NODES_DB_FILE);

  // A database that is not there: its status, and no block.
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(DbOpen(Path("MISSING.DAT"), RCT_MODE_READ_ONLY, block), RCT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(block, nullptr);

  // No block, no call: the open fault set up here is still waiting for the next real open.
  RctInjectFault(RCT_OP_OPEN, 1, RCT_STATUS_BUSY);
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), DB_NO_POSITION_BLOCK);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), RCT_STATUS_BUSY);
  EXPECT_EQ(block, nullptr);

  // A failed close keeps the block open and usable; the next close frees it.
  ASSERT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  void* const opened = block;
  RctInjectFault(RCT_OP_CLOSE, 1, RCT_STATUS_IO_ERROR);
  EXPECT_EQ(DbClose(block), RCT_STATUS_IO_ERROR);
  EXPECT_EQ(block, opened);
  EXPECT_EQ(DbInsert(block, Node(1, "STAGE1", "")), RCT_STATUS_OK);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
  EXPECT_EQ(block, nullptr);
}

TEST_F(ConsoleDatabase, ResetClosesWhatIsOpenAndIsHarmlessWhenNothingIs) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::NODES_DB_FILE), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  EXPECT_EQ(DbReset(), RCT_STATUS_OK);
  EXPECT_EQ(DbInsert(block, Node(1, "STAGE1", "")), RCT_STATUS_FILE_NOT_OPEN);
  EXPECT_EQ(DbReset(), RCT_STATUS_OK);
  // At exit after a start-up that failed before the record manager was started.
  RctStop();
  EXPECT_EQ(DbReset(), RCT_STATUS_NOT_STARTED);
}

}  // namespace
}  // namespace console
