// One open record-manager file: its SQLite connection, its definition and its position.
//
// Storage, one SQLite database per file: table `definition` (the file specification bytes),
// table `records` (seq INTEGER PRIMARY KEY, data BLOB) and one table `key<n>` per key (k BLOB =
// the key's sortable encoding, seq) with primary key (k, seq), so that a key's order is the
// table's order and duplicates follow their insertion. Every operation is one SQLite
// transaction (BEGIN IMMEDIATE for writes) in WAL mode with a busy timeout, so concurrent
// processes see each operation whole or not at all.
//
// A seq is never used twice: deleting the record with the highest seq leaves its row with NULL
// data (in no key) until the next insert, which takes the seq above it and drops the tombstone.
// That costs nothing per insert, where a sequence table would cost a page written per insert.
//
// What a connection has seen of its file holds while no other connection commits. SQLite's data
// version of the file moves on with every commit, which it notices at a begin for another
// connection's and at the commit for our own; it is noted at each checked begin and after each of
// our commits. The same version at the next write's begin means nothing else was committed in
// between: the schema is the one last checked and the highest seq is as our last write left it, so
// neither the schema check nor, after an insert, the tombstone's delete is run. Any other version
// (or none) means both are run. A read still checks the schema: its plain BEGIN has not looked at
// the file, and the check is what first does.
//
// The position is (key number, encoding, seq) of the current record. It survives the record's
// deletion, so next and previous go on from where the record was. Another process recreating the
// file changes its schema; the next operation notices, reloads the definition and drops the
// position.
//
// A first, last, next or previous reads the records that follow in its direction too, in the same
// transaction, and the next calls in that direction take them from memory as long as the file is
// unchanged: every commit, by any connection of any process, changes the WAL index header in the
// shared memory that all of them map, and a read-ahead is used only while that header is what it
// was before and after the transaction that read it. Any other operation through the block drops
// it. Without a readable header (no WAL) every get is its own transaction.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/recmgr/file_definition.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace recmgr {

enum class TGetMode : std::uint8_t {
  First, Last, Next, Previous, Equal, Greater, GreaterOrEqual, Less, LessOrEqual,
};

struct TGetRequest {
  TGetMode mode = TGetMode::First;
  int keyNumber = 0;
  std::span<const std::uint8_t> keyValue;  // the searches: at least the key's value length
  std::size_t dataRoom = 0;
  std::size_t keyRoom = 0;
};

struct TGetResult {
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> keyValue;
  std::size_t neededLength = 0;  // with RCT_STATUS_DATA_BUFFER_TOO_SHORT
};

class TRecordFile {
 public:
  ~TRecordFile();
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  // Creates the file anew and empty (an existing one included) and opens it for writing.
  static RctStatus Create(const std::filesystem::path& path, const TFileDefinition& definition,
                          std::unique_ptr<TRecordFile>& out);
  static RctStatus Open(const std::filesystem::path& path, bool readOnly, std::unique_ptr<TRecordFile>& out);
  // On failure the file stays open.
  RctStatus Close();

  const TFileDefinition& Definition() const { return definition_; }

  RctStatus Insert(int keyNumber, std::span<const std::uint8_t> record);
  RctStatus Update(int keyNumber, std::span<const std::uint8_t> record);
  RctStatus Delete();
  RctStatus Get(const TGetRequest& request, TGetResult& result);

 private:
  class TTransaction;
  struct TPosition {
    int key = -1;  // -1: no position
    std::string encoding;
    std::int64_t seq = 0;
    bool onRecord = false;  // false after the record's deletion
  };
  // The WAL index header, as it stood when looked at.
  using TWalMark = std::array<std::uint64_t, 6>;
  struct TReadAhead {
    int key = -1;
    bool backwards = false;
    std::size_t batch = 0;  // rows read by the last fill
    TWalMark mark{};
    // Where the header is mapped: it stays so while the connection is not used, as between the
    // calls a read-ahead serves.
    const volatile std::uint64_t* header = nullptr;
    std::string encodings;               // one after the other
    std::vector<std::size_t> encodingEnds;
    std::vector<std::int64_t> seqs;
    std::vector<std::uint8_t> records;  // recordLength bytes each
    std::size_t next = 0;               // the row a get takes next
  };
  struct TKeyState {
    std::vector<std::uint8_t> value;
    std::string encoding;
    bool null = false;
  };

  TRecordFile(sqlite3* db, bool readOnly);
  static RctStatus Connect(const std::filesystem::path& path, bool create, sqlite3*& db);
  RctStatus Configure();
  RctStatus Recreate(const TFileDefinition& definition);
  RctStatus LoadDefinition();
  // `started`: the transaction has already read the file (BEGIN IMMEDIATE).
  RctStatus CheckSchema(bool started);
  // SQLite's data version of the file, as of the current or last transaction.
  bool ReadDataVersion(unsigned& version) const;
  void NoteQuiet();
  RctStatus Prepare(std::size_t slot, sqlite3_stmt*& statement);
  RctStatus Execute(std::size_t slot);
  void FinalizeAll();
  RctStatus ReadRecord(std::int64_t seq, std::vector<std::uint8_t>& data, bool& found);
  void ComputeKey(const TKeyDefinition& key, std::span<const std::uint8_t> record, TKeyState& state) const;
  // RCT_STATUS_DUPLICATE_KEY when a record holds that encoding in the key.
  RctStatus RefuseTakenKey(int keyNumber, const std::string& encoding);
  // Begins the write transaction of an insert or update and checks its key number and record.
  RctStatus BeginRecordWrite(TTransaction& transaction, int keyNumber, std::span<const std::uint8_t> record);
  // One statement on the records table: ?1 = seq, ?2 = the record's bytes when given.
  RctStatus ExecuteOnRecord(std::size_t slot, std::int64_t seq, std::span<const std::uint8_t> data = {});
  RctStatus ChangeKeyEntry(bool add, int keyNumber, const std::string& encoding, std::int64_t seq);
  RctStatus StatusOf(int sqliteResult) const;
  // Where the WAL index header is mapped, or nullptr.
  const volatile std::uint64_t* MapWalHeader() const;
  // False when there is no header or it is being written.
  static bool ReadWalMark(const volatile std::uint64_t* header, TWalMark& mark);
  // A next or previous answered from the read-ahead; false when it cannot be.
  bool TakeReadAhead(const TGetRequest& request, TGetResult& result);
  void DropReadAhead();

  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  TFileDefinition definition_;
  int schemaVersion_ = -1;
  // While `quiet_`: the data version as of our last checked begin or our last commit after it.
  bool quiet_ = false;
  unsigned quietVersion_ = 0;
  // The highest seq holds a record, not a tombstone: no delete is needed before an insert.
  bool topIsRecord_ = false;
  TPosition position_;
  std::vector<sqlite3_stmt*> statements_;
  sqlite3_file* walFile_ = nullptr;  // the database file, when in WAL mode
  TReadAhead readAhead_;
};

}  // namespace recmgr
