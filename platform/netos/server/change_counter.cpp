// The commit counter of a server's database: see change_counter.h.
#include "platform/netos/server/change_counter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string_view>

namespace netos {
namespace {

// SQLite's own threshold: the WAL hook replaces its automatic checkpoint, so the hook does it.
constexpr int CHECKPOINT_PAGES = 1000;

// Asks the connection itself for its journal mode. A failed prepare, a missing row and a NULL text
// all count as "no WAL", so Attach refuses instead of relying on a hook that would not run.
bool KeepsWal(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) != SQLITE_OK) return false;
  bool wal = false;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(st, 0);
    // The text belongs to the statement, so it is compared before the finalize below frees it.
    wal = mode != nullptr && std::string_view(reinterpret_cast<const char*>(mode)) == "wal";
  }
  sqlite3_finalize(st);
  return wal;
}

}  // namespace

// The hook goes first because it holds `this` and writes through count_. The database handle must
// therefore still be open when the counter is destroyed.
TChangeCounter::~TChangeCounter() {
  if (db_ != nullptr) sqlite3_wal_hook(db_, nullptr, nullptr);
  if (count_ != nullptr) ::munmap(count_, sizeof *count_);
}

bool TChangeCounter::Attach(const std::filesystem::path& file, sqlite3* db) {
  if (db == nullptr || !KeepsWal(db)) return false;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  // Growing a short file only adds zeros, so two processes making it at once agree.
  bool sized = ::fstat(fd, &st) == 0 && (st.st_size >= static_cast<off_t>(sizeof *count_) ||
                                         ::ftruncate(fd, sizeof *count_) == 0);
  // The mapping outlives its descriptor, which is closed whether or not this worked.
  void* mapped = sized ? ::mmap(nullptr, sizeof *count_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (mapped == MAP_FAILED) return false;
  count_ = static_cast<std::uint64_t*>(mapped);
  // Set only once count_ is valid, since the next commit already writes to it.
  sqlite3_wal_hook(db, &TChangeCounter::AfterCommit, this);
  db_ = db;
  return true;
}

std::optional<std::uint64_t> TChangeCounter::Read() const {
  if (count_ == nullptr) return std::nullopt;
  return std::atomic_ref<std::uint64_t>(*count_).load(std::memory_order_acquire);
}

void TChangeCounter::Bump() {
  if (count_ != nullptr) std::atomic_ref<std::uint64_t>(*count_).fetch_add(1, std::memory_order_acq_rel);
}

// Bumps before the checkpoint, so readers don't wait for it. With 999 pages in the WAL nothing is
// copied back, with 1000 a passive checkpoint runs; its result is dropped because the commit
// itself has succeeded.
int TChangeCounter::AfterCommit(void* self, sqlite3* db, const char* name, int pages) {
  static_cast<TChangeCounter*>(self)->Bump();
  if (pages >= CHECKPOINT_PAGES) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace netos
