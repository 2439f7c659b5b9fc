// SQLite handle, statements and immediate transactions of the network layer's stores.
#include "platform/netos/database.h"

#include <sqlite3.h>

namespace netos {

namespace {
// In milliseconds: how long SQLite keeps retrying a locked file before a call gives up, so BEGIN
// IMMEDIATE waits up to ten seconds for another process's writer.
constexpr int BUSY_TIMEOUT_MS = 10000;
}

// The handle's opening number is remembered here so that Give can later tell whether Close ran
// while this statement was out. A failed prepare only sets failed_; the binds and steps that
// follow then do nothing.
TStatement::TStatement(TDatabase& db, std::string_view sql) : db_(db), opening_(db.opening_) {
  stmt_ = db_.Take(sql, home_);
  if (stmt_ == nullptr) failed_ = true;
}

TStatement::~TStatement() { db_.Give(stmt_, home_, opening_); }

// The first failure sticks, so calls can be chained and checked once through Step or Run.
// Parameter indexes start at 1.
TStatement& TStatement::Bind(int index, std::int64_t value) {
  if (!failed_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
TStatement& TStatement::Bind(int index, std::string_view text) {
  if (!failed_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
                      SQLITE_OK)
    failed_ = true;
  return *this;
}

TStatement& TStatement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
  // An empty span still binds an empty blob, not NULL.
  static const std::uint8_t EMPTY = 0;
  const void* data = bytes.empty() ? &EMPTY : bytes.data();
  if (!failed_ && sqlite3_bind_blob(stmt_, index, data, static_cast<int>(bytes.size()), SQLITE_TRANSIENT) !=
                      SQLITE_OK)
    failed_ = true;
  return *this;
}

TStatement& TStatement::BindNull(int index) {
  if (!failed_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed_ = true;
  return *this;
}

bool TStatement::Step() {
  if (failed_) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // SQLITE_DONE is the normal end; any other code, such as a lock timeout or a broken constraint,
  // counts as failure.
  if (rc != SQLITE_DONE) failed_ = true;
  return false;
}

// Step returns false both at the end and on failure, so the result comes from failed_.
bool TStatement::Run() {
  Step();
  return !failed_;
}

void TStatement::Reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, so they are cleared separately.
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
}

std::int64_t TStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string TStatement::Text(int column) const {
  // The text is fetched before its length, because the fetch may convert the value and the byte
  // count must be that of the converted text. NULL reads as an empty string; IsNull tells them
  // apart.
  const auto* text = sqlite3_column_text(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
}

std::vector<std::uint8_t> TStatement::Blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || n <= 0) return {};
  return std::vector<std::uint8_t>(data, data + n);
}

bool TStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

TDatabase::~TDatabase() { Close(); }

// Only idle statements are finalized here. One still held by a TStatement is finalized when it
// comes back through Give, and sqlite3_close_v2 keeps the connection alive until then.
void TDatabase::Close() {
  for (auto& [text, statements] : idle_)
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  idle_.clear();
  kept_ = 0;
  // Clearing idle_ destroyed the lists that outstanding home pointers refer to; the new number
  // stops Give from following them.
  ++opening_;
  if (dataVersion_ != nullptr) sqlite3_finalize(dataVersion_);
  dataVersion_ = nullptr;
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

sqlite3_stmt* TDatabase::Take(std::string_view sql, std::vector<sqlite3_stmt*>*& home) {
  home = nullptr;
  if (db_ == nullptr) return nullptr;
  auto it = idle_.find(sql);
  // Pointers to the map's values survive rehashing, so home stays good while other texts are
  // added. Once the map is full, a new text gets no home.
  if (it == idle_.end() && idle_.size() < MAX_KEPT_TEXTS) it = idle_.emplace(std::string(sql), 0).first;
  if (it != idle_.end()) {
    home = &it->second;
    if (!home->empty()) {
      sqlite3_stmt* statement = home->back();
      home->pop_back();
      --kept_;
      return statement;
    }
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

void TDatabase::Give(sqlite3_stmt* statement, std::vector<sqlite3_stmt*>* home, std::uint64_t opening) {
  if (statement == nullptr) return;
  // Reset before anything else: a statement left on a row holds its read of the file open.
  sqlite3_reset(statement);
  // The opening number must match before home is used, since after a Close it points to a
  // destroyed list.
  if (home == nullptr || opening != opening_) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_clear_bindings(statement);
  home->push_back(statement);
  ++kept_;
}

bool TDatabase::Run(std::string_view sql) {
  TStatement statement(*this, sql);
  return statement.Run();
}

std::int64_t TDatabase::DataVersion() {
  if (db_ == nullptr) return -1;
  if (dataVersion_ == nullptr && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK)
    return -1;
  std::int64_t version = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
  // Without the reset, the statement would stay on its row and hold a read of the file open.
  sqlite3_reset(dataVersion_);
  return version;
}

bool TDatabase::Open(const std::filesystem::path& path, bool create, std::string_view schema) {
  Close();
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
  // handle at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, and it must still be closed.
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
  // WAL is switched on once per file and stays; a reader that cannot switch it is no failure.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  // Foreign key enforcement is a setting of the connection, not of the file, so each Open needs
  // it.
  if (!Exec("PRAGMA foreign_keys=ON") || !Exec(schema)) {
    Close();
    return false;
  }
  return true;
}

// Takes several statements separated by semicolons, as a schema needs, while Run prepares just the
// first. The copy supplies the terminating zero a view may lack.
bool TDatabase::Exec(std::string_view sql) {
  if (db_ == nullptr) return false;
  std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

int TDatabase::Changes() const { return db_ == nullptr ? 0 : sqlite3_changes(db_); }

bool TDatabase::InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// The fallback also covers a failed statement; a row holding NULL gives 0 instead.
std::int64_t TDatabase::QueryInt(std::string_view sql, std::int64_t fallback) {
  TStatement st(*this, sql);
  return st.Step() ? st.Int(0) : fallback;
}

TTransaction::TTransaction(TDatabase& db) : db_(db) {
  if (db_.Handle() == nullptr) return;
  if (sqlite3_get_autocommit(db_.Handle()) == 0) {
    began_ = true;  // joins the open transaction
    return;
  }
  began_ = owner_ = db_.Run("BEGIN IMMEDIATE");
}

TTransaction::~TTransaction() {
  // A joined transaction does nothing here: its writes stay pending until the outermost one
  // commits or rolls back.
  if (owner_ && !done_) db_.Run("ROLLBACK");
}

bool TTransaction::Commit() {
  if (!began_ || done_) return false;
  // If COMMIT fails, done_ stays false, so the caller may try again and otherwise the destructor
  // rolls back.
  done_ = owner_ ? db_.Run("COMMIT") : true;
  return done_;
}

}  // namespace netos
