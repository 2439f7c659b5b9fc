// A small SQLite handle for the network layer's stores (a server's database, a workstation's
// client state).
//
// Every store is opened in WAL mode with a busy timeout, so that the console, the installer,
// kvnet and the workstation programs can use one file at once. Writes run in TTransaction
// (BEGIN IMMEDIATE: the write lock is taken up front, so two writers never deadlock on an
// upgrade). Values are always bound, never spliced into SQL text. A failing SQLite call makes
// the statement or transaction report failure; callers turn that into KR_SERVER_FAILURE.
//
// A handle keeps the statements it prepared, by their SQL text, and hands them out again: a
// statement is reset when its TStatement ends, and a step always reads the file as it is then,
// so a kept statement sees what any other process committed (and SQLite prepares it anew when
// another process changed the schema).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace netos {

class TDatabase;

class TStatement {
 public:
  // One of the handle's kept statements for `sql`, or a new one; a nested use of the same text
  // while this one lasts gets one of its own.
  TStatement(TDatabase& db, std::string_view sql);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int index, std::int64_t value);
  TStatement& Bind(int index, std::string_view text);
  TStatement& BindBlob(int index, std::span<const std::uint8_t> bytes);
  TStatement& BindNull(int index);

  // True while a row is there; false at the end or on failure (Failed() tells them apart).
  bool Step();
  // Runs a statement that returns no rows; false on failure.
  bool Run();
  bool Failed() const { return failed_; }
  // Ready to run again with new bindings.
  void Reset();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::vector<std::uint8_t> Blob(int column) const;
  bool IsNull(int column) const;

 private:
  TDatabase& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<sqlite3_stmt*>* home_ = nullptr;  // where it goes back to; null: finalized instead
  std::uint64_t opening_ = 0;                   // of the handle it was prepared on
  bool failed_ = false;
};

class TDatabase {
 public:
  TDatabase() = default;
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // Opens (creating when `create`) the database and runs `schema` (idempotent statements).
  bool Open(const std::filesystem::path& path, bool create, std::string_view schema);
  bool IsOpen() const { return db_ != nullptr; }
  void Close();
  bool Exec(std::string_view sql);
  sqlite3* Handle() const { return db_; }
  int Changes() const;  // rows changed by the last statement
  bool InTransaction() const;

  // One-row, one-column query helpers; `fallback` when there is no row.
  std::int64_t QueryInt(std::string_view sql, std::int64_t fallback = 0);
  // PRAGMA data_version: moves on whenever another handle committed to the file. Its statement
  // is kept prepared: it is asked before every rights check. -1 when it cannot be read.
  std::int64_t DataVersion();
  // Runs one statement without rows through the kept statements (BEGIN, COMMIT, ROLLBACK).
  bool Run(std::string_view sql);
  // How many prepared statements wait to be used again.
  std::size_t KeptStatements() const { return kept_; }

 private:
  friend class TStatement;
  // Beyond this many texts a statement is finalized after use rather than kept.
  static constexpr std::size_t MAX_KEPT_TEXTS = 256;
  struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  sqlite3_stmt* Take(std::string_view sql, std::vector<sqlite3_stmt*>*& home);
  void Give(sqlite3_stmt* statement, std::vector<sqlite3_stmt*>* home, std::uint64_t opening);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TTextHash, std::equal_to<>> idle_;
  std::size_t kept_ = 0;
  std::uint64_t opening_ = 0;  // moves on with every Open and Close
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when not committed. Inside another transaction of the
// same handle it joins that one: the outermost decides.
class TTransaction {
 public:
  explicit TTransaction(TDatabase& db);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  bool Began() const { return began_; }
  bool Commit();

 private:
  TDatabase& db_;
  bool began_ = false;
  bool owner_ = false;
  bool done_ = false;
};

}  // namespace netos
