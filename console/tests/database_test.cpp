// The console's record-manager access over the real record manager, with the databases created as
// the installer creates them on a workstation's local drive C: node and report rows in key order,
// the unique node key, lookups in the server database, position blocks when an open, an
// allocation or a close fails, the keyed operations by path with their failures, creation and
// the configuration databases.
#include "console/database.h"

#include <gtest/gtest.h>

#include <stdlib.h>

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

// Runs each test against a record manager started afresh over a temporary DOS root. Most tests
// create a database through the installer, act on it through the Db functions and read the rows
// back in key 0 order. To make a chosen call fail, a fault is armed in the record manager or the
// global allocator before it. Both kinds outlive the call that sets them until they are spent or
// cleared, so teardown clears them. A block that DbOpen filled has to reach DbClose or DbReset
// before the record manager stops.
class ConsoleDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::MakeDirectory("C:\\KELVAN");
    dos::MakeDirectory("C:\\KELVAN\\KVDB");
    // A fatal failure in SetUp keeps the test body from running, so no test works against a record
    // manager that did not start.
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  }
  // The order matters. Faults go first, so that one left over cannot hit the reset or the next
  // test. DbReset then closes what a test left open, and it has to precede RctStop, after which it
  // can only answer RCT_STATUS_NOT_STARTED.
  void TearDown() override {
    RctClearFaults();
    win::FailGlobalAllocAt(0);
    DbReset();
    RctStop();
  }

  static std::string Path(const char* fileName) { return common::DatabasePath('C', fileName); }

  // As a member it outlives TearDown, so the record manager has stopped before the folder with its
  // files is removed.
  sandbox::TDosSandbox sandbox_;  // the process's own workstation root, whose drive C is used here
};

// Builds a row whose time depends on its job: job 7 gets 1700000007. A scan can then check that
// the time read belongs to the job number beside it.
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
  // One set of buffers serves the whole scan. DbGetFirst sets the position in the block and each
  // DbGetNext moves on from there; length starts at 0 and comes back as the size of the row read.
  RctStatus status = DbGetFirst(block, 0, data, length, key);
  while (status == RCT_STATUS_OK) {
    EXPECT_EQ(length, layout.size);
    R row;
    codec::Decode(layout, data, row);
    rows.push_back(row);
    status = DbGetNext(block, 0, data, length, key);
  }
  // The loop ends on any status but OK, so this check tells a complete scan from one cut short by
  // an error. An empty database arrives here straight from DbGetFirst, with no rows.
  EXPECT_EQ(status, RCT_STATUS_END_OF_FILE);
  return rows;
}

TEST_F(ConsoleDatabase, NodeRowsAreUniquePerJobNodeAndServerAndOneJobsRowsAreAdjacent) {
  // Both databases hold the same record layout and are expected to have the same key, so one set
  // of rows and one expected order serve for the two.
  for (const auto& [fileName, create] : {std::pair{common::NODES_DB_FILE, &installer::CreateNodesDb},
                                         std::pair{common::ERRORS_DB_FILE, &installer::CreateErrorsDb}}) {
    SCOPED_TRACE(fileName);
    ASSERT_EQ(create('C'), RCT_STATUS_OK);
    void* block = nullptr;
    ASSERT_EQ(DbOpen(Path(fileName), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
    // The rows go in out of key order, so the order read back has to come from the index.
    EXPECT_EQ(DbInsert(block, Node(7, "WS02", "STAGE1")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(3, "STAGE1", "")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(7, "STAGE1", "")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(7, "WS01", "STAGE1")), RCT_STATUS_OK);
    EXPECT_EQ(DbInsert(block, Node(12, "STAGE1", "")), RCT_STATUS_OK);
    // The same node under another server is another row; the same job, node and server is not.
    EXPECT_EQ(DbInsert(block, Node(7, "WS01", "RELAY")), RCT_STATUS_OK);
    // Only the status differs from a row already stored, and the status is outside the key, so the
    // insert is refused. The scan below then finds every row still AWAITING, which shows that the
    // stored row was not overwritten.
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
    // Job 12 follows job 7, so job numbers are not compared as decimal text, where "12" would come
    // before "3". Within job 7 the node name decides first and the server second: WS01 under
    // RELAY, WS01 under STAGE1, then WS02.
    EXPECT_EQ(order, (std::vector<std::string>{"3:STAGE1:", "7:STAGE1:", "7:WS01:RELAY", "7:WS01:STAGE1",
                                                "7:WS02:STAGE1", "12:STAGE1:"}));
    EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
    // DbClose takes the block by reference and sets it to null once the close has succeeded.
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
  // Job 9 comes twice with job 2 in between. The key accepts the repeated job number, unlike the
  // node key, and the scan gives job 2 first, then both rows of job 9 as they went in.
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
  // The encoded image is kept, because it serves both as the source of the key bytes and as the
  // exact bytes each lookup must return.
  codec::Encode(common::SERVER_LIST_RECORD_LAYOUT, relay, stored);
  ASSERT_EQ(installer::AddRecord(Path(common::SERVER_LIST_DB_FILE), stored), RCT_STATUS_OK);

  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::SERVER_LIST_DB_FILE), RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
  TBytes data(common::LIST_RECORD_SIZE, 0);
  TDbKeyBuffer key{};
  // Key 0 is the first 98 bytes of the record, the two names. Copying them from the encoded image
  // also makes the bytes behind each name match.
  std::copy(stored.begin(), stored.begin() + 98, key.begin());
  EXPECT_EQ(DbGetEqual(block, 0, data, key), RCT_STATUS_OK);
  EXPECT_EQ(data, TBytes(stored.begin(), stored.end()));

  // Both buffers are cleared, so the second lookup has to fill data by itself and nothing of the
  // longer key stays behind the five letters copied next.
  key = {};
  std::fill(data.begin(), data.end(), 0);
  std::copy_n("RELAY", 5, key.begin());
  EXPECT_EQ(DbGetEqual(block, 1, data, key), RCT_STATUS_OK);
  EXPECT_EQ(data, TBytes(stored.begin(), stored.end()));

  // Key 0 compares all 98 bytes: a name without its adjacent server is not the record.
  const TBytes before(common::LIST_RECORD_SIZE, 0x5A);
  // The buffer gets a pattern that the stored record does not have, so a miss that wrote anything
  // into it would show. The key is carried over from the lookup through key 1, which found the
  // record by the server name alone.
  data = before;
  EXPECT_EQ(DbGetEqual(block, 0, data, key), RCT_STATUS_KEY_NOT_FOUND);
  EXPECT_EQ(data, before);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

TEST_F(ConsoleDatabase, ReadOnlyOpenRefusesInserts) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  void* block = nullptr;
  ASSERT_EQ(DbOpen(Path(common::NODES_DB_FILE), RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
  // The mode chosen at the open governs later calls on the block. The refusal is only a status:
  // the block stays open and is closed as usual.
  EXPECT_EQ(DbInsert(block, Node(1, "STAGE1", "")), RCT_STATUS_READ_ONLY);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

// The rule behind these steps is that a non-null block means there is something to close. Each
// failed DbOpen leaves null, and DbClose writes null only when it succeeds.
TEST_F(ConsoleDatabase, PositionBlocks) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::NODES_DB_FILE);

  // A database that is not there: its status, and no block.
  void* block = reinterpret_cast<void*>(1);
  // The block starts as a non-null dummy, so the null found afterwards must have been written by
  // DbOpen.
  EXPECT_EQ(DbOpen(Path("MISSING.DAT"), RCT_MODE_READ_ONLY, block), RCT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(block, nullptr);

  // No block, no call: the open fault set up here is still waiting for the next real open.
  RctInjectFault(RCT_OP_OPEN, 1, RCT_STATUS_BUSY);
  // The 1 makes the next global allocation fail, which is the one DbOpen needs for its block. That
  // failure is spent at once, so the second open gets its memory, reaches the record manager and
  // meets the BUSY fault.
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), DB_NO_POSITION_BLOCK);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), RCT_STATUS_BUSY);
  EXPECT_EQ(block, nullptr);

  // A failed close keeps the block open and usable; the next close frees it.
  ASSERT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  // Kept for comparison, since DbClose can change the caller's pointer: after the failed close it
  // must be the same address, neither null nor a new block.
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
  // DbReset takes no block, so the pointer here is unchanged and still not null although its file
  // is closed. The record manager answers its use with a status; after a reset a caller must open
  // again.
  EXPECT_EQ(DbInsert(block, Node(1, "STAGE1", "")), RCT_STATUS_FILE_NOT_OPEN);
  EXPECT_EQ(DbReset(), RCT_STATUS_OK);
  // At exit after a start-up that failed before the record manager was started.
  RctStop();
  EXPECT_EQ(DbReset(), RCT_STATUS_NOT_STARTED);
}

// The operations by path take raw record bytes, not a NodeRecord, so a row is first encoded into
// an image of the layout's full size.
TBytes NodeBytes(const common::NodeRecord& node) {
  TBytes bytes(common::NODE_RECORD_LAYOUT.size);
  codec::Encode(common::NODE_RECORD_LAYOUT, node, bytes);
  return bytes;
}

// "job:node:server:status" of every node row in key 0 order.
std::vector<std::string> NodeRows(const std::string& path) {
  std::vector<std::string> rows;
  void* block = nullptr;
  // Opening the file anew shows what an operation left in the database, whatever block it used.
  // The checks are EXPECT because the ASSERT forms return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(DbOpen(path, RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
  for (const common::NodeRecord& row : ScanRows(block, common::NODE_RECORD_LAYOUT))
    rows.push_back(std::to_string(row.jobNumber) + ":" + std::string(codec::TextOf(row.nodeName)) + ":" +
                   std::string(codec::TextOf(row.parentServer)) + ":" + std::to_string(row.status));
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
  return rows;
}

// Each call by path opens the file, does its work and closes it again, so a fault can be placed at
// any of these stages. A failure up to and including the change itself is reported and leaves the
// rows as they were; a failed close after the change is not reported. Every case therefore checks
// the status and the whole contents.
TEST_F(ConsoleDatabase, KeyedOperationsByPathReportTheirOwnStatusAndChangeNothingWhenTheyFail) {
  enum class TOp { Insert, Update, Delete };
  // The field is an int so that -1 can stand apart from the 16-bit operation codes, which is why
  // the code is cast when the fault is set.
  constexpr int NO_FAULT = -1;
  common::NodeRecord canceled = Node(7, "WS01", "STAGE1");
  canceled.status = common::NODE_STATUS_CANCELED;
  // Rows are in key order, not in the order they are inserted below. 36 is the number of
  // NODE_STATUS_AWAITING, and 40 in the later rows that of NODE_STATUS_CANCELED.
  const std::vector<std::string> before = {"7:STAGE1::36", "7:WS01:STAGE1:36"};
  struct TCase {
    const char* what;
    TOp op;
    common::NodeRecord row;
    int faultOperation;
    RctStatus faultStatus;
    RctStatus expected;
    std::vector<std::string> after;
  };
  const TCase cases[] = {
      {"insert", TOp::Insert, Node(9, "STAGE1", ""), NO_FAULT, 0, RCT_STATUS_OK,
       {"7:STAGE1::36", "7:WS01:STAGE1:36", "9:STAGE1::36"}},
      {"insert of a key that is there", TOp::Insert, canceled, NO_FAULT, 0, RCT_STATUS_DUPLICATE_KEY, before},
      {"insert whose open fails", TOp::Insert, Node(9, "STAGE1", ""), RCT_OP_OPEN, RCT_STATUS_BUSY, RCT_STATUS_BUSY,
       before},
      {"update", TOp::Update, canceled, NO_FAULT, 0, RCT_STATUS_OK, {"7:STAGE1::36", "7:WS01:STAGE1:40"}},
      {"update of a row not there", TOp::Update, Node(7, "WS01", "RELAY"), NO_FAULT, 0, RCT_STATUS_KEY_NOT_FOUND,
       before},
      {"update whose search fails", TOp::Update, canceled, RCT_OP_GET_EQUAL, RCT_STATUS_IO_ERROR, RCT_STATUS_IO_ERROR,
       before},
      {"update that fails", TOp::Update, canceled, RCT_OP_UPDATE, RCT_STATUS_BUSY, RCT_STATUS_BUSY, before},
      // The row is rewritten: a close that fails after it does not turn the update into a failure.
      {"update whose close fails", TOp::Update, canceled, RCT_OP_CLOSE, RCT_STATUS_IO_ERROR, RCT_STATUS_OK,
       {"7:STAGE1::36", "7:WS01:STAGE1:40"}},
      {"delete", TOp::Delete, Node(7, "WS01", "STAGE1"), NO_FAULT, 0, RCT_STATUS_OK, {"7:STAGE1::36"}},
      {"delete of a row not there", TOp::Delete, Node(7, "WS02", "STAGE1"), NO_FAULT, 0, RCT_STATUS_KEY_NOT_FOUND,
       before},
      {"delete that fails", TOp::Delete, Node(7, "WS01", "STAGE1"), RCT_OP_DELETE, RCT_STATUS_BUSY, RCT_STATUS_BUSY,
       before},
      {"delete whose close fails", TOp::Delete, Node(7, "WS01", "STAGE1"), RCT_OP_CLOSE, RCT_STATUS_IO_ERROR,
       RCT_STATUS_OK, {"7:STAGE1::36"}},
  };
  const std::string path = Path(common::NODES_DB_FILE);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Creating the database again replaces the file of the previous case, so each case begins with
    // no rows and the changes do not add up.
    ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
    ASSERT_EQ(DbInsertInto(path, NodeBytes(Node(7, "WS01", "STAGE1"))), RCT_STATUS_OK);
    ASSERT_EQ(DbInsertInto(path, NodeBytes(Node(7, "STAGE1", ""))), RCT_STATUS_OK);
    // Set only after the two starting rows are in, because those inserts open and close the file
    // as well and would use the fault up. The count 1 means the next call of that operation.
    if (c.faultOperation != NO_FAULT) RctInjectFault(static_cast<std::uint16_t>(c.faultOperation), 1, c.faultStatus);
    const TBytes row = NodeBytes(c.row);
    RctStatus status = RCT_STATUS_OK;
    switch (c.op) {
      case TOp::Insert: status = DbInsertInto(path, row); break;
      case TOp::Update: status = DbUpdateByKey(path, row); break;
      // The key alone: job number, node name and server name.
      case TOp::Delete: status = DbDeleteByKey(path, std::span(row).first(102)); break;
    }
    EXPECT_EQ(status, c.expected);
    // The fault is cleared before the reset and the read back, which also go through the record
    // manager and could otherwise meet one the operation never reached.
    RctClearFaults();
    DbReset();  // what a failed close left open
    EXPECT_EQ(NodeRows(path), c.after);
  }
  // Every operation by path on a file that is not there.
  const TBytes row = NodeBytes(Node(1, "STAGE1", ""));
  EXPECT_EQ(DbInsertInto(Path("MISSING.DAT"), row), RCT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(DbUpdateByKey(Path("MISSING.DAT"), row), RCT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(DbDeleteByKey(Path("MISSING.DAT"), row), RCT_STATUS_FILE_NOT_FOUND);
}

TEST_F(ConsoleDatabase, DeleteCurrentTakesTheRowLastReadAndTheScanGoesOn) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::NODES_DB_FILE);
  for (const char* node : {"WS01", "WS02", "WS03"}) ASSERT_EQ(DbInsertInto(path, NodeBytes(Node(4, node, "S"))), 0);
  void* block = nullptr;
  ASSERT_EQ(DbOpen(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  // A block just opened has no position, so there is no current row to delete until a get has
  // succeeded.
  EXPECT_EQ(DbDeleteCurrent(block), RCT_STATUS_NO_CURRENT_RECORD);
  TBytes data(common::NODE_RECORD_LAYOUT.size);
  TDbKeyBuffer key{};
  std::uint16_t length = 0;
  ASSERT_EQ(DbGetFirst(block, 0, data, length, key), RCT_STATUS_OK);
  ASSERT_EQ(DbGetNext(block, 0, data, length, key), RCT_STATUS_OK);
  // The two reads above stopped at WS02, so that row is deleted. The position survives the
  // deletion: the next read gives WS03, neither skipping it nor going back to WS01.
  EXPECT_EQ(DbDeleteCurrent(block), RCT_STATUS_OK);
  ASSERT_EQ(DbGetNext(block, 0, data, length, key), RCT_STATUS_OK);
  common::NodeRecord next;
  codec::Decode(common::NODE_RECORD_LAYOUT, data, next);
  EXPECT_EQ(codec::TextOf(next.nodeName), "WS03");
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
  EXPECT_EQ(NodeRows(path), (std::vector<std::string>{"4:WS01:S:36", "4:WS03:S:36"}));
}

TEST_F(ConsoleDatabase, CreateMakesAClosedEmptyFileAndNothingWhenItCannot) {
  TBytes fileSpec(installer::NODES_SPEC_LENGTH);
  ASSERT_TRUE(installer::EncodeDbFileSpec(installer::NODES_DB_SPEC, fileSpec));
  const std::string path = Path(common::NODES_DB_FILE);
  ASSERT_EQ(DbCreate(fileSpec, path), RCT_STATUS_OK);
  // This row is there to be lost: the creation below runs over the same path and must leave the
  // file empty.
  ASSERT_EQ(DbInsertInto(path, NodeBytes(Node(1, "STAGE1", ""))), RCT_STATUS_OK);
  EXPECT_EQ(NodeRows(path), std::vector<std::string>{"1:STAGE1::36"});

  // Made anew, empty; a close that fails after the creation does not make it a failure.
  RctInjectFault(RCT_OP_CLOSE, 1, RCT_STATUS_IO_ERROR);
  EXPECT_EQ(DbCreate(fileSpec, path), RCT_STATUS_OK);
  // The failed close left the new file open, so it is closed here before NodeRows opens it.
  DbReset();
  EXPECT_EQ(NodeRows(path), std::vector<std::string>{});

  struct TCase {
    const char* what;
    std::string path;
    TBytes fileSpec;
    bool failAllocation;
    RctStatus expected;
  };
  // A copy is damaged, so that the other cases keep a valid specification and fail only for the
  // reason they name.
  TBytes badSpec = fileSpec;
  badSpec[0] = 0;  // no record length
  const TCase cases[] = {
      {"no position block", Path("NEW1.DAT"), fileSpec, true, DB_NO_POSITION_BLOCK},
      {"bad file specification", Path("NEW2.DAT"), badSpec, false, RCT_STATUS_INVALID_RECORD_LENGTH},
      {"no such folder", "C:\\NOWHERE\\NEW3.DAT", fileSpec, false, RCT_STATUS_PATH_NOT_FOUND},
      {"path longer than a key buffer", "C:\\" + std::string(300, 'A'), fileSpec, false, RCT_STATUS_INVALID_FILE_NAME},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failAllocation) win::FailGlobalAllocAt(1);
    EXPECT_EQ(DbCreate(c.fileSpec, c.path), c.expected);
    // Disarmed before the open below, which needs a block of its own. A failure still pending
    // would make that open fail and hide whether a file had been created.
    win::FailGlobalAllocAt(0);
    void* block = nullptr;
    // The exact status is left open, because the reason differs by case: the file, its folder or a
    // usable path may be what is lacking.
    EXPECT_NE(DbOpen(c.path, RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
    EXPECT_EQ(block, nullptr);
  }
}

TEST_F(ConsoleDatabase, ConfigurationDatabasesGoWhereTheVariableSaysWithTheListKeys) {
  ASSERT_EQ(dos::MakeDirectory("C:\\CFGDB"), dos::DOS_OK);
  struct TCase {
    const char* what;
    const char* directory;  // nullptr: the variable is not set
    RctStatus expected;
  };
  const TCase cases[] = {
      {"not set", nullptr, DB_NO_CONFIG_DIRECTORY},
      {"empty", "", DB_NO_CONFIG_DIRECTORY},
      {"no such folder", "C:\\NOWHERE", RCT_STATUS_PATH_NOT_FOUND},
      {"too long for a path", nullptr, RCT_STATUS_INVALID_FILE_NAME},
      {"made", "C:\\CFGDB", RCT_STATUS_OK},
      {"made, trailing backslash", "C:\\CFGDB\\", RCT_STATUS_OK},
  };
  // This makes 253 characters before any file name is added. The string lives outside the loop so
  // that the pointer taken from it stays valid.
  const std::string tooLong = "C:\\" + std::string(250, 'D');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The case with the long path is recognised by its expected status. Its directory in the table
    // is nullptr, which alone would run it as a second "not set" case.
    const char* value = c.expected == RCT_STATUS_INVALID_FILE_NAME ? tooLong.c_str() : c.directory;
    if (value == nullptr)
      unsetenv(CONFIG_DB_DIRECTORY_VARIABLE);
    else
      setenv(CONFIG_DB_DIRECTORY_VARIABLE, value, 1);
    // The last two cases name the same folder, so the second also has to succeed with the files of
    // the first already there.
    EXPECT_EQ(CreateConfigDatabases(), c.expected);
  }
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run. The checks below build their paths themselves and do not need it.
  unsetenv(CONFIG_DB_DIRECTORY_VARIABLE);

  for (const char* fileName : {CONFIG_WORKSTATION_DB_FILE, CONFIG_SERVER_DB_FILE}) {
    SCOPED_TRACE(fileName);
    const std::string path = std::string("C:\\CFGDB\\") + fileName;
    auto listRecord = [](std::string_view first, std::string_view second, std::uint16_t flags) {
      common::ServerListRecord record;
      codec::CopyText(record.serverName, first);
      codec::CopyText(record.adjacentServer, second);
      record.flags = flags;
      TBytes bytes(common::LIST_RECORD_SIZE);
      codec::Encode(common::SERVER_LIST_RECORD_LAYOUT, record, bytes);
      return bytes;
    };
    // Key 0 is both names, unique; one name may come twice.
    EXPECT_EQ(DbInsertInto(path, listRecord("RELAY", "STAGE2", 1)), RCT_STATUS_OK);
    EXPECT_EQ(DbInsertInto(path, listRecord("RELAY", "STAGE1", 1)), RCT_STATUS_OK);
    EXPECT_EQ(DbInsertInto(path, listRecord("RELAY", "STAGE1", 0)), RCT_STATUS_DUPLICATE_KEY);
    // The file has a fixed record length, and an insert of another size is refused.
    EXPECT_EQ(DbInsertInto(path, TBytes(102, 0)), RCT_STATUS_INVALID_RECORD_LENGTH);
    void* block = nullptr;
    ASSERT_EQ(DbOpen(path, RCT_MODE_READ_ONLY, block), RCT_STATUS_OK);
    TBytes data(common::LIST_RECORD_SIZE);
    TDbKeyBuffer key{};
    std::uint16_t length = 0;
    // Key 2 is the second name alone, with duplicates; key 3 the flags word; there is no key 4.
    EXPECT_EQ(DbGetFirst(block, 2, data, length, key), RCT_STATUS_OK);
    // The get returns the key it found in the key buffer. STAGE2 was inserted first, so finding
    // STAGE1 shows that key 2 sets the order.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.data())), "STAGE1");
    EXPECT_EQ(DbGetFirst(block, 3, data, length, key), RCT_STATUS_OK);
    EXPECT_EQ(DbGetFirst(block, 4, data, length, key), RCT_STATUS_INVALID_KEY_NUMBER);
    EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
  }
}

TEST_F(ConsoleDatabase, TheClientStartAndStopArePassedOn) {
  ASSERT_EQ(installer::CreateNodesDb('C'), RCT_STATUS_OK);
  // SetUp has already started the record manager, so the stop comes first. Opening then fails with
  // no block, a start with bad options leaves it stopped, and a good start finds the database
  // created before the stop.
  EXPECT_EQ(StopRecordManager(), RCT_STATUS_OK);
  void* block = nullptr;
  EXPECT_EQ(DbOpen(Path(common::NODES_DB_FILE), RCT_MODE_NORMAL, block), RCT_STATUS_NOT_STARTED);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(StartRecordManager("/m:bad"), RCT_STATUS_INVALID_OPTIONS);
  EXPECT_EQ(StartRecordManager("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  EXPECT_EQ(DbOpen(Path(common::NODES_DB_FILE), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  EXPECT_EQ(DbClose(block), RCT_STATUS_OK);
}

}  // namespace
}  // namespace console
