// Inserting 10,000 node rows (112 bytes, the three-segment key of NODES.DAT) through RctCall,
// each insert its own transaction as the record manager makes it, against a raw SQLite prepared
// insert of the same rows in one transaction. Prints both times and their ratio on one line.
// Then the scan of those rows in key 0 order, get-first and get-next through RctCall, against a
// raw SQLite scan of the same rows in the same order; each is run a few times and the fastest
// counts.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/databases.h"

namespace {

using namespace recmgr_test;
using Clock = std::chrono::steady_clock;

constexpr long ROWS = 10000;

// Fifty consecutive rows share a job number: rows 0 to 49 get 1, row 50 gets 2, and the last row,
// 9999, gets 200.
std::uint16_t JobOf(long i) { return static_cast<std::uint16_t>(1 + i / 50); }

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// SQLITE_DONE counts as success because a finished insert step returns it, while exec and prepare
// return SQLITE_OK. The message is printed at once, before a later call on the same connection can
// replace it.
bool Check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
  std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
  return false;
}

constexpr int SCAN_RUNS = 5;

// Creating the file stays outside the timed span, while building each row is inside it, as in
// RawInserts. The block is left open on the filled file for RecordManagerScan; -1 means a failure.
double RecordManagerInserts(TBlock& block, const std::string& path) {
  if (CreateFile(block, path, NodesSpec()) != RCT_STATUS_OK) return -1;
  auto start = Clock::now();
  for (long i = 0; i < ROWS; ++i) {
    if (RctStatus status = Insert(block, NodeRow(JobOf(i), i)); status != RCT_STATUS_OK) {
      std::fprintf(stderr, "insert %ld: status %d\n", i, status);
      return -1;
    }
  }
  return MillisecondsSince(start);
}

// Needs the block still open on the file that RecordManagerInserts filled. Returns the fastest run
// in milliseconds, or -1 as soon as one run fails.
double RecordManagerScan(TBlock& block) {
  double best = -1;
  for (int run = 0; run < SCAN_RUNS; ++run) {
    std::array<std::uint8_t, 112> data{};
    std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> key{};
    long rows = 0;
    auto start = Clock::now();
    // The loop has no condition of its own: get-first restarts each run at the lowest key, and the
    // end-of-file status is the normal way out.
    for (std::uint16_t op = RCT_OP_GET_FIRST;; op = RCT_OP_GET_NEXT) {
      // The length goes in by address, so it is set to 112 again before each call, whatever the
      // last call left in it.
      std::uint16_t length = data.size();
      RctStatus status = RctCall(op, block.get(), data.data(), &length, key.data(), RCT_MAX_KEY_LENGTH, 0);
      if (status == RCT_STATUS_END_OF_FILE) break;
      if (status != RCT_STATUS_OK) return -1;
      ++rows;
    }
    double elapsed = MillisecondsSince(start);
    // A scan that ended early would pass for a fast one, so a run counts only if it saw all 10,000
    // rows.
    if (rows != ROWS) return -1;
    best = best < 0 ? elapsed : std::min(best, elapsed);
  }
  return best;
}

// Reads the record manager's own database file directly, so both scans cover the same stored rows.
double RawScan(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* scan = nullptr;
  double best = -1;
  // In SQLite, CROSS JOIN fixes the loop order: key0 is walked outside and records is looked up by
  // seq for each entry. Ordering by seq after k settles the order of equal keys.
  if (Check(sqlite3_prepare_v2(db, "SELECT x.k, r.data FROM key0 AS x CROSS JOIN records AS r ON r.seq = x.seq "
                               "ORDER BY x.k, x.seq", -1, &scan, nullptr), db)) {
    for (int run = 0; run < SCAN_RUNS; ++run) {
      std::array<std::uint8_t, 112> data{};
      long rows = 0;
      auto start = Clock::now();
      while (sqlite3_step(scan) == SQLITE_ROW) {
        // A row of another size ends the loop before the copy could overrun the buffer or read
        // past the blob, and the row count below then rejects the run.
        if (sqlite3_column_bytes(scan, 1) != static_cast<int>(data.size())) break;
        std::memcpy(data.data(), sqlite3_column_blob(scan, 1), data.size());
        ++rows;
      }
      double elapsed = MillisecondsSince(start);
      // Rewinds the statement for the next run, so preparing it is paid for once, outside the
      // timing.
      sqlite3_reset(scan);
      if (rows != ROWS) break;
      best = best < 0 ? elapsed : std::min(best, elapsed);
    }
  }
  sqlite3_finalize(scan);
  sqlite3_close(db);
  return best;
}

// The same rows through one prepared insert: all in one transaction, or (for reference: the floor
// of a commit per row) each in its own.
double RawInserts(const std::filesystem::path& path, bool oneTransaction) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  // The page size comes first because SQLite cannot change it once the database is in WAL mode.
  // With synchronous=NORMAL in that mode, a commit does not wait for a disk sync, which matters
  // most when each row commits by itself.
  bool ok = Check(sqlite3_exec(db,
                               "PRAGMA page_size=2048; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                               "CREATE TABLE nodes (job INTEGER, node BLOB, server BLOB, row BLOB,"
                               " PRIMARY KEY (job, node, server));",
                               nullptr, nullptr, nullptr),
                  db);
  sqlite3_stmt* insert = nullptr;
  ok = ok && Check(sqlite3_prepare_v2(db, "INSERT INTO nodes VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr), db);
  auto start = Clock::now();
  // Without BEGIN, SQLite commits after each insert step, which gives the transaction per row.
  if (oneTransaction) ok = ok && Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  for (long i = 0; ok && i < ROWS; ++i) {
    TBytes row = NodeRow(JobOf(i), i);
    NodeRecord node = DecodeNode(row);
    std::string_view name = codec::TextOf(node.nodeName), server = codec::TextOf(node.parentServer);
    sqlite3_bind_int(insert, 1, node.jobNumber);
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so row and node must outlive
    // the step below; both last until the end of this pass.
    sqlite3_bind_blob(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, server.data(), static_cast<int>(server.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
    ok = Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  // The commit falls inside the timed span, so its writes count. After a failed insert it is
  // skipped, and closing the connection rolls the open transaction back.
  if (oneTransaction) ok = ok && Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  double elapsed = MillisecondsSince(start);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return ok ? elapsed : -1;
}

}  // namespace

int main() {
  if (RctStart("/m:32/p:2048/f:20/u:2/l:8") != RCT_STATUS_OK) return 1;
  std::string dir = MakeDosDirectory("BENCH");
  TBlock block;
  double viaCall = RecordManagerInserts(block, dir + "NODES.DAT");
  double scanViaCall = viaCall < 0 ? -1 : RecordManagerScan(block);
  // The record manager lets go of the file before RawScan opens it through SQLite.
  CloseFile(block);
  dos::ResolvedPath nodes, raw, rawEach;
  // SQLite takes host paths, so the DOS paths are resolved first. The two raw runs get a file
  // each, as both create the table nodes.
  dos::ResolvePath(dir + "NODES.DAT", nodes, dos::ResolveFor::Existing);
  double scanRaw = RawScan(nodes.hostPath);
  dos::ResolvePath(dir + "RAW.DB", raw, dos::ResolveFor::Create);
  dos::ResolvePath(dir + "RAWEACH.DB", rawEach, dos::ResolveFor::Create);
  double viaRaw = RawInserts(raw.hostPath, true);
  double viaRawEach = RawInserts(rawEach.hostPath, false);
  RctStop();
  // The raw times that serve as divisors below must be above zero; the others need only not be -1.
  if (viaCall < 0 || viaRaw <= 0 || viaRawEach < 0 || scanViaCall < 0 || scanRaw <= 0) return 1;
  std::printf("recmgr: %ld NodeRecord inserts through RctCall %.1f ms, raw SQLite in one transaction %.1f ms, "
              "ratio %.2f (goal <= 2); raw SQLite with a transaction per row %.1f ms\n",
              ROWS, viaCall, viaRaw, viaCall / viaRaw, viaRawEach);
  // Milliseconds times 1000 over the rows gives microseconds a row: 25 ms for 10,000 rows is 2.5
  // us.
  std::printf("recmgr: scan of the %ld rows by get-first and get-next through RctCall %.2f ms (%.2f us a row), "
              "raw SQLite scan %.2f ms: ratio %.2f\n",
              ROWS, scanViaCall, scanViaCall * 1000 / ROWS, scanRaw, scanViaCall / scanRaw);
  return 0;
}
