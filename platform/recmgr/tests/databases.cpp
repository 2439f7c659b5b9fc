// The six distribution databases and the call wrappers of the record manager's tests.
#include "platform/recmgr/tests/databases.h"

#include <sqlite3.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace recmgr_test {

// Builds the tests' input bytes, drives the record manager through RctCall and checks what came
// back. Specifications and records are encoded through codec layouts into byte vectors, which the
// call wrappers pass on together with the caller's block. That block links the calls: it is opened
// first, and gets, updates and deletes then work from the position the earlier calls left in it.
// StoredRows goes round the record manager and reads the database directly, while the directory
// helpers give the process a private workstation root that has to exist before DOS paths are used.
TBytes BuildSpec(std::size_t bufferLength, std::uint16_t recordLength, std::uint16_t keyCount,
                 std::initializer_list<TSegmentSpec> segments, std::uint16_t pageSize) {
  TBytes bytes(bufferLength, 0);
  if (bufferLength < RCT_FILE_SPEC_SIZE) return bytes;
  RctFileSpecRecord header{recordLength, pageSize, keyCount, 0};
  codec::Encode(RCT_FILE_SPEC_LAYOUT, header, std::span(bytes).first(RCT_FILE_SPEC_SIZE));
  std::size_t at = RCT_FILE_SPEC_SIZE;
  for (const auto& segment : segments) {
    // Segments that no longer fit are left out, while the header keeps the key count it was given.
    // A buffer cut short on purpose thus yields a specification that promises more than it holds.
    if (at + RCT_KEY_SPEC_SIZE > bytes.size()) break;
    RctKeySpecEntry entry{segment.position, segment.length, segment.flags, segment.extendedType, segment.nullValue};
    codec::Encode(RCT_KEY_SPEC_LAYOUT, entry, std::span(bytes).subspan(at, RCT_KEY_SPEC_SIZE));
    at += RCT_KEY_SPEC_SIZE;
  }
  return bytes;
}

TBytes ListFileSpec() {
  // Positions count from 1, so 99 is the flags field at offset 98 of SERVER_LIST_LAYOUT. The first
  // key spans both 49-byte names as one 98-byte segment; the next two take one name each.
  return BuildSpec(80, 103, 4, {{1, 98, 0x00}, {1, 49, 0x01}, {50, 49, 0x01}, {99, 2, 0x05}});
}
TBytes ClientMapSpec() { return BuildSpec(80, 103, 1, {{1, 49, 0x00}}); }
TBytes ReportsSpec() { return BuildSpec(32, 96, 1, {{1, 2, 0x103, RCT_TYPE_INTEGER}}); }
TBytes NodesSpec() {
  // Three segments but a key count of 1: together they form one key over job number, node name and
  // parent server, at record offsets 0, 2 and 52.
  return BuildSpec(64, 112, 1,
                   {{1, 2, 0x112, RCT_TYPE_INTEGER},
                    {3, 50, 0x112, RCT_TYPE_ZSTRING},
                    {53, 50, 0x102, RCT_TYPE_ZSTRING}});
}

// The two counts after the record length are keys, then segments; they differ only for the NODES
// specification, whose single key has three segments. They must be kept in step with the functions
// named beside them.
const std::array<TDistributionDatabase, 6> DISTRIBUTION_DATABASES = {{
    {"SDKRSRVR.DAT", 103, 4, 4, &ListFileSpec},
    {"SDKVCLNT.DAT", 103, 4, 4, &ListFileSpec},
    {"SDMAPCLT.DAT", 103, 1, 1, &ClientMapSpec},
    {"REPORTS.DAT", 96, 1, 1, &ReportsSpec},
    {"NODES.DAT", 112, 1, 3, &NodesSpec},
    {"ERRORS.DAT", 112, 1, 3, &NodesSpec},
}};

namespace {

template <typename R, std::size_t N>
TBytes EncodeBytes(const codec::Layout<R, N>& layout, const R& record) {
  TBytes bytes(layout.size);
  codec::Encode(layout, record, bytes);
  return bytes;
}

template <typename R, std::size_t N>
R DecodeBytes(const codec::Layout<R, N>& layout, const TBytes& bytes) {
  R record;
  codec::Decode(layout, bytes, record);
  return record;
}

}  // namespace

TBytes NodeBytes(std::uint16_t job, std::string_view node, std::string_view parent, std::uint16_t status) {
  NodeRecord record;
  record.jobNumber = job;
  codec::CopyText(record.nodeName, node);
  codec::CopyText(record.parentServer, parent);
  // Derived from the job so that the same arguments give the same bytes: job 5 gets 700000005. The
  // detail code stays 0.
  record.statusTime = 700000000u + job;
  record.status = status;
  return EncodeBytes(NODE_LAYOUT, record);
}
NodeRecord DecodeNode(const TBytes& bytes) { return DecodeBytes(NODE_LAYOUT, bytes); }

TBytes ServerBytes(std::string_view server, std::string_view adjacent, std::uint16_t flags) {
  ServerListRecord record;
  codec::CopyText(record.serverName, server);
  codec::CopyText(record.adjacentServer, adjacent);
  record.flags = flags;
  return EncodeBytes(SERVER_LIST_LAYOUT, record);
}
ServerListRecord DecodeServer(const TBytes& bytes) { return DecodeBytes(SERVER_LIST_LAYOUT, bytes); }

TBytes ReportBytes(std::uint16_t job, std::string_view package) {
  ReportRecord record;
  record.jobNumber = job;
  record.scheduledTime = 800000000u;
  record.submitTime = 800000100u;
  codec::CopyText(record.packageName, package);
  return EncodeBytes(REPORT_LAYOUT, record);
}
ReportRecord DecodeReport(const TBytes& bytes) { return DecodeBytes(REPORT_LAYOUT, bytes); }

namespace {

TBytes PathKey(const std::string& dosPath) {
  TBytes key(dosPath.begin(), dosPath.end());
  // The path travels in the key buffer and ends at this zero byte.
  key.push_back(0);
  return key;
}

}  // namespace

RctStatus CreateFile(TBlock& block, const std::string& dosPath, const TBytes& fileSpec) {
  // RctCall takes a writable data pointer, so it gets a copy and the caller's specification stays
  // as it was.
  TBytes data = fileSpec;
  TBytes key = PathKey(dosPath);
  auto length = static_cast<std::uint16_t>(data.size());
  return RctCall(RCT_OP_CREATE, block.get(), data.data(), &length, key.data(), 255, 0);
}

RctStatus OpenFile(TBlock& block, const std::string& dosPath, std::int8_t mode) {
  TBytes key = PathKey(dosPath);
  std::uint16_t length = 0;
  return RctCall(RCT_OP_OPEN, block.get(), nullptr, &length, key.data(), 255, mode);
}

RctStatus CloseFile(TBlock& block) {
  std::uint16_t length = 0;
  return RctCall(RCT_OP_CLOSE, block.get(), nullptr, &length, nullptr, 0, 0);
}

RctStatus Insert(TBlock& block, TBytes record, std::int8_t key) {
  auto length = static_cast<std::uint16_t>(record.size());
  return RctCall(RCT_OP_INSERT, block.get(), record.data(), &length, record.data(), 255, key);
}

RctStatus Update(TBlock& block, TBytes record, std::int8_t key) {
  auto length = static_cast<std::uint16_t>(record.size());
  return RctCall(RCT_OP_UPDATE, block.get(), record.data(), &length, record.data(), 255, key);
}

RctStatus Delete(TBlock& block) {
  std::uint16_t length = 0;
  return RctCall(RCT_OP_DELETE, block.get(), nullptr, &length, nullptr, 0, 0);
}

// `length` goes in as the room offered and comes back as the record's length: with room for 512
// bytes, a node record leaves 112. On any other status the record stays `room` zero bytes and the
// key stays empty, so look at the status first.
TGot Get(TBlock& block, std::uint16_t operation, std::int8_t keyNumber, TBytes key, std::uint16_t room) {
  TGot got;
  got.record.assign(room, 0);
  // Padded to the 255 bytes announced to RctCall, which leaves room for the key value a get writes
  // back even when the caller passed no key.
  key.resize(255, 0);
  std::uint16_t length = room;
  got.status = RctCall(operation, block.get(), got.record.data(), &length, key.data(), 255, keyNumber);
  if (got.status == RCT_STATUS_OK) {
    got.record.resize(length);
    got.key = key;
  }
  return got;
}

std::vector<TBytes> Scan(TBlock& block, std::int8_t keyNumber, bool backwards) {
  std::vector<TBytes> records;
  TGot got = Get(block, backwards ? RCT_OP_GET_LAST : RCT_OP_GET_FIRST, keyNumber);
  // Any status but OK ends the scan, an error as well as the end of the file, so compare the
  // number of records with what was inserted. The block's position has moved when this returns.
  while (got.status == RCT_STATUS_OK) {
    records.push_back(got.record);
    got = Get(block, backwards ? RCT_OP_GET_PREVIOUS : RCT_OP_GET_NEXT, keyNumber);
  }
  return records;
}

// Opens a read-only connection of its own, so it sees only what is committed. An unresolved path,
// a failed open or a missing table all give an empty list, the same as a file without rows.
TStoredRows StoredRows(const std::string& dosPath) {
  TStoredRows rows;
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(dosPath, resolved, dos::ResolveFor::Existing) != dos::DOS_OK) return rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_open_v2(resolved.hostPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT seq, data IS NULL FROM records ORDER BY seq", -1, &select, nullptr) == SQLITE_OK)
    while (sqlite3_step(select) == SQLITE_ROW)
      rows.emplace_back(sqlite3_column_int64(select, 0), sqlite3_column_int(select, 1) != 0);
  // Runs on the failure paths too: SQLite accepts null for both calls, and a connection whose open
  // failed must still be closed. The statement goes first because a connection with a live
  // statement refuses to close.
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows;
}

std::filesystem::path WorkstationForTests() {
  // Always a root of our own: a workstation named in the environment is somebody's real one.
  static const std::filesystem::path root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "recmgr-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, hence the writable string; without a root of
    // its own the process stops rather than go on.
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("KV_WORKSTATION", pattern.c_str(), 1);
    // atexit takes a plain function, so the lambda can capture nothing and reads the path back
    // from the environment. A test that changed KV_WORKSTATION would redirect this recursive
    // removal.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::getenv("KV_WORKSTATION"), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return root;
}

std::string MakeDosDirectory(const std::string& name) {
  // Called for its effect: the root has to be set before the DOS call that follows.
  WorkstationForTests();
  dos::MakeDirectory("C:\\" + name);
  return "C:\\" + name + "\\";
}

}  // namespace recmgr_test

namespace recmgr_test {

// Every varying field follows from the index: 3 gives "N3", "P3", time 21 and detail code 3. The
// detail code keeps only the low 16 bits (70000 gives 4464), while the names carry the index in
// full.
TBytes NodeRow(std::uint16_t job, long index) {
  NodeRecord record;
  record.jobNumber = job;
  codec::CopyText(record.nodeName, "N" + std::to_string(index));
  codec::CopyText(record.parentServer, "P" + std::to_string(index));
  record.statusTime = static_cast<std::uint32_t>(index * 7);
  record.status = 36;
  record.detailCode = static_cast<std::uint16_t>(index);
  TBytes bytes(NODE_LAYOUT.size);
  codec::Encode(NODE_LAYOUT, record, bytes);
  return bytes;
}

// Takes the index from the node name, builds that row again and compares all the bytes, so a row
// mixed from two writes gives -1. Text after the digits fails as well: "N3x" parses as 3, but the
// rebuilt name is "N3".
long CheckNodeRow(const TBytes& record, std::uint16_t job) {
  if (record.size() != NODE_LAYOUT.size) return -1;
  NodeRecord node = DecodeNode(record);
  std::string_view name = codec::TextOf(node.nodeName);
  if (node.jobNumber != job || name.size() < 2 || name[0] != 'N') return -1;
  long index = std::atol(std::string(name.substr(1)).c_str());
  return NodeRow(job, index) == record ? index : -1;
}

}  // namespace recmgr_test
