// The installer's database layer over the real record manager, on a workstation's local drive C:
// the six definitions as bytes and as files, key orders with duplicates and unique keys, lookup,
// replace, add, insert by name, update by name and delete by path, the operations on an open
// file, and position blocks when an allocation, a delete or a close fails.
#include "installer/database.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/database_files.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/fault_injection.h"
#include "platform/win/win.h"

namespace installer {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A file specification image straight from the offsets of the definition table.
class TSpecImage {
 public:
  TSpecImage(std::size_t length, std::uint16_t recordLength, std::uint16_t keyCount) : bytes_(length, 0) {
    U16(0, recordLength).U16(2, 2048).U16(4, keyCount);
  }
  TSpecImage& Segment(std::uint16_t position, std::uint16_t length, std::uint16_t flags, std::uint8_t type = 0) {
    std::size_t at = 16 + 16 * segments_++;
    U16(at, position).U16(at + 2, length).U16(at + 4, flags);
    bytes_.at(at + 10) = type;
    return *this;
  }
  const TBytes& Bytes() const { return bytes_; }

 private:
  TSpecImage& U16(std::size_t at, std::uint16_t value) {
    bytes_.at(at) = static_cast<std::uint8_t>(value);
    bytes_.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    return *this;
  }
  TBytes bytes_;
  std::size_t segments_ = 0;
};

TBytes Encoded(const DbFileSpec& fileSpec, std::size_t length) {
  TBytes bytes(length, 0xEE);
  EXPECT_TRUE(EncodeDbFileSpec(fileSpec, bytes));
  return bytes;
}

TEST(DatabaseDefinitions, SpecificationsAreTheTableByteForByte) {
  const TBytes list = TSpecImage(80, 103, 4)
                          .Segment(1, 98, 0x00)
                          .Segment(1, 49, 0x01)
                          .Segment(50, 49, 0x01)
                          .Segment(99, 2, 0x05)
                          .Bytes();
  const TBytes map = TSpecImage(80, 103, 1).Segment(1, 49, 0x00).Bytes();
  const TBytes reports = TSpecImage(32, 96, 1).Segment(1, 2, 0x103, 1).Bytes();
  const TBytes nodes = TSpecImage(64, 112, 1)
                           .Segment(1, 2, 0x112, 1)
                           .Segment(3, 50, 0x112, 11)
                           .Segment(53, 50, 0x102, 11)
                           .Bytes();

  EXPECT_EQ(Encoded(LIST_DB_SPEC, LIST_SPEC_LENGTH), list);
  EXPECT_EQ(Encoded(MAP_DB_SPEC, LIST_SPEC_LENGTH), map);
  EXPECT_EQ(Encoded(REPORTS_DB_SPEC, REPORTS_SPEC_LENGTH), reports);
  EXPECT_EQ(Encoded(NODES_DB_SPEC, NODES_SPEC_LENGTH), nodes);

  std::array<std::uint8_t, LIST_SPEC_LENGTH> buffer;
  buffer.fill(0xEE);
  InitClientDbSpec(buffer);
  EXPECT_EQ(TBytes(buffer.begin(), buffer.end()), list);
  buffer.fill(0xEE);
  InitMapDbSpec(buffer);
  EXPECT_EQ(TBytes(buffer.begin(), buffer.end()), map);

  // A buffer without room for every segment is refused, never cut.
  TBytes tooShort(REPORTS_SPEC_LENGTH, 0xEE);
  EXPECT_FALSE(EncodeDbFileSpec(NODES_DB_SPEC, tooShort));
  EXPECT_EQ(tooShort, TBytes(REPORTS_SPEC_LENGTH, 0));
}

// ---- the databases on a drive ------------------------------------------------------------------

class InstallerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-installer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("KV_WORKSTATION", root_.c_str(), 1);
    dos::ResetForTests();
    ASSERT_EQ(dos::MakeDirectory("C:\\KELVAN"), dos::DOS_OK);
    ASSERT_EQ(dos::MakeDirectory("C:\\KELVAN\\KVDB"), dos::DOS_OK);
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  }
  void TearDown() override {
    RctClearFaults();
    win::FailGlobalAllocAt(0);
    ResetRecordManager();
    RctStop();
    dos::ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string Path(const char* fileName) { return common::DatabasePath('C', fileName); }

  std::filesystem::path root_;
};

TListRecord Server(std::string_view name, std::string_view adjacent, std::uint16_t flags = 0) {
  common::ServerListRecord record;
  codec::CopyText(record.serverName, name);
  codec::CopyText(record.adjacentServer, adjacent);
  record.flags = flags;
  TListRecord bytes;
  codec::Encode(common::SERVER_LIST_RECORD_LAYOUT, record, bytes);
  return bytes;
}

TListRecord Client(std::string_view client, std::string_view server, std::uint16_t flags = 0) {
  common::ClientListRecord record;
  codec::CopyText(record.clientName, client);
  codec::CopyText(record.serverName, server);
  record.flags = flags;
  TListRecord bytes;
  codec::Encode(common::CLIENT_LIST_RECORD_LAYOUT, record, bytes);
  return bytes;
}

TListRecord ClientMap(std::string_view client, std::string_view user) {
  common::ClientMapRecord record;
  codec::CopyText(record.clientName, client);
  codec::CopyText(record.userName, user);
  TListRecord bytes;
  codec::Encode(common::CLIENT_MAP_RECORD_LAYOUT, record, bytes);
  return bytes;
}

// "first/second/flags" of a server or client list record (both have the same shape).
std::string Describe(const TListRecord& bytes) {
  common::ServerListRecord record;
  codec::Decode(common::SERVER_LIST_RECORD_LAYOUT, bytes, record);
  return std::string(codec::TextOf(record.serverName)) + "/" + std::string(codec::TextOf(record.adjacentServer)) +
         "/" + std::to_string(record.flags);
}

// Every record of a list file in the key's order, as the installer's scans read them.
std::vector<std::string> Scan(const std::string& path, std::int8_t keyNumber) {
  std::vector<std::string> rows;
  void* block = nullptr;
  EXPECT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  TListRecord record{};
  TKeyBuffer key{};
  std::uint16_t length = 0;
  RctStatus status = GetFirstRecord(block, keyNumber, record, length, key);
  while (status == RCT_STATUS_OK) {
    EXPECT_EQ(length, common::LIST_RECORD_SIZE);
    rows.push_back(Describe(record));
    status = GetNextRecord(block, keyNumber, record, length, key);
  }
  EXPECT_EQ(status, RCT_STATUS_END_OF_FILE);
  EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);
  EXPECT_EQ(block, nullptr);
  return rows;
}

TEST_F(InstallerDatabase, SixFilesAreCreatedWithTheirDefinitions) {
  struct TCase {
    RctStatus (*create)(char);
    const char* fileName;
    std::uint16_t recordLength;
    std::int8_t keyCount;
  };
  const TCase cases[] = {
      {&CreateServerListDb, common::SERVER_LIST_DB_FILE, 103, 4},
      {&CreateClientListDb, common::CLIENT_LIST_DB_FILE, 103, 4},
      {&CreateClientMapDb, common::CLIENT_MAP_DB_FILE, 103, 1},
      {&CreateReportsDb, common::REPORTS_DB_FILE, 96, 1},
      {&CreateNodesDb, common::NODES_DB_FILE, 112, 1},
      {&CreateErrorsDb, common::ERRORS_DB_FILE, 112, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fileName);
    ASSERT_EQ(c.create('C'), RCT_STATUS_OK);
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "drives" / "C" / "KELVAN" / "KVDB" / c.fileName));

    // Created closed: the file opens again, takes records of its length only, and has its keys.
    void* block = nullptr;
    ASSERT_EQ(OpenDbFile(Path(c.fileName), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
    TBytes record(c.recordLength, 0x31);
    TBytes shortRecord(c.recordLength - 1u, 0x31);
    TKeyBuffer key{};
    auto length = static_cast<std::uint16_t>(shortRecord.size());
    EXPECT_EQ(RctCall(RCT_OP_INSERT, block, shortRecord.data(), &length, key.data(), 255, 0),
              RCT_STATUS_INVALID_RECORD_LENGTH);
    length = c.recordLength;
    EXPECT_EQ(RctCall(RCT_OP_INSERT, block, record.data(), &length, key.data(), 255, 0), RCT_STATUS_OK);
    TBytes read(512, 0);
    EXPECT_EQ(GetFirstRecord(block, c.keyCount - 1, read, length, key), RCT_STATUS_OK);
    EXPECT_EQ(length, c.recordLength);
    EXPECT_EQ(GetFirstRecord(block, c.keyCount, read, length, key), RCT_STATUS_INVALID_KEY_NUMBER);
    EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);

    // Creating again makes the file anew, empty.
    ASSERT_EQ(c.create('C'), RCT_STATUS_OK);
    ASSERT_EQ(OpenDbFile(Path(c.fileName), RCT_MODE_NORMAL, block), RCT_STATUS_OK);
    EXPECT_EQ(GetFirstRecord(block, 0, read, length, key), RCT_STATUS_END_OF_FILE);
    EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);
  }
}

TEST_F(InstallerDatabase, CreationWithoutTheDatabaseFolderFails) {
  ASSERT_EQ(dos::RemoveDirectory("C:\\KELVAN\\KVDB"), dos::DOS_OK);
  EXPECT_EQ(CreateNodesDb('C'), RCT_STATUS_PATH_NOT_FOUND);
  EXPECT_EQ(CreateServerListDb('C'), RCT_STATUS_PATH_NOT_FOUND);
}

TEST_F(InstallerDatabase, ServerListOrdersEachKeyAndRefusesBothNamesTwice) {
  ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::SERVER_LIST_DB_FILE);
  ASSERT_EQ(AddRecord(path, Server("STAGE1", "")), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE2", 1)), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_OK);  // same name, other adjacent
  ASSERT_EQ(AddRecord(path, Server("ALPHA", "STAGE1", 1)), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("STAGE2", "")), RCT_STATUS_OK);
  EXPECT_EQ(AddRecord(path, Server("RELAY", "STAGE2", 0)), RCT_STATUS_DUPLICATE_KEY);

  struct TCase {
    std::int8_t key;
    std::vector<std::string> rows;
  };
  const TCase cases[] = {
      {0, {"ALPHA/STAGE1/1", "RELAY/STAGE1/1", "RELAY/STAGE2/1", "STAGE1//0", "STAGE2//0"}},
      // Duplicates of one value come in insertion order.
      {1, {"ALPHA/STAGE1/1", "RELAY/STAGE2/1", "RELAY/STAGE1/1", "STAGE1//0", "STAGE2//0"}},
      {2, {"STAGE1//0", "STAGE2//0", "RELAY/STAGE1/1", "ALPHA/STAGE1/1", "RELAY/STAGE2/1"}},
      {3, {"STAGE1//0", "STAGE2//0", "RELAY/STAGE2/1", "RELAY/STAGE1/1", "ALPHA/STAGE1/1"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Scan(path, c.key), c.rows) << "key " << int(c.key);
}

TEST_F(InstallerDatabase, LookupCopiesTheRecordFoundAndLeavesAMissOnesBufferAlone) {
  ASSERT_EQ(CreateClientMapDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::CLIENT_MAP_DB_FILE);
  ASSERT_EQ(AddRecord(path, ClientMap("WS01", "JONES")), RCT_STATUS_OK);
  EXPECT_EQ(AddRecord(path, ClientMap("WS01", "SMITH")), RCT_STATUS_DUPLICATE_KEY);

  TListRecord found = ClientMap("WS01", "");
  EXPECT_EQ(LookupRecord(path, found), RCT_STATUS_OK);
  EXPECT_EQ(found, ClientMap("WS01", "JONES"));

  TListRecord missing = ClientMap("WS02", "CALLER");
  missing[100] = 0x5A;
  const TListRecord before = missing;
  EXPECT_EQ(LookupRecord(path, missing), RCT_STATUS_KEY_NOT_FOUND);
  EXPECT_EQ(missing, before);

  EXPECT_EQ(LookupRecord(Path("ABSENT.DAT"), missing), RCT_STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(missing, before);
}

TEST_F(InstallerDatabase, ReplaceTakesTheFirstRecordOfTheNameOrAddsOne) {
  ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::SERVER_LIST_DB_FILE);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE2", 1)), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_OK);

  // The first RELAY record found by name goes, whatever its adjacent server.
  EXPECT_EQ(ReplaceRecord(path, Server("RELAY", "")), RCT_STATUS_OK);
  EXPECT_EQ(Scan(path, 0), (std::vector<std::string>{"RELAY//0", "RELAY/STAGE1/1"}));
  // A name not there is added.
  EXPECT_EQ(ReplaceRecord(path, Server("OTHER", "STAGE1", 1)), RCT_STATUS_OK);
  EXPECT_EQ(Scan(path, 0), (std::vector<std::string>{"OTHER/STAGE1/1", "RELAY//0", "RELAY/STAGE1/1"}));
}

TEST_F(InstallerDatabase, ReplaceNeverLosesTheOldRecord) {
  ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::SERVER_LIST_DB_FILE);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE2", 1)), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_OK);
  const std::vector<std::string> both = {"RELAY/STAGE1/1", "RELAY/STAGE2/1"};

  // A delete that fails: nothing is inserted, and the delete's status is the result.
  RctInjectFault(RCT_OP_DELETE, 1, RCT_STATUS_BUSY);
  EXPECT_EQ(ReplaceRecord(path, Server("RELAY", "")), RCT_STATUS_BUSY);
  EXPECT_EQ(Scan(path, 0), both);

  // A search that fails for another reason than a missing name: nothing is inserted either.
  RctInjectFault(RCT_OP_GET_EQUAL, 1, RCT_STATUS_IO_ERROR);
  EXPECT_EQ(ReplaceRecord(path, Server("NEW", "")), RCT_STATUS_IO_ERROR);
  EXPECT_EQ(Scan(path, 0), both);

  // The first RELAY (STAGE2) is deleted, then the insert collides with the second: the first comes
  // back.
  EXPECT_EQ(ReplaceRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_DUPLICATE_KEY);
  EXPECT_EQ(Scan(path, 0), both);
}

TEST_F(InstallerDatabase, UpdateByNameRewritesTheFirstRecordOfTheNameOrChangesNothing) {
  // No key of the list files is modifiable: an update rewrites what lies outside the keys (here
  // the byte after the flags word) and is refused when it would change a key.
  auto withTail = [](TListRecord record, std::uint8_t tail) {
    record[100] = tail;
    return record;
  };
  constexpr int NO_FAULT = -1;
  struct TCase {
    const char* what;
    TListRecord record;
    int faultOperation;
    RctStatus faultStatus;
    RctStatus expected;
    std::uint8_t tailAfter;  // of the RELAY/STAGE2 record
  };
  const TCase cases[] = {
      {"rewritten", withTail(Server("RELAY", "STAGE2", 1), 7), NO_FAULT, 0, RCT_STATUS_OK, 7},
      // The first RELAY by name is the STAGE2 record, inserted first: its key 0 would change.
      {"first of the name is another", withTail(Server("RELAY", "STAGE1", 1), 7), NO_FAULT, 0,
       RCT_STATUS_KEY_NOT_MODIFIABLE, 0},
      {"flags would change", withTail(Server("RELAY", "STAGE2", 0), 7), NO_FAULT, 0, RCT_STATUS_KEY_NOT_MODIFIABLE, 0},
      {"name not there", withTail(Server("OTHER", "STAGE2", 1), 7), NO_FAULT, 0, RCT_STATUS_KEY_NOT_FOUND, 0},
      {"search fails", withTail(Server("RELAY", "STAGE2", 1), 7), RCT_OP_GET_EQUAL, RCT_STATUS_IO_ERROR,
       RCT_STATUS_IO_ERROR, 0},
      {"update fails", withTail(Server("RELAY", "STAGE2", 1), 7), RCT_OP_UPDATE, RCT_STATUS_BUSY, RCT_STATUS_BUSY, 0},
      {"open fails", withTail(Server("RELAY", "STAGE2", 1), 7), RCT_OP_OPEN, RCT_STATUS_BUSY, RCT_STATUS_BUSY, 0},
      // The record is rewritten: a close failure after it does not turn the update into a failure.
      {"close fails", withTail(Server("RELAY", "STAGE2", 1), 7), RCT_OP_CLOSE, RCT_STATUS_IO_ERROR, RCT_STATUS_OK, 7},
  };
  const std::string path = Path(common::SERVER_LIST_DB_FILE);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
    ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE2", 1)), RCT_STATUS_OK);
    ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_OK);
    if (c.faultOperation != NO_FAULT) RctInjectFault(static_cast<std::uint16_t>(c.faultOperation), 1, c.faultStatus);
    EXPECT_EQ(UpdateRecordByKey(path, c.record), c.expected);
    RctClearFaults();
    ResetRecordManager();  // what a failed close left open
    EXPECT_EQ(Scan(path, 0), (std::vector<std::string>{"RELAY/STAGE1/1", "RELAY/STAGE2/1"}));
    TListRecord stage2 = Server("RELAY", "STAGE2");
    ASSERT_EQ(LookupRecord(path, stage2), RCT_STATUS_OK);
    EXPECT_EQ(stage2[100], c.tailAfter);
    TListRecord stage1 = Server("RELAY", "STAGE1");
    ASSERT_EQ(LookupRecord(path, stage1), RCT_STATUS_OK);
    EXPECT_EQ(stage1[100], 0);
  }
  EXPECT_EQ(UpdateRecordByKey(Path("ABSENT.DAT"), Server("RELAY", "")), RCT_STATUS_FILE_NOT_FOUND);
}

TEST_F(InstallerDatabase, InsertByNameRefusesBothNamesTwiceAndReportsItsFailures) {
  ASSERT_EQ(CreateClientListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::CLIENT_LIST_DB_FILE);
  EXPECT_EQ(InsertRecordKey1(path, Client("WS01", "STAGE2")), RCT_STATUS_OK);
  EXPECT_EQ(InsertRecordKey1(path, Client("WS01", "STAGE1")), RCT_STATUS_OK);
  EXPECT_EQ(InsertRecordKey1(path, Client("WS01", "STAGE1", 1)), RCT_STATUS_DUPLICATE_KEY);
  EXPECT_EQ(InsertRecordKey1(Path("ABSENT.DAT"), Client("WS02", "STAGE1")), RCT_STATUS_FILE_NOT_FOUND);
  RctInjectFault(RCT_OP_INSERT, 1, RCT_STATUS_DISK_FULL);
  EXPECT_EQ(InsertRecordKey1(path, Client("WS03", "STAGE1")), RCT_STATUS_DISK_FULL);
  EXPECT_EQ(Scan(path, 1), (std::vector<std::string>{"WS01/STAGE2/0", "WS01/STAGE1/0"}));
}

TEST_F(InstallerDatabase, GetEqualReadsByAnyKeyAndLeavesAMissOnesRecordAlone) {
  ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::SERVER_LIST_DB_FILE);
  ASSERT_EQ(AddRecord(path, Server("RELAY", "STAGE1", 1)), RCT_STATUS_OK);
  ASSERT_EQ(AddRecord(path, Server("STAGE1", "")), RCT_STATUS_OK);
  auto keyOf = [](std::string_view first, std::string_view second = {}, std::size_t secondAt = 49) {
    TKeyBuffer key{};
    std::copy(first.begin(), first.end(), key.begin());
    std::copy(second.begin(), second.end(), key.begin() + static_cast<std::ptrdiff_t>(secondAt));
    return key;
  };
  struct TCase {
    const char* what;
    std::int8_t keyNumber;
    TKeyBuffer key;
    RctStatus expected;
    const char* found;  // nullptr: the record stays as it was
  };
  TKeyBuffer flagsKey{};
  flagsKey[0] = 1;
  const TCase cases[] = {
      {"both names", 0, keyOf("RELAY", "STAGE1"), RCT_STATUS_OK, "RELAY/STAGE1/1"},
      {"first name", 1, keyOf("STAGE1"), RCT_STATUS_OK, "STAGE1//0"},
      {"second name", 2, keyOf("STAGE1"), RCT_STATUS_OK, "RELAY/STAGE1/1"},
      {"flags", 3, flagsKey, RCT_STATUS_OK, "RELAY/STAGE1/1"},
      {"a name without its adjacent server", 0, keyOf("RELAY"), RCT_STATUS_KEY_NOT_FOUND, nullptr},
      {"no such key", 4, keyOf("RELAY"), RCT_STATUS_INVALID_KEY_NUMBER, nullptr},
  };
  void* block = nullptr;
  ASSERT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TListRecord record;
    record.fill(0x5A);
    const TListRecord before = record;
    TKeyBuffer key = c.key;
    EXPECT_EQ(GetEqualRecord(block, c.keyNumber, record, key), c.expected);
    if (c.found != nullptr)
      EXPECT_EQ(Describe(record), c.found);
    else
      EXPECT_EQ(record, before);
  }
  // The record found is the current one.
  TKeyBuffer key = keyOf("STAGE1");
  TListRecord record{};
  ASSERT_EQ(GetEqualRecord(block, 1, record, key), RCT_STATUS_OK);
  EXPECT_EQ(DeleteCurrentRecord(block), RCT_STATUS_OK);
  EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);
  EXPECT_EQ(Scan(path, 0), std::vector<std::string>{"RELAY/STAGE1/1"});
}

TEST_F(InstallerDatabase, DeleteByPathReportsWhatHappenedToTheRecord) {
  const TListRecord record = ClientMap("WS01", "JONES");
  constexpr int NO_FAULT = -1;
  struct TCase {
    const char* what;
    int faultOperation;  // NO_FAULT, or the operation whose next call fails
    RctStatus faultStatus;
    const char* deleteFrom;
    TListRecord key;
    RctStatus expected;
    bool recordLeft;
  };
  const TCase cases[] = {
      {"deleted", NO_FAULT, 0, common::CLIENT_MAP_DB_FILE, record, RCT_STATUS_OK, false},
      {"not there", NO_FAULT, 0, common::CLIENT_MAP_DB_FILE, ClientMap("WS02", ""), RCT_STATUS_KEY_NOT_FOUND, true},
      {"no file", NO_FAULT, 0, "ABSENT.DAT", record, RCT_STATUS_FILE_NOT_FOUND, true},
      {"open fails", RCT_OP_OPEN, RCT_STATUS_BUSY, common::CLIENT_MAP_DB_FILE, record, RCT_STATUS_BUSY, true},
      {"delete fails", RCT_OP_DELETE, RCT_STATUS_BUSY, common::CLIENT_MAP_DB_FILE, record, RCT_STATUS_BUSY, true},
      // The record is gone: a close failure after it does not turn the delete into a failure.
      {"close fails", RCT_OP_CLOSE, RCT_STATUS_IO_ERROR, common::CLIENT_MAP_DB_FILE, record, RCT_STATUS_OK, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CreateClientMapDb('C'), RCT_STATUS_OK);
    ASSERT_EQ(AddRecord(Path(common::CLIENT_MAP_DB_FILE), record), RCT_STATUS_OK);
    if (c.faultOperation != NO_FAULT) RctInjectFault(static_cast<std::uint16_t>(c.faultOperation), 1, c.faultStatus);
    // The key is the client name alone.
    EXPECT_EQ(DeleteRecord(Path(c.deleteFrom), std::span(c.key).first(common::LIST_NAME_WIDTH)), c.expected);
    RctClearFaults();
    TListRecord probe = ClientMap("WS01", "");
    EXPECT_EQ(LookupRecord(Path(common::CLIENT_MAP_DB_FILE), probe) == RCT_STATUS_OK, c.recordLeft);
    ResetRecordManager();  // what a failed close left open
  }
}

TEST_F(InstallerDatabase, OpenFileOperationsInsertByNameAndDeleteByBothNames) {
  ASSERT_EQ(CreateClientListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::CLIENT_LIST_DB_FILE);
  void* block = nullptr;
  ASSERT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(InsertOpenRecord(block, Client("WS01", "STAGE1")), RCT_STATUS_OK);
  EXPECT_EQ(InsertOpenRecord(block, Client("WS01", "STAGE2")), RCT_STATUS_OK);
  EXPECT_EQ(InsertOpenRecord(block, Client("WS02", "STAGE1")), RCT_STATUS_OK);
  EXPECT_EQ(InsertOpenRecord(block, Client("WS02", "STAGE1")), RCT_STATUS_DUPLICATE_KEY);

  // Key 0 covers both names: the record of WS01 at STAGE2 only.
  const TListRecord key = Client("WS01", "STAGE2");
  EXPECT_EQ(DeleteOpenRecord(block, std::span(key).first(98)), RCT_STATUS_OK);
  EXPECT_EQ(DeleteOpenRecord(block, std::span(key).first(98)), RCT_STATUS_KEY_NOT_FOUND);

  // The record last read is the one deleted.
  TListRecord record{};
  TKeyBuffer keyValue{};
  std::uint16_t length = 0;
  ASSERT_EQ(GetFirstRecord(block, 2, record, length, keyValue), RCT_STATUS_OK);
  EXPECT_EQ(Describe(record), "WS01/STAGE1/0");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyValue.data())), "STAGE1");
  EXPECT_EQ(DeleteCurrentRecord(block), RCT_STATUS_OK);
  EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);
  EXPECT_EQ(Scan(path, 0), std::vector<std::string>{"WS02/STAGE1/0"});
}

TEST_F(InstallerDatabase, PositionBlocks) {
  ASSERT_EQ(CreateServerListDb('C'), RCT_STATUS_OK);
  const std::string path = Path(common::SERVER_LIST_DB_FILE);

  // No block, no call: the open fault set up here is still waiting for the next real open.
  RctInjectFault(RCT_OP_OPEN, 1, RCT_STATUS_BUSY);
  void* block = reinterpret_cast<void*>(1);
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), DB_NO_POSITION_BLOCK);
  EXPECT_EQ(block, nullptr);
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(AddRecord(path, Server("A", "")), DB_NO_POSITION_BLOCK);
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(CreateNodesDb('C'), DB_NO_POSITION_BLOCK);
  EXPECT_FALSE(std::filesystem::exists(root_ / "drives" / "C" / "KELVAN" / "KVDB" / common::NODES_DB_FILE));
  EXPECT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_BUSY);
  EXPECT_EQ(block, nullptr);

  // A failed close keeps the block open and usable; the next close frees it.
  ASSERT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  void* const opened = block;
  RctInjectFault(RCT_OP_CLOSE, 1, RCT_STATUS_IO_ERROR);
  EXPECT_EQ(CloseDbFile(block), RCT_STATUS_IO_ERROR);
  EXPECT_EQ(block, opened);
  EXPECT_EQ(InsertOpenRecord(block, Server("A", "")), RCT_STATUS_OK);
  EXPECT_EQ(CloseDbFile(block), RCT_STATUS_OK);
  EXPECT_EQ(block, nullptr);

  // A path that does not fit a key buffer is refused before anything is allocated or called.
  EXPECT_EQ(OpenDbFile("C:\\" + std::string(300, 'A'), RCT_MODE_NORMAL, block), RCT_STATUS_INVALID_FILE_NAME);

  // The reset closes what is still open.
  ASSERT_EQ(OpenDbFile(path, RCT_MODE_NORMAL, block), RCT_STATUS_OK);
  EXPECT_EQ(ResetRecordManager(), RCT_STATUS_OK);
  EXPECT_EQ(InsertOpenRecord(block, Server("B", "")), RCT_STATUS_FILE_NOT_OPEN);
  EXPECT_EQ(Scan(path, 0), std::vector<std::string>{"A//0"});
}

}  // namespace
}  // namespace installer
