// The record manager through its one call, with the six distribution databases' definitions:
// key order, duplicates, unique keys, positions across deletes and updates, read-only blocks,
// creation over an existing file, and the statuses of what a caller can get wrong.
#include "platform/recmgr/recmgr.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "platform/dos/dos.h"
#include "platform/recmgr/fault_injection.h"
#include "platform/recmgr/tests/databases.h"

namespace recmgr_test {
namespace {

// Each test gets a freshly started record manager and its own DOS directory, and works by the same
// pattern: create a file with one of the database definitions, drive it through the helpers, then
// compare the statuses and rows with literal expectations. The two kinds of path matter: the
// record manager is given DOS paths from Path, while SQLite and the C++ streams need the host file
// behind them from HostPath.
class RecordManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests rest on these options: /p:2048 is why a page size of 4096 is refused, and /f:20
    // is why the 21st open file is refused.
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // DOS names have at most eight characters before the extension, so the directory is named
    // after the first eight of the test's name. Two tests that begin with the same eight
    // characters would ask for the same directory; "CallerEr" and "CallsOut" still differ.
    dir_ = MakeDosDirectory(std::string(info->name()).substr(0, 8));
  }
  void TearDown() override {
    // Faults go first, so that one a test left unused can neither fail the reset below nor reach
    // the next test. The reset then closes whatever blocks the test left open, which is why many
    // tests end without closing theirs.
    RctClearFaults();
    RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0);
  }

  std::string Path(const char* name) const { return dir_ + name; }
  std::filesystem::path HostPath(const char* name) const {
    dos::ResolvedPath resolved;
    // Resolved as for creating, since a caller may ask for a file that is not there yet, as the
    // test that writes JUNK.DAT does.
    dos::ResolvePath(Path(name), resolved, dos::ResolveFor::Create);
    return resolved.hostPath;
  }
  // Creates the file and leaves it open in `block`.
  void CreateOpen(TBlock& block, const char* name, const TBytes& fileSpec) {
    // A failed ASSERT in a helper returns from the helper alone. The test itself goes on with a
    // block that is not open, so its later calls fail as well; the first failure reported is the
    // one to read.
    ASSERT_EQ(CreateFile(block, Path(name), fileSpec), RCT_STATUS_OK);
  }

  std::string dir_;
};

// Turns node records into "job:node:parent" strings, so that a whole scan can be compared in one
// line. The job is shown as a signed number because its key sorts that way: 0xFFFF reads as -1,
// not 65535.
std::vector<std::string> NodeNames(const std::vector<TBytes>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) {
    NodeRecord node = DecodeNode(r);
    names.push_back(std::to_string(static_cast<std::int16_t>(node.jobNumber)) + ":" +
                    std::string(codec::TextOf(node.nodeName)) + ":" + std::string(codec::TextOf(node.parentServer)));
  }
  return names;
}

// Gives "server/adjacent" for each record. The text stops at the NUL, so two records that differ
// only behind it look the same here and have to be told apart by their bytes.
std::vector<std::string> ServerNames(const std::vector<TBytes>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) {
    ServerListRecord server = DecodeServer(r);
    names.push_back(std::string(codec::TextOf(server.serverName)) + "/" +
                    std::string(codec::TextOf(server.adjacentServer)));
  }
  return names;
}

// ---- the six databases ---------------------------------------------------------------------

TEST_F(RecordManager, SixDatabasesAreSqliteFilesHoldingTheirSpecification) {
  for (const auto& database : DISTRIBUTION_DATABASES) {
    TBlock block;
    TBytes fileSpec = database.fileSpec();
    ASSERT_EQ(CreateFile(block, Path(database.fileName), fileSpec), RCT_STATUS_OK) << database.fileName;
    ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);
    ASSERT_EQ(OpenFile(block, Path(database.fileName)), RCT_STATUS_OK) << database.fileName;
    // A record full of the letter A has no NUL in any string field, so this also covers strings
    // that fill their whole segment.
    TBytes record(database.recordLength, 0x41);
    EXPECT_EQ(Insert(block, record), RCT_STATUS_OK) << database.fileName;
    // One byte too short is refused, not padded. The row count of 1 read through SQLite further
    // down shows that this attempt stored nothing.
    EXPECT_EQ(Insert(block, TBytes(database.recordLength - 1u, 0x42)), RCT_STATUS_INVALID_RECORD_LENGTH);
    ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);

    sqlite3* db = nullptr;
    // Reads the file with SQLite itself, past the record manager, to pin down the format on disk:
    // a definition table holding the specification and a records table with one row for each
    // record.
    ASSERT_EQ(sqlite3_open_v2(HostPath(database.fileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT file_specification, (SELECT count(*) FROM records) FROM definition", -1,
                                 &statement, nullptr),
              SQLITE_OK)
        << database.fileName;
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const auto* stored = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
    // The blob is copied while the statement still stands on its row, because SQLite's pointer is
    // no longer valid once the statement is stepped or finalized.
    TBytes storedSpec(stored, stored + sqlite3_column_bytes(statement, 0));
    // What is stored is the 16-byte header and 16 bytes for each segment, and nothing the caller's
    // buffer may hold after them. Three segments, for example, give 16 + 16 * 3 = 64 bytes.
    EXPECT_EQ(storedSpec, TBytes(fileSpec.begin(), fileSpec.begin() + 16 + 16 * database.segmentCount)) << database.fileName;
    EXPECT_EQ(sqlite3_column_int(statement, 1), 1);
    // The statement has to be finalized before the close, since sqlite3_close refuses to close a
    // connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
}

// ---- order ---------------------------------------------------------------------------------

TEST_F(RecordManager, NodesKeyOrdersJobAsSignedIntegerThenNamesUpToTheirNul) {
  TBlock block;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  // Job 0x0100 would come first in byte order (00 01), 0xFFFF (-1) last in unsigned order.
  const std::pair<std::uint16_t, const char*> rows[] = {
      {0x0100, "A"}, {5, "BB"}, {0xFFFF, "X"}, {5, "B"}, {5, "BA"}, {2, "Z"},
  };
  // The rows go in out of order, so that insertion order cannot pass for key order. Within job 5,
  // "B" comes before "BA" because a name that ends at its NUL sorts before a longer one with the
  // same start.
  for (const auto& [job, node] : rows) ASSERT_EQ(Insert(block, NodeBytes(job, node, "SRV")), RCT_STATUS_OK);
  const std::vector<std::string> expected = {"-1:X:SRV", "2:Z:SRV", "5:B:SRV", "5:BA:SRV", "5:BB:SRV", "256:A:SRV"};
  EXPECT_EQ(NodeNames(Scan(block, 0)), expected);
  // The backward scan must be the exact mirror of the forward one, which shows that both
  // directions use the same order.
  EXPECT_EQ(NodeNames(Scan(block, 0, true)), std::vector<std::string>(expected.rbegin(), expected.rend()));
}

TEST_F(RecordManager, ListFileKeysOrderStringsByWholeSegmentAndFlagsAsUnsigned) {
  TBlock block;
  CreateOpen(block, "SDKRSRVR.DAT", ListFileSpec());
  TBytes padded = ServerBytes("AB", "", 0x8000);
  padded[3] = 'X';  // after the name's NUL: a plain string key counts it
  ASSERT_EQ(Insert(block, ServerBytes("AB", "", 0x0100)), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, padded), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, ServerBytes("AA", "", 0x0001)), RCT_STATUS_OK);
  EXPECT_EQ(ServerNames(Scan(block, 1)), (std::vector<std::string>{"AA/", "AB/", "AB/"}));
  auto byName = Scan(block, 1);
  // Both AB rows print alike, so the byte behind the NUL tells them apart: 0x00 in the plain row
  // sorts before 'X' in the padded one.
  EXPECT_EQ(byName[2][3], 'X');
  std::vector<std::uint16_t> flags;
  // Key 3 is the flags. Read as a signed integer, 0x8000 would be -32768 and come first; as an
  // unsigned one it is 32768 and comes last.
  for (const auto& r : Scan(block, 3)) flags.push_back(DecodeServer(r).flags);
  EXPECT_EQ(flags, (std::vector<std::uint16_t>{0x0001, 0x0100, 0x8000}));
}

TEST_F(RecordManager, SearchesFindByKeyValueAndFillTheKeyBuffer) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  for (std::uint16_t job : {10, 20, 20, 30})
    ASSERT_EQ(Insert(block, ReportBytes(job, "P" + std::to_string(job))), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, ReportBytes(20, "LATE")), RCT_STATUS_OK);

  // For a search that finds nothing, foundJob and package are placeholders: the loop goes on to
  // the next case before it looks at them.
  struct TSearch {
    std::uint16_t operation;
    std::uint16_t job;
    RctStatus status;
    std::uint16_t foundJob;
    const char* package;
  };
  // In key order the file is 10:P10, 20:P20, 20:P20, 20:LATE, 30:P30. A search that goes upwards
  // lands on the first row of a run of duplicates, one that goes downwards on its last, so
  // less-or-equal 29 gives LATE and not P20.
  const TSearch searches[] = {
      {RCT_OP_GET_EQUAL, 20, RCT_STATUS_OK, 20, "P20"},  // the first of the duplicates
      {RCT_OP_GET_EQUAL, 25, RCT_STATUS_KEY_NOT_FOUND, 0, nullptr},
      {RCT_OP_GET_GREATER, 20, RCT_STATUS_OK, 30, "P30"},
      {RCT_OP_GET_GREATER, 30, RCT_STATUS_KEY_NOT_FOUND, 0, nullptr},
      {RCT_OP_GET_GREATER_OR_EQUAL, 11, RCT_STATUS_OK, 20, "P20"},
      {RCT_OP_GET_LESS, 20, RCT_STATUS_OK, 10, "P10"},
      {RCT_OP_GET_LESS, 10, RCT_STATUS_KEY_NOT_FOUND, 0, nullptr},
      {RCT_OP_GET_LESS_OR_EQUAL, 29, RCT_STATUS_OK, 20, "LATE"},  // the last of the duplicates
  };
  for (const auto& s : searches) {
    // The key buffer holds the value as the record does, low byte first: job 20 becomes the bytes
    // 20, 0.
    TBytes key = {static_cast<std::uint8_t>(s.job), static_cast<std::uint8_t>(s.job >> 8)};
    TGot got = Get(block, s.operation, 0, key);
    ASSERT_EQ(got.status, s.status) << s.operation << " " << s.job;
    if (s.status != RCT_STATUS_OK) continue;
    ASSERT_EQ(got.record.size(), 96u);
    ReportRecord report = DecodeReport(got.record);
    EXPECT_EQ(report.jobNumber, s.foundJob);
    EXPECT_EQ(codec::TextOf(report.packageName), s.package) << s.operation << " " << s.job;
    // On success the key buffer is overwritten with the key of the record found. Greater-or-equal
    // 11 went in with 11 and comes back with 20.
    EXPECT_EQ(codec::GetU16(got.key.data()), s.foundJob);
  }
  // A search positions: next goes on from the record found.
  TBytes key20 = {20, 0};
  // Set again because the searches above have moved the position; the last of them stood on LATE.
  // From the first P20, two nexts walk through the rest of the run.
  ASSERT_EQ(Get(block, RCT_OP_GET_EQUAL, 0, key20).status, RCT_STATUS_OK);
  TGot next = Get(block, RCT_OP_GET_NEXT, 0);
  ASSERT_EQ(next.status, RCT_STATUS_OK);
  EXPECT_EQ(codec::TextOf(DecodeReport(next.record).packageName), "P20");
  EXPECT_EQ(codec::TextOf(DecodeReport(Get(block, RCT_OP_GET_NEXT, 0).record).packageName), "LATE");
}

// ---- duplicates and unique keys ------------------------------------------------------------

TEST_F(RecordManager, DuplicatesComeBackInInsertionOrder) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  // The sevens are mixed with other jobs, so that their order must come from the sequence of
  // inserts and not from lying next to each other.
  const std::pair<std::uint16_t, const char*> rows[] = {{7, "first"}, {3, "x"}, {7, "second"}, {9, "y"}, {7, "third"}};
  for (const auto& [job, package] : rows) ASSERT_EQ(Insert(block, ReportBytes(job, package)), RCT_STATUS_OK);
  // Delete the first duplicate and insert it again: it goes to the end of its run.
  ASSERT_EQ(Get(block, RCT_OP_GET_EQUAL, 0, {7, 0}).status, RCT_STATUS_OK);
  // Delete takes no key: it removes the block's current record, which the search before it has
  // just set to "first".
  ASSERT_EQ(Delete(block), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, ReportBytes(7, "again")), RCT_STATUS_OK);

  std::vector<std::string> packages;
  for (const auto& r : Scan(block, 0)) packages.emplace_back(codec::TextOf(DecodeReport(r).packageName));
  EXPECT_EQ(packages, (std::vector<std::string>{"x", "second", "third", "again", "y"}));
}

TEST_F(RecordManager, UniqueKeyRefusesADuplicateAndChangesNothing) {
  TBlock block;
  CreateOpen(block, "SDKRSRVR.DAT", ListFileSpec());
  ASSERT_EQ(Insert(block, ServerBytes("RELAY1", "STAGE1", 1)), RCT_STATUS_OK);
  // Same server name, other adjacent server: key 0 covers both names, key 1 allows duplicates.
  ASSERT_EQ(Insert(block, ServerBytes("RELAY1", "STAGE2", 1)), RCT_STATUS_OK);
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);  // position on RELAY1/STAGE1
  // The flags differ from those of the stored row, but key 0 does not cover them, so the two names
  // alone make this a duplicate.
  EXPECT_EQ(Insert(block, ServerBytes("RELAY1", "STAGE1", 0)), RCT_STATUS_DUPLICATE_KEY);
  EXPECT_EQ(ServerNames(Scan(block, 1)), (std::vector<std::string>{"RELAY1/STAGE1", "RELAY1/STAGE2"}));
  EXPECT_EQ(Scan(block, 3).size(), 2u);  // no stray entry in another key either

  // The refused insert left the position where it was.
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  // The refused record has the key of the second row on purpose. Had the attempt moved the
  // position there, the next call would report the end of the file instead of giving STAGE2.
  EXPECT_EQ(Insert(block, ServerBytes("RELAY1", "STAGE2", 0)), RCT_STATUS_DUPLICATE_KEY);
  TGot next = Get(block, RCT_OP_GET_NEXT, 0);
  ASSERT_EQ(next.status, RCT_STATUS_OK);
  EXPECT_EQ(ServerNames({next.record}), std::vector<std::string>{"RELAY1/STAGE2"});

  // A zero-terminated key part ignores what lies after the NUL: these are the same node.
  TBlock nodes;
  CreateOpen(nodes, "NODES.DAT", NodesSpec());
  TBytes node = NodeBytes(1, "WS01", "SRV");
  ASSERT_EQ(Insert(nodes, node), RCT_STATUS_OK);
  // The job takes bytes 0 and 1, "WS01" bytes 2 to 5 and its NUL byte 6, so byte 7 is the first
  // one that the key leaves out.
  node[2 + 5] = 'J';  // garbage after "WS01\0"
  EXPECT_EQ(Insert(nodes, node), RCT_STATUS_DUPLICATE_KEY);
}

// ---- positions -----------------------------------------------------------------------------

TEST_F(RecordManager, ScanGoesOnAfterDeletingTheCurrentRecord) {
  TBlock block;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  for (std::uint16_t job : {1, 2, 3})
    for (const char* node : {"A", "B", "C"}) ASSERT_EQ(Insert(block, NodeBytes(job, node, "")), RCT_STATUS_OK);
  // Delete every row of job 2 while scanning, and the very first and last rows.
  std::vector<std::string> seen;
  TGot got = Get(block, RCT_OP_GET_FIRST, 0);
  // The loop calls next straight after a delete. The block has no current record then, but it
  // still knows the place, so the scan neither skips the row after the gap nor starts again.
  while (got.status == RCT_STATUS_OK) {
    NodeRecord node = DecodeNode(got.record);
    seen.push_back(NodeNames({got.record})[0]);
    std::string name(codec::TextOf(node.nodeName));
    if (node.jobNumber == 2 || (node.jobNumber == 1 && name == "A") || (node.jobNumber == 3 && name == "C")) {
      ASSERT_EQ(Delete(block), RCT_STATUS_OK);
    }
    got = Get(block, RCT_OP_GET_NEXT, 0);
  }
  EXPECT_EQ(got.status, RCT_STATUS_END_OF_FILE);
  // All nine rows are seen although five of them are deleted on the way: 1:A, the three of job 2,
  // and 3:C.
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(NodeNames(Scan(block, 0)), (std::vector<std::string>{"1:B:", "1:C:", "3:A:", "3:B:"}));

  // Backwards too: previous after a delete goes on with the record before it.
  ASSERT_EQ(Get(block, RCT_OP_GET_LAST, 0).status, RCT_STATUS_OK);
  ASSERT_EQ(Delete(block), RCT_STATUS_OK);
  // A deleted record is no longer current, so neither a second delete nor an update may fall on a
  // neighbour. Only moving on, as the call to previous does, gives the block a current record
  // again.
  EXPECT_EQ(Delete(block), RCT_STATUS_NO_CURRENT_RECORD);
  EXPECT_EQ(Update(block, NodeBytes(3, "B", "")), RCT_STATUS_NO_CURRENT_RECORD);
  TGot previous = Get(block, RCT_OP_GET_PREVIOUS, 0);
  ASSERT_EQ(previous.status, RCT_STATUS_OK);
  EXPECT_EQ(NodeNames({previous.record}), std::vector<std::string>{"3:A:"});
}

// Deleting the newest record leaves its row as a tombstone, so that its seq is never given again;
// the insert after it drops the tombstone, whatever was deleted in between.
TEST_F(RecordManager, DeletedNewestRecordLeavesATombstoneUntilTheNextInsert) {
  enum TOp { INSERT, DELETE_FIRST, DELETE_LAST };
  struct TStep {
    TOp op;
    // Used by INSERT alone; the delete steps pick their record by position and leave this at 0.
    std::uint16_t job;
    // The rows stored on disk after the step, each as its seq and whether it is a tombstone.
    TStoredRows after;
  };
  // Deleting seq 2, the newest, keeps it as a tombstone, so the next insert takes 3 and drops it.
  // Later seq 1 is deleted while 3 is a tombstone: 1 is not the newest and goes at once, leaving
  // {3, true}. The insert after that takes 4, even though no live row is left. Without the
  // tombstone, the highest seq ever given would be forgotten.
  const TStep steps[] = {
      {INSERT, 1, {{1, false}}},
      {INSERT, 2, {{1, false}, {2, false}}},
      {DELETE_LAST, 0, {{1, false}, {2, true}}},
      {INSERT, 3, {{1, false}, {3, false}}},
      {DELETE_LAST, 0, {{1, false}, {3, true}}},
      {DELETE_FIRST, 0, {{3, true}}},
      {INSERT, 4, {{4, false}}},
      {INSERT, 5, {{4, false}, {5, false}}},
  };
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const TStep& step = steps[i];
    if (step.op == INSERT) {
      ASSERT_EQ(Insert(block, ReportBytes(step.job, "")), RCT_STATUS_OK);
    } else {
      ASSERT_EQ(Get(block, step.op == DELETE_FIRST ? RCT_OP_GET_FIRST : RCT_OP_GET_LAST, 0).status, RCT_STATUS_OK);
      ASSERT_EQ(Delete(block), RCT_STATUS_OK);
    }
    // Looks at the stored rows in the file, because a scan through the block does not return
    // tombstones.
    EXPECT_EQ(StoredRows(Path("REPORTS.DAT")), step.after);
  }
}

TEST_F(RecordManager, UpdatesKeepThePositionAndRespectModifiableKeys) {
  TBlock block;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  for (const char* node : {"A", "B", "C"}) ASSERT_EQ(Insert(block, NodeBytes(4, node, "")), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, NodeBytes(5, "A", "")), RCT_STATUS_OK);

  // Cancellation: mark every row of job 4 while scanning; each is visited once.
  int marked = 0;
  for (TGot got = Get(block, RCT_OP_GET_FIRST, 0); got.status == RCT_STATUS_OK; got = Get(block, RCT_OP_GET_NEXT, 0)) {
    NodeRecord node = DecodeNode(got.record);
    // Rows of other jobs are passed over without an update, so job 5 keeps the status 36 it was
    // inserted with, which the check after the loop relies on.
    if (node.jobNumber != 4) continue;
    node.status = 40;
    TBytes bytes(112);
    codec::Encode(NODE_LAYOUT, node, bytes);
    ASSERT_EQ(Update(block, bytes), RCT_STATUS_OK);
    ++marked;
  }
  // Updating the current record must not move the scan: a count above 3 would mean that a row was
  // visited twice, one below that a row was skipped.
  EXPECT_EQ(marked, 3);
  for (const auto& r : Scan(block, 0)) EXPECT_EQ(DecodeNode(r).status, DecodeNode(r).jobNumber == 4 ? 40 : 36);

  // The nodes key is modifiable: a renamed row moves, and next goes on from its new place.
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  // The order becomes 4:B, 4:BB, 4:C, 5:A. Next gives 4:C, seen from the new place; from the old
  // place of 4:A it would have been 4:B.
  ASSERT_EQ(Update(block, NodeBytes(4, "BB", "")), RCT_STATUS_OK);
  TGot next = Get(block, RCT_OP_GET_NEXT, 0);
  EXPECT_EQ(NodeNames({next.record}), std::vector<std::string>{"4:C:"});
  // The position is now on 4:C, so this tries to rename C to B, which exists. A modifiable key is
  // still a unique one.
  EXPECT_EQ(Update(block, NodeBytes(4, "B", "")), RCT_STATUS_DUPLICATE_KEY);

  // The list files' keys are not: changing a name is refused, changing the flags' key too.
  TBlock list;
  CreateOpen(list, "SDKVCLNT.DAT", ListFileSpec());
  ASSERT_EQ(Insert(list, ServerBytes("WS1", "STAGE1", 1)), RCT_STATUS_OK);
  ASSERT_EQ(Get(list, RCT_OP_GET_EQUAL, 1, ServerBytes("WS1", "")).status, RCT_STATUS_OK);
  // The update names key 1, which covers only the server name, and that name stays the same. It is
  // refused all the same, because the adjacent server belongs to key 0: every key of the file is
  // checked, not just the one passed.
  EXPECT_EQ(Update(list, ServerBytes("WS1", "STAGE2", 1), 1), RCT_STATUS_KEY_NOT_MODIFIABLE);
  EXPECT_EQ(Update(list, ServerBytes("WS1", "STAGE1", 0), 1), RCT_STATUS_KEY_NOT_MODIFIABLE);
  TBytes sameKeys = ServerBytes("WS1", "STAGE1", 1);
  sameKeys[100] = 0x5A;  // the unused tail is in no key
  EXPECT_EQ(Update(list, sameKeys, 1), RCT_STATUS_OK);
  auto records = Scan(list, 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], sameKeys);
}

TEST_F(RecordManager, EachBlockHasItsOwnPosition) {
  TBlock writer, reader;
  CreateOpen(writer, "REPORTS.DAT", ReportsSpec());
  for (std::uint16_t job : {1, 2, 3}) ASSERT_EQ(Insert(writer, ReportBytes(job, "")), RCT_STATUS_OK);
  ASSERT_EQ(OpenFile(reader, Path("REPORTS.DAT")), RCT_STATUS_OK);
  // Opening a file sets no position, so next has nothing to go on from. It does not act as a get
  // first.
  EXPECT_EQ(Get(reader, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_NO_CURRENT_RECORD);
  ASSERT_EQ(Get(reader, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  ASSERT_EQ(Get(writer, RCT_OP_GET_LAST, 0).status, RCT_STATUS_OK);
  // The reader moves from 1 to 2 although the writer has gone to the last record in between; a
  // position shared by the file would have given the end.
  EXPECT_EQ(DecodeReport(Get(reader, RCT_OP_GET_NEXT, 0).record).jobNumber, 2);
  EXPECT_EQ(Get(writer, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_END_OF_FILE);

  // The reader's current record deleted through the other block: its update is refused.
  ASSERT_EQ(Get(writer, RCT_OP_GET_EQUAL, 0, {2, 0}).status, RCT_STATUS_OK);
  ASSERT_EQ(Delete(writer), RCT_STATUS_OK);
  // The status differs from that of a block which deleted its own record: the reader still has a
  // current record, but it is no longer the one it read. Its place is kept, so next goes on to job
  // 3.
  EXPECT_EQ(Update(reader, ReportBytes(2, "changed")), RCT_STATUS_RECORD_CHANGED);
  EXPECT_EQ(DecodeReport(Get(reader, RCT_OP_GET_NEXT, 0).record).jobNumber, 3);

  // The newest record deleted under the reader, then a record of the same key inserted: the new
  // one is not taken for the deleted one, and comes next after it.
  ASSERT_EQ(Get(writer, RCT_OP_GET_LAST, 0).status, RCT_STATUS_OK);
  ASSERT_EQ(Delete(writer), RCT_STATUS_OK);
  ASSERT_EQ(Insert(writer, ReportBytes(3, "newer")), RCT_STATUS_OK);
  // The key alone would match the new record. The seq tells them apart, and it can do so because
  // the tombstone of the deleted newest record keeps its seq from being given again.
  EXPECT_EQ(Update(reader, ReportBytes(3, "changed")), RCT_STATUS_RECORD_CHANGED);
  TGot newer = Get(reader, RCT_OP_GET_NEXT, 0);
  ASSERT_EQ(newer.status, RCT_STATUS_OK);
  EXPECT_EQ(codec::TextOf(DecodeReport(newer.record).packageName), "newer");
  EXPECT_EQ(Scan(writer, 0).size(), 2u);
}

// A long scan reads ahead; what another block commits between two calls still shows in the very
// next one, in either direction, wherever the scan is in its read-ahead.
TEST_F(RecordManager, LongScanSeesWhatAnotherBlockCommitsBetweenCalls) {
  TBlock writer, reader;
  CreateOpen(writer, "NODES.DAT", NodesSpec());
  constexpr std::uint16_t JOBS = 300;
  for (std::uint16_t job = 1; job <= JOBS; ++job) ASSERT_EQ(Insert(writer, NodeBytes(job, "A", "")), RCT_STATUS_OK);
  ASSERT_EQ(OpenFile(reader, Path("NODES.DAT"), RCT_MODE_READ_ONLY), RCT_STATUS_OK);
  // A failed get becomes "-", so that a wrong status shows up as a readable difference and no
  // empty record is decoded.
  auto name = [](const TGot& got) { return got.status == RCT_STATUS_OK ? NodeNames({got.record})[0] : "-"; };

  ASSERT_EQ(name(Get(reader, RCT_OP_GET_FIRST, 0)), "1:A:");
  // Leaves the reader on job 100, well inside the scan, where the rows that follow may have been
  // read ahead already.
  for (int i = 2; i <= 100; ++i) ASSERT_EQ(DecodeNode(Get(reader, RCT_OP_GET_NEXT, 0).record).jobNumber, i);
  // Just ahead of the reader: one row inserted, the next one deleted, the one after updated.
  ASSERT_EQ(Insert(writer, NodeBytes(100, "B", "")), RCT_STATUS_OK);
  ASSERT_EQ(Get(writer, RCT_OP_GET_EQUAL, 0, NodeBytes(101, "A", "")).status, RCT_STATUS_OK);
  ASSERT_EQ(Delete(writer), RCT_STATUS_OK);
  ASSERT_EQ(Get(writer, RCT_OP_GET_EQUAL, 0, NodeBytes(102, "A", "")).status, RCT_STATUS_OK);
  ASSERT_EQ(Update(writer, NodeBytes(102, "A", "", 40)), RCT_STATUS_OK);
  // The three changes come out one by one: 100:B is the inserted row, 101 is left out, and 102
  // carries the new status 40. Rows served from a stale read-ahead would give 101:A here.
  EXPECT_EQ(name(Get(reader, RCT_OP_GET_NEXT, 0)), "100:B:");
  TGot updated = Get(reader, RCT_OP_GET_NEXT, 0);
  EXPECT_EQ(name(updated), "102:A:");
  EXPECT_EQ(DecodeNode(updated.record).status, 40);
  for (int i = 103; i <= 150; ++i) ASSERT_EQ(DecodeNode(Get(reader, RCT_OP_GET_NEXT, 0).record).jobNumber, i);

  // Backwards from the end, then the row just behind the reader deleted.
  ASSERT_EQ(name(Get(reader, RCT_OP_GET_LAST, 0)), "300:A:");
  // Stops on 260, so that the row deleted next, 259, is exactly the one the following call to
  // previous would have given.
  for (int i = JOBS - 1; i >= 260; --i) ASSERT_EQ(DecodeNode(Get(reader, RCT_OP_GET_PREVIOUS, 0).record).jobNumber, i);
  ASSERT_EQ(Get(writer, RCT_OP_GET_EQUAL, 0, NodeBytes(259, "A", "")).status, RCT_STATUS_OK);
  ASSERT_EQ(Delete(writer), RCT_STATUS_OK);
  EXPECT_EQ(name(Get(reader, RCT_OP_GET_PREVIOUS, 0)), "258:A:");
  // Turning round gives the rows the reader has passed, not the read-ahead of the other direction.
  EXPECT_EQ(name(Get(reader, RCT_OP_GET_NEXT, 0)), "260:A:");
  // A row added at the far end while the reader is still at 260 has to turn up after 300, so the
  // end of the file is not remembered either.
  ASSERT_EQ(Insert(writer, NodeBytes(JOBS + 1, "A", "")), RCT_STATUS_OK);
  for (int i = 261; i <= JOBS; ++i) ASSERT_EQ(DecodeNode(Get(reader, RCT_OP_GET_NEXT, 0).record).jobNumber, i);
  EXPECT_EQ(name(Get(reader, RCT_OP_GET_NEXT, 0)), "301:A:");
  EXPECT_EQ(Get(reader, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_END_OF_FILE);

  // The file created anew under a scan that has read ahead: the reader's position is gone.
  ASSERT_EQ(name(Get(reader, RCT_OP_GET_FIRST, 0)), "1:A:");
  ASSERT_EQ(name(Get(reader, RCT_OP_GET_NEXT, 0)), "2:A:");
  ASSERT_EQ(CreateFile(writer, Path("NODES.DAT"), NodesSpec()), RCT_STATUS_OK);
  EXPECT_EQ(Get(reader, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_NO_CURRENT_RECORD);
  // The block itself stays open across the new creation and now reads the new, empty file; only
  // its old position is lost.
  EXPECT_EQ(Get(reader, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_END_OF_FILE);
}

TEST_F(RecordManager, NullKeyLeavesOutRecordsWhoseKeyIsAllNullBytes) {
  // Key 0 unique on the first 4 bytes; key 1 on bytes 5-8, null when all spaces.
  TBytes fileSpec = BuildSpec(48, 8, 2, {{1, 4, 0}, {5, 4, RCT_KEY_NULL | RCT_KEY_MODIFIABLE, 0, ' '}});
  TBlock block;
  CreateOpen(block, "NULLKEY.DAT", fileSpec);
  // Takes exactly eight characters, the record length, and leaves out the NUL of the literal.
  auto record = [](const char* text) { return TBytes(text, text + 8); };
  ASSERT_EQ(Insert(block, record("0001    ")), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, record("0002    ")), RCT_STATUS_OK);  // two nulls do not collide
  ASSERT_EQ(Insert(block, record("0003abcd")), RCT_STATUS_OK);
  EXPECT_EQ(Scan(block, 0).size(), 3u);
  EXPECT_EQ(Scan(block, 1), std::vector<TBytes>{record("0003abcd")});
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  // First by key 0 is record 0001. Its value in key 1 goes from all spaces to "wxyz", so the
  // update has to add it to a key it was absent from, behind "abcd".
  ASSERT_EQ(Update(block, record("0001wxyz")), RCT_STATUS_OK);
  EXPECT_EQ(Scan(block, 1), (std::vector<TBytes>{record("0003abcd"), record("0001wxyz")}));
}

// ---- read-only, create, reset --------------------------------------------------------------

TEST_F(RecordManager, ReadOnlyBlockRefusesEveryWrite) {
  TBlock block;
  CreateOpen(block, "SDKRSRVR.DAT", ListFileSpec());
  ASSERT_EQ(Insert(block, ServerBytes("STAGE1", "")), RCT_STATUS_OK);
  ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);

  ASSERT_EQ(OpenFile(block, Path("SDKRSRVR.DAT"), RCT_MODE_READ_ONLY), RCT_STATUS_OK);
  // A current record is set first, so that the refusals of update and delete come from the open
  // mode and not from a missing position.
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  EXPECT_EQ(Insert(block, ServerBytes("STAGE2", "")), RCT_STATUS_READ_ONLY);
  EXPECT_EQ(Update(block, ServerBytes("STAGE1", "", 0)), RCT_STATUS_READ_ONLY);
  EXPECT_EQ(Delete(block), RCT_STATUS_READ_ONLY);
  EXPECT_EQ(ServerNames(Scan(block, 0)), std::vector<std::string>{"STAGE1/"});
  EXPECT_EQ(CloseFile(block), RCT_STATUS_OK);
}

TEST_F(RecordManager, CreateOverAnExistingFileLeavesItEmpty) {
  TBlock block, other;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  ASSERT_EQ(Insert(block, NodeBytes(1, "A", "")), RCT_STATUS_OK);
  ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);
  ASSERT_EQ(OpenFile(other, Path("NODES.DAT")), RCT_STATUS_OK);
  ASSERT_EQ(Get(other, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);

  // Created anew with another definition while another block has it open.
  CreateOpen(block, "NODES.DAT", ReportsSpec());
  EXPECT_TRUE(Scan(block, 0).empty());
  EXPECT_EQ(Get(other, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_NO_CURRENT_RECORD);
  // The block `other` was opened under the 112-byte nodes definition, but its calls go by the file
  // as it is now: 112 bytes are refused and 96 accepted. The row inserted through it shows up in
  // `block`, so both stand on the same new file.
  EXPECT_EQ(Insert(other, NodeBytes(2, "B", "")), RCT_STATUS_INVALID_RECORD_LENGTH);
  EXPECT_EQ(Insert(other, ReportBytes(2, "")), RCT_STATUS_OK);
  EXPECT_EQ(Scan(block, 0).size(), 1u);

  // Something that is not a record-manager file is replaced.
  std::ofstream(HostPath("JUNK.DAT")) << "not a database at all, just text";
  TBlock junk;
  EXPECT_EQ(OpenFile(junk, Path("JUNK.DAT")), RCT_STATUS_NOT_A_RECORD_FILE);
  CreateOpen(junk, "JUNK.DAT", ReportsSpec());
  EXPECT_EQ(Insert(junk, ReportBytes(1, "")), RCT_STATUS_OK);
}

TEST_F(RecordManager, BadSpecificationIsRefusedAndTheExistingFileKept) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  ASSERT_EQ(Insert(block, ReportBytes(1, "kept")), RCT_STATUS_OK);
  ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);

  TBytes nodesShort = NodesSpec();
  // Three segments need 16 + 3 * 16 = 64 bytes. With 48 given, reading the third would run past
  // the end of the caller's buffer.
  nodesShort.resize(48);  // three segments announced, room for two
  TBytes unknownFlag = ReportsSpec();
  // Sets one more bit in byte 4 of the first segment, which follows the 16-byte header; the rest
  // of the specification stays valid, so this bit alone causes the refusal.
  unknownFlag[16 + 4] |= 0x40;
  const std::pair<TBytes, RctStatus> cases[] = {
      {nodesShort, RCT_STATUS_INVALID_SPECIFICATION},
      {TBytes(12, 0), RCT_STATUS_INVALID_SPECIFICATION},
      {BuildSpec(32, 96, 0, {}), RCT_STATUS_INVALID_SPECIFICATION},
      {BuildSpec(32, 0, 1, {{1, 2, 0}}), RCT_STATUS_INVALID_RECORD_LENGTH},
      {BuildSpec(32, 96, 1, {{1, 2, 0}}, 3000), RCT_STATUS_INVALID_PAGE_SIZE},
      {BuildSpec(32, 96, 1, {{1, 2, 0}}, 4096), RCT_STATUS_INVALID_PAGE_SIZE},  // above /p:2048
      {BuildSpec(32, 96, 1, {{96, 2, 0}}), RCT_STATUS_INVALID_KEY_DEFINITION},  // past the record
      {BuildSpec(32, 96, 1, {{0, 2, 0}}), RCT_STATUS_INVALID_KEY_DEFINITION},   // positions count from 1
      {BuildSpec(32, 96, 1, {{1, 3, 0x100, RCT_TYPE_INTEGER}}), RCT_STATUS_INVALID_KEY_DEFINITION},
      {BuildSpec(32, 96, 1, {{1, 2, 0x100, 99}}), RCT_STATUS_INVALID_KEY_DEFINITION},
      {unknownFlag, RCT_STATUS_INVALID_KEY_DEFINITION},
      {BuildSpec(512, 400, 1, {{1, 200, 0x10}, {201, 100, 0}}), RCT_STATUS_INVALID_KEY_DEFINITION},  // key > 255
  };
  for (const auto& [fileSpec, status] : cases) {
    TBlock attempt;
    // Each attempt aims at the file that holds the row "kept". The specification therefore has to
    // be checked in full before anything is replaced, or the first bad case would already have
    // emptied it.
    EXPECT_EQ(CreateFile(attempt, Path("REPORTS.DAT"), fileSpec), status);
    EXPECT_EQ(Get(attempt, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);
  }
  ASSERT_EQ(OpenFile(block, Path("REPORTS.DAT")), RCT_STATUS_OK);
  auto records = Scan(block, 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(codec::TextOf(DecodeReport(records[0]).packageName), "kept");
}

TEST_F(RecordManager, ResetClosesEveryFileOfTheProcess) {
  TBlock a, b;
  CreateOpen(a, "REPORTS.DAT", ReportsSpec());
  CreateOpen(b, "NODES.DAT", NodesSpec());
  ASSERT_EQ(RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0), RCT_STATUS_OK);
  EXPECT_EQ(Get(a, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);
  EXPECT_EQ(CloseFile(b), RCT_STATUS_FILE_NOT_OPEN);

  // The open-file limit of /f:20 is per process; a reset frees it again.
  std::vector<TBlock> blocks(21);
  // All twenty places must be free. Had the reset kept those of `a` and `b`, the nineteenth open
  // would fail.
  for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(OpenFile(blocks[i], Path("REPORTS.DAT")), RCT_STATUS_OK) << i;
  EXPECT_EQ(OpenFile(blocks[20], Path("REPORTS.DAT")), RCT_STATUS_TOO_MANY_FILES);
  ASSERT_EQ(CloseFile(blocks[3]), RCT_STATUS_OK);
  EXPECT_EQ(OpenFile(blocks[20], Path("REPORTS.DAT")), RCT_STATUS_OK);
}

// ---- what callers can get wrong --------------------------------------------------------------

TEST_F(RecordManager, BlocksThatAreNotOpenAreNeverTrusted) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  ASSERT_EQ(Insert(block, ReportBytes(1, "")), RCT_STATUS_OK);

  // An open block is known by its address as well as its bytes, so copying or moving the structure
  // does not carry the open file along.
  TBlock copy = block;  // same bytes, another address
  EXPECT_EQ(Get(copy, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);
  TBlock zeroed;
  EXPECT_EQ(Insert(zeroed, ReportBytes(2, "")), RCT_STATUS_FILE_NOT_OPEN);
  EXPECT_EQ(RctCall(RCT_OP_GET_FIRST, nullptr, nullptr, nullptr, nullptr, 0, 0), RCT_STATUS_FILE_NOT_OPEN);

  // A closed block stays closed even when its table entry is taken again by another block.
  TBytes stale(block.bytes.begin(), block.bytes.end());
  ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);
  EXPECT_EQ(CloseFile(block), RCT_STATUS_FILE_NOT_OPEN);
  TBlock reused;
  ASSERT_EQ(OpenFile(reused, Path("REPORTS.DAT")), RCT_STATUS_OK);
  // Puts the bytes from the time it was open back at the same address, so the address check alone
  // would let the block pass. It must still be refused, although `reused` now has the file open.
  std::copy(stale.begin(), stale.end(), block.bytes.begin());
  EXPECT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);
}

TEST_F(RecordManager, ShortBuffersAreStatusesNotOverflows) {
  TBlock block;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  ASSERT_EQ(Insert(block, NodeBytes(1, "A", "")), RCT_STATUS_OK);
  ASSERT_EQ(Insert(block, NodeBytes(2, "B", "")), RCT_STATUS_OK);
  ASSERT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);

  // One byte short, with a guard byte after the room given.
  TBytes data(112, 0xEE);
  // The length goes both ways: the room in the buffer on the way in, the record's length on the
  // way out. Here 111 comes back as 112, which tells the caller how much room is needed, while
  // both buffers stay untouched.
  std::uint16_t length = 111;
  TBytes key(255, 0xEE);
  EXPECT_EQ(RctCall(RCT_OP_GET_NEXT, block.get(), data.data(), &length, key.data(), 255, 0),
            RCT_STATUS_DATA_BUFFER_TOO_SHORT);
  EXPECT_EQ(length, 112);
  EXPECT_EQ(data, TBytes(112, 0xEE));
  EXPECT_EQ(key, TBytes(255, 0xEE));
  // The key value is 102 bytes.
  length = 112;
  EXPECT_EQ(RctCall(RCT_OP_GET_NEXT, block.get(), data.data(), &length, key.data(), 101, 0),
            RCT_STATUS_KEY_BUFFER_TOO_SHORT);
  EXPECT_EQ(RctCall(RCT_OP_GET_EQUAL, block.get(), data.data(), &length, key.data(), 101, 0),
            RCT_STATUS_KEY_BUFFER_TOO_SHORT);
  // Neither moved the position: next is still the second row.
  TGot next = Get(block, RCT_OP_GET_NEXT, 0);
  // Had either short next moved on to the second row, this one would report the end of the file.
  ASSERT_EQ(next.status, RCT_STATUS_OK);
  EXPECT_EQ(DecodeNode(next.record).jobNumber, 2);
  EXPECT_EQ(TBytes(next.key.begin(), next.key.begin() + 102), TBytes(next.record.begin(), next.record.begin() + 102));
}

TEST_F(RecordManager, CallerErrorsGiveTheirStatuses) {
  TBlock block;
  CreateOpen(block, "NODES.DAT", NodesSpec());
  std::uint16_t length = 0;
  struct TCase {
    const char* what;
    RctStatus status;
    RctStatus expected;
  };
  TBlock missing, badMode, outside, badCreate;
  // The calls run while the table is filled, from top to bottom, and the order counts: both
  // refused inserts come before the last two cases, which need a file that is still empty and a
  // block without a position.
  const TCase cases[] = {
      {"open missing", OpenFile(missing, Path("MISSING.DAT")), RCT_STATUS_FILE_NOT_FOUND},
      {"open in a missing directory", OpenFile(missing, "C:\\NOWHERE\\NODES.DAT"), RCT_STATUS_PATH_NOT_FOUND},
      {"create in a missing directory", CreateFile(missing, "C:\\NOWHERE\\NODES.DAT", NodesSpec()),
       RCT_STATUS_PATH_NOT_FOUND},
      {"open outside the drive", OpenFile(outside, "C:\\..\\..\\etc\\passwd"), RCT_STATUS_ACCESS_DENIED},
      {"open a directory", OpenFile(missing, dir_.substr(0, dir_.size() - 1)), RCT_STATUS_FILE_NOT_FOUND},
      {"open with an empty path", OpenFile(missing, ""), RCT_STATUS_INVALID_FILE_NAME},
      {"open mode -1", OpenFile(badMode, Path("NODES.DAT"), -1), RCT_STATUS_INVALID_OPEN_MODE},
      {"unknown operation 19", RctCall(19, block.get(), nullptr, &length, nullptr, 0, 0), RCT_STATUS_INVALID_OPERATION},
      {"get with key 1 of a one-key file", Get(block, RCT_OP_GET_FIRST, 1).status, RCT_STATUS_INVALID_KEY_NUMBER},
      {"insert with key -1", Insert(block, NodeBytes(1, "A", ""), -1), RCT_STATUS_INVALID_KEY_NUMBER},
      {"insert too long", Insert(block, TBytes(113, 0)), RCT_STATUS_INVALID_RECORD_LENGTH},
      {"next without a position", Get(block, RCT_OP_GET_NEXT, 0).status, RCT_STATUS_NO_CURRENT_RECORD},
      {"first of an empty file", Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_END_OF_FILE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  for (TBlock* failed : {&missing, &badMode, &outside, &badCreate})
    EXPECT_EQ(CloseFile(*failed), RCT_STATUS_FILE_NOT_OPEN);
}

TEST_F(RecordManager, InjectedFaultFailsOneCallAndDoesNothingElse) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  // The fault counts calls of that operation from here on: the first insert passes, the second
  // fails with the given status, and after that it is used up. Jobs 1 and 3 are stored and 2 is
  // not, so the failing call never reached the file.
  RctInjectFault(RCT_OP_INSERT, 2, RCT_STATUS_DISK_FULL);
  EXPECT_EQ(Insert(block, ReportBytes(1, "")), RCT_STATUS_OK);
  EXPECT_EQ(Insert(block, ReportBytes(2, "")), RCT_STATUS_DISK_FULL);
  EXPECT_EQ(Insert(block, ReportBytes(3, "")), RCT_STATUS_OK);
  std::vector<std::uint16_t> jobs;
  for (const auto& r : Scan(block, 0)) jobs.push_back(DecodeReport(r).jobNumber);
  EXPECT_EQ(jobs, (std::vector<std::uint16_t>{1, 3}));

  // A failed close leaves the block open and usable.
  RctInjectFault(RCT_OP_CLOSE, 1, RCT_STATUS_IO_ERROR);
  // The failure comes before anything is released, so the caller can try the close again, and the
  // second one succeeds.
  EXPECT_EQ(CloseFile(block), RCT_STATUS_IO_ERROR);
  EXPECT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_OK);
  EXPECT_EQ(CloseFile(block), RCT_STATUS_OK);

  RctInjectFault(RCT_OP_OPEN, 1, RCT_STATUS_BUSY);
  EXPECT_EQ(OpenFile(block, Path("REPORTS.DAT")), RCT_STATUS_BUSY);
  EXPECT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);
}

TEST_F(RecordManager, CallsOutsideStartAndStopAreRefused) {
  TBlock block;
  CreateOpen(block, "REPORTS.DAT", ReportsSpec());
  EXPECT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);  // a second start is harmless
  EXPECT_EQ(Insert(block, ReportBytes(1, "")), RCT_STATUS_OK);
  // While the record manager is running, the options are not even looked at. Once it is stopped,
  // an unknown option such as /x:1 is an error and leaves it stopped, as the open after it shows.
  EXPECT_EQ(RctStart("/bad"), RCT_STATUS_OK);

  ASSERT_EQ(RctStop(), RCT_STATUS_OK);
  EXPECT_EQ(RctStop(), RCT_STATUS_NOT_STARTED);
  EXPECT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_NOT_STARTED);
  // Even a reset, which needs no block, is refused once stopped. A test that stops the record
  // manager therefore has to start it again before it ends.
  EXPECT_EQ(RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0), RCT_STATUS_NOT_STARTED);
  EXPECT_EQ(RctStart("/x:1"), RCT_STATUS_INVALID_OPTIONS);
  EXPECT_EQ(OpenFile(block, Path("REPORTS.DAT")), RCT_STATUS_NOT_STARTED);

  ASSERT_EQ(RctStart(""), RCT_STATUS_OK);
  EXPECT_EQ(Get(block, RCT_OP_GET_FIRST, 0).status, RCT_STATUS_FILE_NOT_OPEN);  // stop closed it
  ASSERT_EQ(OpenFile(block, Path("REPORTS.DAT")), RCT_STATUS_OK);
  // Stopping closes the blocks but keeps the data: the row inserted before the stop is still
  // there.
  EXPECT_EQ(Scan(block, 0).size(), 1u);
  ASSERT_EQ(RctStop(), RCT_STATUS_OK);  // back to the fixture's options
  ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
}

}  // namespace
}  // namespace recmgr_test
