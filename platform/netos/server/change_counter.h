// A count of the commits made to one server's database, kept in a small file beside it that every
// process maps: reading it is a load from memory, so a client can tell "nothing was written since
// I last looked" without a read transaction on the database.
//
// Invariants: every commit made through a TServer moves the count on after the commit is visible
// (SQLite's WAL hook runs once the commit is done), so a reader that sees the count it saw before
// saw no commit that finished before its look. A counter that could not be mapped reads as not
// available, and the caller asks the database itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct sqlite3;

namespace netos {

class TChangeCounter {
 public:
  TChangeCounter() = default;
  ~TChangeCounter();
  TChangeCounter(const TChangeCounter&) = delete;
  TChangeCounter& operator=(const TChangeCounter&) = delete;

  // Maps the counter file (made when missing) and has every commit on `db` move it on. False,
  // with nothing mapped, when the file cannot be had or the database keeps no WAL (whose hook
  // is what sees a commit).
  bool Attach(const std::filesystem::path& file, sqlite3* db);
  // The count, or none when nothing is mapped.
  std::optional<std::uint64_t> Read() const;

 private:
  void Bump();
  static int AfterCommit(void* self, sqlite3* db, const char* name, int pages);
  std::uint64_t* count_ = nullptr;
  sqlite3* db_ = nullptr;
};

}  // namespace netos
