// SQLite storage of one record-manager file. Statements are prepared once per connection and
// reset after every use, so no statement keeps a transaction open between operations.
#include "platform/recmgr/record_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

#include "platform/recmgr/fault_injection.h"

namespace recmgr {

namespace {

// How long SQLite keeps retrying a lock held by another connection before it gives up; StatusOf
// then turns the result into RCT_STATUS_BUSY.
constexpr int BUSY_TIMEOUT_MS = 10000;
constexpr std::uint16_t STORED_MAX_PAGE_SIZE = 4096;
// A get-first or get-last reads this many records; each next or previous that runs out of
// read-ahead reads twice as many as before, up to the most.
constexpr std::size_t FIRST_READ_AHEAD = 16;
// Counts the row that answers the get itself, so at most 1023 rows wait behind it. Starting from
// 16, six doublings reach this limit.
constexpr std::size_t MOST_READ_AHEAD = 1024;
// Second limit, on record bytes: Get divides it by the record length plus one, so files with long
// records read fewer rows at a time.
constexpr std::size_t MOST_READ_AHEAD_BYTES = 256 * 1024;
// The shared memory of a WAL database is mapped in regions of this size; the header is at the
// start of the first.
constexpr int WAL_INDEX_REGION = 32768;
// Byte offset inside one copy of the header. ReadWalMark rejects a header whose byte here is still
// zero.
constexpr std::size_t WAL_HEADER_IS_INIT = 12;
// Counted in database pages: at 4096 bytes each, the log grows to about 32 MB before a commit
// triggers a checkpoint.
constexpr int WAL_AUTOCHECKPOINT_PAGES = 8000;

// These values index both GENERAL_SQL and the front of statements_, so the two lists must keep the
// same order. A slot added before GENERAL_SLOTS moves the key slots up by itself.
enum : std::size_t {
  SLOT_BEGIN,
  SLOT_BEGIN_IMMEDIATE,
  SLOT_COMMIT,
  SLOT_SCHEMA_VERSION,
  SLOT_LOAD_DEFINITION,
  SLOT_INSERT_RECORD,
  SLOT_SELECT_RECORD,
  SLOT_UPDATE_RECORD,
  SLOT_DELETE_RECORD,
  SLOT_BURY_RECORD,
  SLOT_DROP_TOMBSTONE,
  GENERAL_SLOTS,
};
// Record statements share one numbering, ?1 for the seq and ?2 for the data, so that
// ExecuteOnRecord can serve them all. The insert leaves ?1 out on purpose: SQLite picks the seq,
// one above the highest row. The delete by seq skips the highest row, which Delete then buries by
// setting its data to NULL.
constexpr const char* GENERAL_SQL[GENERAL_SLOTS] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "PRAGMA schema_version",
    "SELECT file_specification FROM definition WHERE id = 0",
    "INSERT INTO records (data) VALUES (?2)",
    "SELECT data FROM records WHERE seq = ?1 AND data IS NOT NULL",
    "UPDATE records SET data = ?2 WHERE seq = ?1",
    "DELETE FROM records WHERE seq = ?1 AND seq < (SELECT max(seq) FROM records)",
    "UPDATE records SET data = NULL WHERE seq = ?1",
    "DELETE FROM records WHERE seq = ?1 AND data IS NULL",
};

// Statements of one key, after the general ones: key<n> slots start at GENERAL_SLOTS + n * KEY_SLOTS.
enum : std::size_t { KEY_INSERT, KEY_DELETE, KEY_PROBE, KEY_GET_FIRST, KEY_SLOTS = KEY_GET_FIRST + 9 };

// Describes one get mode: SqlForSlot builds the statement from it and Get decides from it what to
// bind. The flags must agree with the parameters in the where text, since anchored binds ?1 and
// ?2, searched binds ?1 and sequential binds ?3.
struct TGetShape {
  const char* where;
  bool descending;
  bool anchored;   // binds the position's (k, seq)
  bool searched;   // binds a key value
  bool sequential; // reads ahead: ?3 rows
};
// Indexed by TGetMode.
constexpr TGetShape GET_SHAPES[9] = {
    {"", false, false, false, true},                          // First
    {"", true, false, false, true},                           // Last
    {"WHERE (x.k, x.seq) > (?1, ?2)", false, true, false, true},  // Next
    {"WHERE (x.k, x.seq) < (?1, ?2)", true, true, false, true},   // Previous
    {"WHERE x.k = ?1", false, false, true, false},             // Equal
    {"WHERE x.k > ?1", false, false, true, false},             // Greater
    {"WHERE x.k >= ?1", false, false, true, false},            // GreaterOrEqual
    {"WHERE x.k < ?1", true, false, true, false},              // Less
    {"WHERE x.k <= ?1", true, false, true, false},             // LessOrEqual
};

// Inverse of KeySlot. With 11 general slots and 12 per key, slot 26 gives (26 - 11) / 12 = key 1
// and (26 - 11) % 12 = 3, which is KEY_GET_FIRST: the get-first statement on table key1.
std::string SqlForSlot(std::size_t slot) {
  if (slot < GENERAL_SLOTS) return GENERAL_SQL[slot];
  std::size_t key = (slot - GENERAL_SLOTS) / KEY_SLOTS;
  std::size_t what = (slot - GENERAL_SLOTS) % KEY_SLOTS;
  std::string table = "key" + std::to_string(key);
  switch (what) {
    case KEY_INSERT: return "INSERT INTO " + table + " (k, seq) VALUES (?1, ?2)";
    case KEY_DELETE: return "DELETE FROM " + table + " WHERE k = ?1 AND seq = ?2";
    case KEY_PROBE: return "SELECT 1 FROM " + table + " WHERE k = ?1 LIMIT 1";
    default: {
      // The get slots follow the order of TGetMode, so the offset from KEY_GET_FIRST is the mode
      // itself. Both sort columns take the same direction, which makes a backward scan the exact
      // reverse of a forward one, even among records with equal keys.
      const TGetShape& shape = GET_SHAPES[what - KEY_GET_FIRST];
      const char* direction = shape.descending ? " DESC" : "";
      // CROSS JOIN keeps the key table outermost: the scan follows the key's order.
      return "SELECT x.k, x.seq, r.data FROM " + table + " AS x CROSS JOIN records AS r ON r.seq = x.seq " +
             shape.where + " ORDER BY x.k" + direction + ", x.seq" + direction +
             (shape.sequential ? " LIMIT ?3" : " LIMIT 1");
    }
  }
}

// keyNumber must already be checked against the definition: a negative one would turn into a huge
// slot, and one past the last key would name a table that does not exist.
std::size_t KeySlot(int keyNumber, std::size_t what) {
  return GENERAL_SLOTS + static_cast<std::size_t>(keyNumber) * KEY_SLOTS + what;
}

// Resets a statement (and drops its bindings) when the scope that used it ends.
class TStatementUse {
 public:
  // Declare it after the transaction it works in. Scopes unwind in reverse, so the statement is
  // reset before the transaction's destructor rolls back.
  explicit TStatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~TStatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  // A copy would reset the statement a second time, possibly while another use of it is under way.
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;
  sqlite3_stmt* operator*() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

// SQLite binds a null data pointer as NULL, which the key tables refuse and which equals nothing
// in a comparison, so an empty value gets a real address. SQLITE_STATIC means that no copy is
// made: the caller's bytes must stay in place until the statement is reset and its bindings
// cleared.
void BindBlob(sqlite3_stmt* statement, int index, const void* data, std::size_t size) {
  static const char EMPTY = 0;
  sqlite3_bind_blob64(statement, index, size ? data : &EMPTY, size, SQLITE_STATIC);
}

// Copies the bytes out, because SQLite's pointer is good only until the next step or reset. For an
// empty blob or NULL the pointer is null and out ends up empty.
void ColumnBytes(sqlite3_stmt* statement, int column, std::vector<std::uint8_t>& out) {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  int size = sqlite3_column_bytes(statement, column);
  out.assign(bytes, bytes + (bytes ? size : 0));
}

}  // namespace

// One SQLite transaction; rolled back unless committed.
class TRecordFile::TTransaction {
 public:
  // Opens nothing yet. If Begin is not called or its BEGIN fails, open_ stays false and the
  // destructor has nothing to undo.
  explicit TTransaction(TRecordFile& file) : file_(file) {}
  // Every early return between Begin and Commit relies on this rollback. After some errors SQLite
  // has rolled back by itself; the autocommit test detects that, and a second ROLLBACK would only
  // fail.
  ~TTransaction() {
    if (!open_) return;
    // What was known at the begin holds after a rollback too: the file is as it was then.
    if (!sqlite3_get_autocommit(file_.db_)) sqlite3_exec(file_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // A writer takes the write lock at once, so what it reads before writing, such as a probe for a
  // taken key, cannot be changed by another connection in between. If CheckSchema fails, the
  // transaction is already open and the destructor ends it.
  RctStatus Begin(bool write, bool checkSchema = true) {
    // What a transaction without the check changes is not known to it.
    checked_ = checkSchema;
    if (!checked_) file_.quiet_ = false;
    RctStatus status = file_.Execute(write ? SLOT_BEGIN_IMMEDIATE : SLOT_BEGIN);
    if (status != RCT_STATUS_OK) return status;
    open_ = true;
    return checkSchema ? file_.CheckSchema(write) : RCT_STATUS_OK;
  }
  // A failed COMMIT leaves open_ set, so the destructor still rolls back. It also clears quiet_,
  // which makes the next CheckSchema look at the file again instead of relying on the remembered
  // data version.
  RctStatus Commit() {
    recmgr::CommitCrashPoint();
    RctStatus status = file_.Execute(SLOT_COMMIT);
    recmgr::CommitCrashPoint();
    if (status != RCT_STATUS_OK) {
      file_.quiet_ = false;
      return status;
    }
    open_ = false;
    // Our own commit moved the data version on.
    if (checked_) file_.NoteQuiet();
    return status;
  }

 private:
  TRecordFile& file_;
  bool open_ = false;
  bool checked_ = false;
};

TRecordFile::TRecordFile(sqlite3* db, bool readOnly) : db_(db), readOnly_(readOnly) {}

// sqlite3_close_v2 accepts a null handle, so this also works after a successful Close.
TRecordFile::~TRecordFile() {
  FinalizeAll();
  sqlite3_close_v2(db_);
}

// The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY. DONE and ROW count as success, so callers for whom the difference
// matters must test the raw result first.
RctStatus TRecordFile::StatusOf(int sqliteResult) const {
  switch (sqliteResult & 0xff) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return RCT_STATUS_OK;
    case SQLITE_BUSY: case SQLITE_LOCKED: return RCT_STATUS_BUSY;
    case SQLITE_FULL: return RCT_STATUS_DISK_FULL;
    case SQLITE_NOTADB: return RCT_STATUS_NOT_A_RECORD_FILE;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: return RCT_STATUS_ACCESS_DENIED;
    case SQLITE_CANTOPEN: return RCT_STATUS_FILE_NOT_FOUND;
    default: return RCT_STATUS_IO_ERROR;
  }
}

// NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at the
// same time. On failure db is null and nothing is left for the caller to close.
RctStatus TRecordFile::Connect(const std::filesystem::path& path, bool create, sqlite3*& db) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc == SQLITE_OK) return RCT_STATUS_OK;
  // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle has to be
  // released.
  sqlite3_close_v2(db);
  db = nullptr;
  switch (rc & 0xff) {
    // The same code means different things: without the create flag the file is taken to be
    // missing, while with it a missing file would have been made, so the place itself must be
    // refusing.
    case SQLITE_CANTOPEN: return create ? RCT_STATUS_ACCESS_DENIED : RCT_STATUS_FILE_NOT_FOUND;
    case SQLITE_PERM: case SQLITE_READONLY: return RCT_STATUS_ACCESS_DENIED;
    default: return RCT_STATUS_IO_ERROR;
  }
}

RctStatus TRecordFile::Configure() {
  sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
  // WAL lets readers go on while one process writes; synchronous=NORMAL still keeps every
  // committed operation across the end of a process (only power loss could take the last ones).
  sqlite3_stmt* mode = nullptr;
  bool wal = false;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(mode)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    wal = text && std::string_view(text) == "wal";
    rc = SQLITE_OK;
  }
  sqlite3_finalize(mode);
  // Its shared memory is where commits show; a VFS without one gives no read-ahead.
  sqlite3_file* file = nullptr;
  if (wal && sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
      file->pMethods && file->pMethods->iVersion >= 2 && file->pMethods->xShmMap)
    walFile_ = file;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // Fewer checkpoints: a busy page is copied back once per checkpoint, not once per operation.
  // (What the pragma of that name sets, without a statement to compile for every connection.)
  if (rc == SQLITE_OK) rc = sqlite3_wal_autocheckpoint(db_, WAL_AUTOCHECKPOINT_PAGES);
  if (rc == SQLITE_OK && readOnly_) rc = sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  return StatusOf(rc);
}

// The empty transaction is the real test: its CheckSchema loads the definition, so a database
// without a valid one is refused here and not at the first get. out is set only on success.
RctStatus TRecordFile::Open(const std::filesystem::path& path, bool readOnly, std::unique_ptr<TRecordFile>& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return RCT_STATUS_FILE_NOT_FOUND;
  sqlite3* db = nullptr;
  if (RctStatus status = Connect(path, false, db); status != RCT_STATUS_OK) return status;
  std::unique_ptr<TRecordFile> file(new TRecordFile(db, readOnly));
  RctStatus status = file->Configure();
  if (status == RCT_STATUS_OK) {
    TTransaction transaction(*file);
    status = transaction.Begin(false);
    if (status == RCT_STATUS_OK) status = transaction.Commit();
  }
  if (status != RCT_STATUS_OK) return status;
  out = std::move(file);
  return RCT_STATUS_OK;
}

// Makes a new file or empties an existing record file in place. An existing database is kept and
// only its tables are replaced by Recreate, so other connections see a schema change instead of a
// file that vanished.
RctStatus TRecordFile::Create(const std::filesystem::path& path, const TFileDefinition& definition,
                              std::unique_ptr<TRecordFile>& out) {
  std::error_code ec;
  // An empty file counts as new, since its page size is still open. A database that already has
  // content keeps the page size it has.
  bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
  if (std::filesystem::is_directory(path, ec)) return RCT_STATUS_ACCESS_DENIED;
  std::unique_ptr<TRecordFile> file;
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = nullptr;
    if (RctStatus status = Connect(path, true, db); status != RCT_STATUS_OK) return status;
    file.reset(new TRecordFile(db, false));
    // Must come before Configure: once the database is in WAL mode its page size can no longer be
    // changed.
    if (fresh) {
      std::string pragma = "PRAGMA page_size=" + std::to_string(definition.pageSize);
      sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    RctStatus status = file->Configure();
    if (status == RCT_STATUS_OK) break;
    if (status != RCT_STATUS_NOT_A_RECORD_FILE || attempt > 0) return status;
    // Something that is not a database is in the way: created anew means replaced.
    file.reset();
    // The side files go too: a log left over from the old file must not be applied to the new
    // database.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      std::filesystem::path twin = path;
      twin += suffix;
      std::filesystem::remove(twin, ec);
    }
    fresh = true;
  }
  RctStatus status = file->Recreate(definition);
  if (status != RCT_STATUS_OK) return status;
  out = std::move(file);
  return RCT_STATUS_OK;
}

// Drops the old tables and creates the new ones in one transaction, so other connections see
// either the old file or the complete new one. Begin skips the schema check because the present
// content need not be a record file at all.
RctStatus TRecordFile::Recreate(const TFileDefinition& definition) {
  DropReadAhead();
  FinalizeAll();
  TTransaction transaction(*this);
  RctStatus status = transaction.Begin(true, false);
  if (status != RCT_STATUS_OK) return status;

  // The names are collected first and the query is finalized before the DDL runs, since SQLite
  // refuses to drop a table while a statement is still reading. They come from the database
  // because the old file may have had more keys than the new definition.
  std::vector<std::string> old;
  {
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(db_,
                                "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                "(name IN ('definition', 'records') OR name GLOB 'key[0-9]*')",
                                -1, &list, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(list) == SQLITE_ROW)
      old.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    if (rc != SQLITE_OK) return StatusOf(rc);
  }
  std::string ddl;
  for (const auto& name : old) ddl += "DROP TABLE \"" + name + "\";";
  ddl +=
      "CREATE TABLE definition (id INTEGER PRIMARY KEY CHECK (id = 0), file_specification BLOB NOT NULL);"
      "CREATE TABLE records (seq INTEGER PRIMARY KEY, data BLOB);";
  // The primary key (k, seq) lets records share a key value and orders them by seq. A definition
  // with two keys gives the tables key0 and key1, the numbers that SqlForSlot uses.
  for (std::size_t k = 0; k < definition.keys.size(); ++k)
    ddl += "CREATE TABLE key" + std::to_string(k) +
           " (k BLOB NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (k, seq)) WITHOUT ROWID;";
  int rc = sqlite3_exec(db_, ddl.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return StatusOf(rc);

  sqlite3_stmt* insert = nullptr;
  rc = sqlite3_prepare_v2(db_, "INSERT INTO definition (id, file_specification) VALUES (0, ?1)", -1, &insert, nullptr);
  if (rc == SQLITE_OK) {
    BindBlob(insert, 1, definition.fileSpecification.data(), definition.fileSpecification.size());
    rc = sqlite3_step(insert);
  }
  sqlite3_finalize(insert);
  if (rc != SQLITE_DONE) return StatusOf(rc);
  if ((status = transaction.Commit()) != RCT_STATUS_OK) return status;

  // Read back what was stored, as any other opener would.
  schemaVersion_ = -1;
  TTransaction check(*this);
  if ((status = check.Begin(false)) != RCT_STATUS_OK) return status;
  return check.Commit();
}

// Unlike the destructor, it reports failure. sqlite3_close refuses while statements are open,
// hence FinalizeAll first; if it still fails, db_ is kept and the destructor closes it later.
RctStatus TRecordFile::Close() {
  DropReadAhead();
  FinalizeAll();
  int rc = sqlite3_close(db_);
  if (rc != SQLITE_OK) return StatusOf(rc);
  db_ = nullptr;
  return RCT_STATUS_OK;
}

// Keeps the length of statements_ and nulls its entries, so Prepare compiles each statement again
// when it is next needed. Finalizing a null entry does nothing.
void TRecordFile::FinalizeAll() {
  for (auto*& statement : statements_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
}

// Compiles a statement on first use and keeps it under its slot. The caller gets a borrowed
// pointer: it must reset the statement, normally through TStatementUse, but not finalize it.
RctStatus TRecordFile::Prepare(std::size_t slot, sqlite3_stmt*& statement) {
  if (slot >= statements_.size()) statements_.resize(slot + 1, nullptr);
  if (!statements_[slot]) {
    std::string sql = SqlForSlot(slot);
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statements_[slot], nullptr);
    if (rc != SQLITE_OK) {
      statements_[slot] = nullptr;
      return StatusOf(rc);
    }
  }
  statement = statements_[slot];
  return RCT_STATUS_OK;
}

// Takes one step, which is enough for statements that return no rows. A row, if there were one,
// would count as success and be lost.
RctStatus TRecordFile::Execute(std::size_t slot) {
  sqlite3_stmt* statement = nullptr;
  if (RctStatus status = Prepare(slot, statement); status != RCT_STATUS_OK) return status;
  TStatementUse use(statement);
  return StatusOf(sqlite3_step(statement));
}

// Must run inside a transaction. A failing prepare is how a database without a definition table
// shows itself. definition_ is replaced only after the stored bytes have parsed, so a failure
// leaves the old one whole.
RctStatus TRecordFile::LoadDefinition() {
  sqlite3_stmt* statement = nullptr;
  if (Prepare(SLOT_LOAD_DEFINITION, statement) != RCT_STATUS_OK) return RCT_STATUS_NOT_A_RECORD_FILE;
  TStatementUse use(statement);
  int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? RCT_STATUS_NOT_A_RECORD_FILE : StatusOf(rc);
  std::vector<std::uint8_t> fileSpecification;
  ColumnBytes(statement, 0, fileSpecification);
  TFileDefinition definition;
  if (ParseFileSpecification(fileSpecification, STORED_MAX_PAGE_SIZE, definition) != RCT_STATUS_OK)
    return RCT_STATUS_NOT_A_RECORD_FILE;
  definition_ = std::move(definition);
  return RCT_STATUS_OK;
}

// Asks SQLite's pager for its change counter, without running a statement. The number has meaning
// only when compared with an earlier one from this same connection.
bool TRecordFile::ReadDataVersion(unsigned& version) const {
  return sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
}

// If the version cannot be read, quiet_ becomes false and the next transaction makes the full
// check.
void TRecordFile::NoteQuiet() { quiet_ = ReadDataVersion(quietVersion_); }

// Brings definition_, position_ and topIsRecord_ in line with the file at the start of a
// transaction. A writer that finds the remembered data version unchanged returns at once; a reader
// runs the schema query first, as that is what makes its data version current. Callers must not
// rely on those members before this has run.
RctStatus TRecordFile::CheckSchema(bool started) {
  // The data version shows other connections' commits once the file has been looked at: a
  // BEGIN IMMEDIATE does, a plain BEGIN leaves it to the first statement.
  unsigned dataVersion = 0;
  bool versioned = started && ReadDataVersion(dataVersion);
  if (versioned && quiet_ && dataVersion == quietVersion_) return RCT_STATUS_OK;
  sqlite3_stmt* statement = nullptr;
  if (RctStatus status = Prepare(SLOT_SCHEMA_VERSION, statement); status != RCT_STATUS_OK) return status;
  int version = 0;
  {
    TStatementUse use(statement);
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) return StatusOf(rc);
    version = sqlite3_column_int(statement, 0);
  }
  if (!started) versioned = ReadDataVersion(dataVersion);
  // Another connection may have deleted the highest record since.
  if (!versioned || !quiet_ || dataVersion != quietVersion_) topIsRecord_ = false;
  // Cleared until the end, so that an early return on an error does not leave an old version
  // looking valid.
  quiet_ = false;
  if (version != schemaVersion_) {
    // The file was created (again) since we last looked: its keys may differ, its records are new.
    for (std::size_t slot = GENERAL_SLOTS; slot < statements_.size(); ++slot) {
      sqlite3_finalize(statements_[slot]);
      statements_[slot] = nullptr;
    }
    position_ = TPosition{};
    DropReadAhead();
    // schemaVersion_ is set only after the load succeeds. After a failure the versions still
    // differ and the next transaction tries again.
    if (RctStatus status = LoadDefinition(); status != RCT_STATUS_OK) return status;
    schemaVersion_ = version;
  }
  // The file as of this begin is known; a rollback leaves it so.
  quiet_ = versioned;
  quietVersion_ = dataVersion;
  return RCT_STATUS_OK;
}

// A missing record is not an error: found is false and the status is OK. A tombstone counts as
// missing because the query skips NULL data. A record of the wrong length gives
// RCT_STATUS_IO_ERROR.
RctStatus TRecordFile::ReadRecord(std::int64_t seq, std::vector<std::uint8_t>& data, bool& found) {
  sqlite3_stmt* statement = nullptr;
  if (RctStatus status = Prepare(SLOT_SELECT_RECORD, statement); status != RCT_STATUS_OK) return status;
  TStatementUse use(statement);
  sqlite3_bind_int64(statement, 1, seq);
  int rc = sqlite3_step(statement);
  found = rc == SQLITE_ROW;
  if (found) ColumnBytes(statement, 0, data);
  if (found && data.size() != definition_.recordLength) return RCT_STATUS_IO_ERROR;
  return found ? RCT_STATUS_OK : StatusOf(rc);
}

// Fills in the raw value, the encoding that the key tables store and sort by, and whether the
// value counts as null. A null key value gets no row in its key table, but its encoding is still
// computed and can serve as a position.
void TRecordFile::ComputeKey(const TKeyDefinition& key, std::span<const std::uint8_t> record, TKeyState& state) const {
  ExtractKeyValue(key, record, state.value);
  EncodeKeyValue(key, state.value, state.encoding);
  state.null = IsNullKeyValue(key, state.value);
}

// Gives OK when no record has this encoding yet. The answer holds until the commit only because
// the callers already have the write lock.
RctStatus TRecordFile::RefuseTakenKey(int keyNumber, const std::string& encoding) {
  sqlite3_stmt* statement = nullptr;
  if (RctStatus status = Prepare(KeySlot(keyNumber, KEY_PROBE), statement); status != RCT_STATUS_OK) return status;
  TStatementUse use(statement);
  BindBlob(statement, 1, encoding.data(), encoding.size());
  int rc = sqlite3_step(statement);
  return rc == SQLITE_ROW ? RCT_STATUS_DUPLICATE_KEY : StatusOf(rc);
}

// The key number and length are checked after Begin, since its CheckSchema may have loaded another
// definition. On an error the transaction may stay open; it belongs to the caller, whose scope
// rolls it back.
RctStatus TRecordFile::BeginRecordWrite(TTransaction& transaction, int keyNumber,
                                        std::span<const std::uint8_t> record) {
  if (readOnly_) return RCT_STATUS_READ_ONLY;
  if (RctStatus status = transaction.Begin(true); status != RCT_STATUS_OK) return status;
  if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= definition_.keys.size())
    return RCT_STATUS_INVALID_KEY_NUMBER;
  if (record.size() != definition_.recordLength) return RCT_STATUS_INVALID_RECORD_LENGTH;
  return RCT_STATUS_OK;
}

// Serves all the record statements. For the insert, ?1 is bound but not used by the SQL, so its
// seq is ignored. Statements without ?2 are called with no data, and binding ?2 to them would
// fail.
RctStatus TRecordFile::ExecuteOnRecord(std::size_t slot, std::int64_t seq, std::span<const std::uint8_t> data) {
  sqlite3_stmt* statement = nullptr;
  if (RctStatus status = Prepare(slot, statement); status != RCT_STATUS_OK) return status;
  TStatementUse use(statement);
  sqlite3_bind_int64(statement, 1, seq);
  if (!data.empty()) BindBlob(statement, 2, data.data(), data.size());
  return StatusOf(sqlite3_step(statement));
}

// Entries are found by encoding and seq together, so removing one leaves those of other records
// with the same key value alone.
RctStatus TRecordFile::ChangeKeyEntry(bool add, int keyNumber, const std::string& encoding, std::int64_t seq) {
  sqlite3_stmt* statement = nullptr;
  RctStatus status = Prepare(KeySlot(keyNumber, add ? KEY_INSERT : KEY_DELETE), statement);
  if (status != RCT_STATUS_OK) return status;
  TStatementUse use(statement);
  BindBlob(statement, 1, encoding.data(), encoding.size());
  sqlite3_bind_int64(statement, 2, seq);
  return StatusOf(sqlite3_step(statement));
}

// Works out and checks each key before the first write, then stores the record, then its key
// entries. The position moves to the new record only after the commit, so a failed insert leaves
// it where it was.
RctStatus TRecordFile::Insert(int keyNumber, std::span<const std::uint8_t> record) {
  DropReadAhead();
  TTransaction transaction(*this);
  RctStatus status = BeginRecordWrite(transaction, keyNumber, record);
  if (status != RCT_STATUS_OK) return status;
  const auto& keys = definition_.keys;

  std::vector<TKeyState> states(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    ComputeKey(keys[k], record, states[k]);
    if (keys[k].duplicates || states[k].null) continue;
    if ((status = RefuseTakenKey(static_cast<int>(k), states[k].encoding)) != RCT_STATUS_OK) return status;
  }
  if ((status = ExecuteOnRecord(SLOT_INSERT_RECORD, 0, record)) != RCT_STATUS_OK) return status;
  const std::int64_t seq = sqlite3_last_insert_rowid(db_);
  // The tombstone that kept the sequence from going back is just below the new record, if there is one.
  if (!topIsRecord_ && (status = ExecuteOnRecord(SLOT_DROP_TOMBSTONE, seq - 1)) != RCT_STATUS_OK) return status;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (states[k].null) continue;
    if ((status = ChangeKeyEntry(true, static_cast<int>(k), states[k].encoding, seq)) != RCT_STATUS_OK) return status;
  }
  if ((status = transaction.Commit()) != RCT_STATUS_OK) return status;
  topIsRecord_ = true;
  // A next or previous in this key goes on from the new record. The encoding is moved out of
  // states, so nothing may use it after this.
  position_ = TPosition{keyNumber, std::move(states[keyNumber].encoding), seq, true};
  return RCT_STATUS_OK;
}

// Replaces the current record under the same seq and touches only the key tables whose value
// changed. All checks come before the first write.
RctStatus TRecordFile::Update(int keyNumber, std::span<const std::uint8_t> record) {
  DropReadAhead();
  TTransaction transaction(*this);
  RctStatus status = BeginRecordWrite(transaction, keyNumber, record);
  if (status != RCT_STATUS_OK) return status;
  const auto& keys = definition_.keys;
  // Tested after Begin, because CheckSchema clears the position when the file has been created
  // again.
  if (!position_.onRecord) return RCT_STATUS_NO_CURRENT_RECORD;

  std::vector<std::uint8_t> old;
  bool found = false;
  if ((status = ReadRecord(position_.seq, old, found)) != RCT_STATUS_OK) return status;
  if (!found) return RCT_STATUS_RECORD_CHANGED;

  std::vector<TKeyState> before(keys.size()), after(keys.size());
  std::vector<bool> changed(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    ComputeKey(keys[k], old, before[k]);
    ComputeKey(keys[k], record, after[k]);
    changed[k] = before[k].encoding != after[k].encoding || before[k].null != after[k].null;
    // Skipping unchanged keys is needed for more than speed: the probe for a taken key would find
    // this record's own entry and report a duplicate.
    if (!changed[k]) continue;
    if (!keys[k].modifiable) return RCT_STATUS_KEY_NOT_MODIFIABLE;
    if (keys[k].duplicates || after[k].null) continue;
    if ((status = RefuseTakenKey(static_cast<int>(k), after[k].encoding)) != RCT_STATUS_OK) return status;
  }
  if ((status = ExecuteOnRecord(SLOT_UPDATE_RECORD, position_.seq, record)) != RCT_STATUS_OK) return status;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!changed[k]) continue;
    int key = static_cast<int>(k);
    if (!before[k].null && (status = ChangeKeyEntry(false, key, before[k].encoding, position_.seq)) != RCT_STATUS_OK)
      return status;
    if (!after[k].null && (status = ChangeKeyEntry(true, key, after[k].encoding, position_.seq)) != RCT_STATUS_OK)
      return status;
  }
  if ((status = transaction.Commit()) != RCT_STATUS_OK) return status;
  // The position follows the record to its new place. If its key value went from 5 to 9, the next
  // get-next in this key returns what comes after 9, not after 5.
  position_.key = keyNumber;
  position_.encoding = std::move(after[keyNumber].encoding);
  return RCT_STATUS_OK;
}

// The old record is read first because its key entries can be found only through the encodings
// computed from it.
RctStatus TRecordFile::Delete() {
  DropReadAhead();
  if (readOnly_) return RCT_STATUS_READ_ONLY;
  TTransaction transaction(*this);
  RctStatus status = transaction.Begin(true);
  if (status != RCT_STATUS_OK) return status;
  if (!position_.onRecord) return RCT_STATUS_NO_CURRENT_RECORD;

  std::vector<std::uint8_t> old;
  bool found = false;
  if ((status = ReadRecord(position_.seq, old, found)) != RCT_STATUS_OK) return status;
  if (!found) return RCT_STATUS_RECORD_CHANGED;
  if ((status = ExecuteOnRecord(SLOT_DELETE_RECORD, position_.seq)) != RCT_STATUS_OK) return status;
  // The newest record: its row stays as a tombstone so that the next insert does not take its seq.
  if (sqlite3_changes(db_) == 0) {
    topIsRecord_ = false;
    if ((status = ExecuteOnRecord(SLOT_BURY_RECORD, position_.seq)) != RCT_STATUS_OK) return status;
  }
  const auto& keys = definition_.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    TKeyState state;
    ComputeKey(keys[k], old, state);
    if (state.null) continue;
    if ((status = ChangeKeyEntry(false, static_cast<int>(k), state.encoding, position_.seq)) != RCT_STATUS_OK)
      return status;
  }
  if ((status = transaction.Commit()) != RCT_STATUS_OK) return status;
  // The key, encoding and seq stay, so a next or previous in the same key goes on from the gap. In
  // another key it fails, as there is no record left to compute that key from.
  position_.onRecord = false;
  return RCT_STATUS_OK;
}

// Asks for the first region without extending it, so where none exists yet the pointer can come
// back null. ReadWalMark accepts null and reports no mark.
const volatile std::uint64_t* TRecordFile::MapWalHeader() const {
  if (!walFile_) return nullptr;
  void volatile* region = nullptr;
  if (walFile_->pMethods->xShmMap(walFile_, 0, WAL_INDEX_REGION, 0, &region) != SQLITE_OK) return nullptr;
  return static_cast<const volatile std::uint64_t*>(region);
}

// Copies the header as a mark of the last commit; two equal marks mean that no commit came in
// between. False means that the mark cannot be used, and callers then do without read-ahead.
bool TRecordFile::ReadWalMark(const volatile std::uint64_t* header, TWalMark& mark) {
  if (!header) return false;
  // A commit writes the second copy, then the first: the two alike mean no commit was halfway.
  TWalMark second;
  for (std::size_t i = 0; i < mark.size(); ++i) mark[i] = header[i];
  // Keeps the two copies from being read in the other order. The writer goes from second to first,
  // so reading first to second is what lets a half-done commit show as a difference.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = header[mark.size() + i];
  std::uint8_t bytes[sizeof mark];
  std::memcpy(bytes, mark.data(), sizeof bytes);
  return mark == second && bytes[WAL_HEADER_IS_INIT] != 0;
}

// Called before anything that moves the position or changes records. Setting key to -1 and batch
// to 0 also makes the next scan start again with the smallest batch.
void TRecordFile::DropReadAhead() {
  readAhead_.encodings.clear();
  readAhead_.encodingEnds.clear();
  readAhead_.seqs.clear();
  readAhead_.records.clear();
  readAhead_.next = 0;
  readAhead_.key = -1;
  readAhead_.batch = 0;
  readAhead_.header = nullptr;
}

// Answers a next or previous from rows already read, without a transaction. This works because the
// waiting rows directly follow position_ in one key and direction. False is not an error: Get then
// takes the long way, which also reports buffers that are too short.
bool TRecordFile::TakeReadAhead(const TGetRequest& request, TGetResult& result) {
  TReadAhead& ahead = readAhead_;
  if (request.mode != TGetMode::Next && request.mode != TGetMode::Previous) return false;
  if (ahead.next >= ahead.seqs.size() || ahead.key != request.keyNumber ||
      ahead.backwards != (request.mode == TGetMode::Previous))
    return false;
  const TKeyDefinition& key = definition_.keys[static_cast<std::size_t>(ahead.key)];
  if (request.keyRoom < key.ValueLength() || request.dataRoom < definition_.recordLength) return false;
  TWalMark now;
  // An unchanged mark shows that no connection has committed since the rows were read, so they and
  // definition_ still match the file. This stands in for the CheckSchema of a transaction.
  if (!ReadWalMark(ahead.header, now) || now != ahead.mark) {
    DropReadAhead();
    return false;
  }
  const std::uint8_t* record = ahead.records.data() + ahead.next * definition_.recordLength;
  result.record.assign(record, record + definition_.recordLength);
  ExtractKeyValue(key, result.record, result.keyValue);
  // The encodings lie end to end in one string, each ending where encodingEnds says. With ends 4
  // and 9, row 0 is bytes 0 to 3 and row 1 is bytes 4 to 8.
  const std::size_t from = ahead.next == 0 ? 0 : ahead.encodingEnds[ahead.next - 1];
  position_.key = ahead.key;
  position_.encoding.assign(ahead.encodings, from, ahead.encodingEnds[ahead.next] - from);
  position_.seq = ahead.seqs[ahead.next];
  position_.onRecord = true;
  ++ahead.next;
  return true;
}

// Tries the read-ahead first, otherwise runs the mode's statement in a read transaction and keeps
// the further rows for later calls. position_ changes only after the commit, so a failed get
// leaves it in place unless CheckSchema found a new file and cleared it.
RctStatus TRecordFile::Get(const TGetRequest& request, TGetResult& result) {
  if (TakeReadAhead(request, result)) return RCT_STATUS_OK;
  const TGetShape& shape = GET_SHAPES[static_cast<std::size_t>(request.mode)];
  // How many rows to read: more the longer a scan goes on in one direction.
  std::size_t batch = 1;
  TWalMark before{};
  if (shape.sequential && ReadWalMark(MapWalHeader(), before)) {
    // Must be worked out before DropReadAhead clears these fields. After a get-first with 16 rows,
    // the first get-next that finds none left reads 32, then 64. A change of key or direction goes
    // back to 16.
    const bool goingOn = shape.anchored && readAhead_.key == request.keyNumber && readAhead_.batch > 0 &&
                         readAhead_.backwards == shape.descending;
    batch = goingOn ? std::min(readAhead_.batch * 2, MOST_READ_AHEAD) : FIRST_READ_AHEAD;
    // For records of 999 bytes the byte limit gives 262144 / 1000 = 262 rows. For very long
    // records the division gives 0, which is raised to 1, the row asked for.
    batch = std::max<std::size_t>(1, std::min<std::size_t>(batch, MOST_READ_AHEAD_BYTES / (definition_.recordLength + 1)));
  }
  DropReadAhead();

  TTransaction transaction(*this);
  RctStatus status = transaction.Begin(false);
  if (status != RCT_STATUS_OK) return status;
  const auto& keys = definition_.keys;
  if (request.keyNumber < 0 || static_cast<std::size_t>(request.keyNumber) >= keys.size())
    return RCT_STATUS_INVALID_KEY_NUMBER;
  const TKeyDefinition& key = keys[request.keyNumber];
  if (request.keyRoom < key.ValueLength()) return RCT_STATUS_KEY_BUFFER_TOO_SHORT;
  if (request.dataRoom < definition_.recordLength) {
    result.neededLength = definition_.recordLength;
    return RCT_STATUS_DATA_BUFFER_TOO_SHORT;
  }

  std::string anchor;
  std::int64_t anchorSeq = 0;
  if (shape.searched) {
    if (request.keyValue.size() < key.ValueLength()) return RCT_STATUS_KEY_BUFFER_TOO_SHORT;
    EncodeKeyValue(key, request.keyValue.first(key.ValueLength()), anchor);
  } else if (shape.anchored) {
    // The anchor is compared as the pair of encoding and seq, so duplicates are passed one by one:
    // from seq 3, a get-next finds seq 7 with the same key value.
    if (position_.key < 0) return RCT_STATUS_NO_CURRENT_RECORD;
    anchor = position_.encoding;
    anchorSeq = position_.seq;
    if (position_.key != request.keyNumber) {
      // Going on in another key: from where the current record stands in that key.
      if (!position_.onRecord) return RCT_STATUS_NO_CURRENT_RECORD;
      std::vector<std::uint8_t> current;
      bool found = false;
      if ((status = ReadRecord(position_.seq, current, found)) != RCT_STATUS_OK) return status;
      if (!found) return RCT_STATUS_RECORD_CHANGED;
      TKeyState state;
      // Even if the record is null in this key and has no entry there, its encoding marks a place
      // to go on from. anchorSeq stays right, as the seq is the same in every key.
      ComputeKey(key, current, state);
      anchor = std::move(state.encoding);
    }
  }

  sqlite3_stmt* statement = nullptr;
  std::size_t slot = KeySlot(request.keyNumber, KEY_GET_FIRST + static_cast<std::size_t>(request.mode));
  if ((status = Prepare(slot, statement)) != RCT_STATUS_OK) return status;
  TPosition found;
  {
    TStatementUse use(statement);
    // anchor is bound without a copy, so it is declared outside this block and outlives the
    // statement's use.
    if (shape.searched || shape.anchored) BindBlob(statement, 1, anchor.data(), anchor.size());
    if (shape.anchored) sqlite3_bind_int64(statement, 2, anchorSeq);
    if (shape.sequential) sqlite3_bind_int64(statement, 3, static_cast<std::int64_t>(batch));
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return shape.searched ? RCT_STATUS_KEY_NOT_FOUND : RCT_STATUS_END_OF_FILE;
    if (rc != SQLITE_ROW) return StatusOf(rc);
    const char* k = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    // The first row is copied out before the loop steps on, because the next step invalidates the
    // column pointers.
    found = TPosition{request.keyNumber, std::string(k ? k : "", sqlite3_column_bytes(statement, 0)),
                      sqlite3_column_int64(statement, 1), true};
    ColumnBytes(statement, 2, result.record);
    // The rows after it, whole ones only: a bad row is left for its own get to report.
    TReadAhead& ahead = readAhead_;
    while (batch > 1 && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 2));
      if (!data || static_cast<std::size_t>(sqlite3_column_bytes(statement, 2)) != definition_.recordLength) break;
      const char* rowKey = static_cast<const char*>(sqlite3_column_blob(statement, 0));
      if (rowKey) ahead.encodings.append(rowKey, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
      ahead.encodingEnds.push_back(ahead.encodings.size());
      ahead.seqs.push_back(sqlite3_column_int64(statement, 1));
      ahead.records.insert(ahead.records.end(), data, data + definition_.recordLength);
    }
  }
  // The block above has ended, so the statement is reset and the commit really ends the read.
  if (result.record.size() != definition_.recordLength) status = RCT_STATUS_IO_ERROR;
  if (status == RCT_STATUS_OK) status = transaction.Commit();
  if (status != RCT_STATUS_OK) {
    DropReadAhead();
    return status;
  }
  ExtractKeyValue(key, result.record, result.keyValue);
  position_ = std::move(found);
  // Kept only if no commit came between the two looks at the header: the rows are then the file
  // as it still is.
  TWalMark after;
  // The first mark was taken before the transaction began and this one after it ended, so equal
  // marks cover the whole read. With a batch of 1 there is nothing to keep, and the null header
  // leads to the drop below.
  const volatile std::uint64_t* header = batch > 1 ? MapWalHeader() : nullptr;
  if (ReadWalMark(header, after) && after == before) {
    readAhead_.header = header;
    readAhead_.key = request.keyNumber;
    readAhead_.backwards = shape.descending;
    readAhead_.batch = batch;
    readAhead_.mark = before;
  } else {
    DropReadAhead();
  }
  return RCT_STATUS_OK;
}

}  // namespace recmgr
