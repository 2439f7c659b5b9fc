// Test fixtures of the record manager: the six distribution databases' file specifications as
// the installer builds them (zeroed buffers of 80, 32 and 64 bytes), their record layouts, and
// small wrappers over RctCall with a 128-byte position block of the caller's own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/recmgr/recmgr.h"

namespace recmgr_test {

using TBytes = std::vector<std::uint8_t>;

// ---- specifications ------------------------------------------------------------------------

struct TSegmentSpec {
  std::uint16_t position;
  std::uint16_t length;
  std::uint16_t flags;
  std::uint8_t extendedType = 0;
  std::uint8_t nullValue = 0;
};

// A zeroed buffer of bufferLength bytes holding the header and the segments in order.
TBytes BuildSpec(std::size_t bufferLength, std::uint16_t recordLength, std::uint16_t keyCount,
                 std::initializer_list<TSegmentSpec> segments, std::uint16_t pageSize = 2048);

TBytes ListFileSpec();   // SDKRSRVR.DAT, SDKVCLNT.DAT: 103 bytes, four keys, 80-byte buffer
TBytes ClientMapSpec();  // SDMAPCLT.DAT: 103 bytes, one key, 80-byte buffer
TBytes ReportsSpec();    // REPORTS.DAT: 96 bytes, duplicate integer key, 32-byte buffer
TBytes NodesSpec();      // NODES.DAT, ERRORS.DAT: 112 bytes, three-segment unique key, 64-byte buffer

struct TDistributionDatabase {
  const char* fileName;
  std::uint16_t recordLength;
  std::uint16_t keyCount;
  std::uint16_t segmentCount;
  TBytes (*fileSpec)();
};
extern const std::array<TDistributionDatabase, 6> DISTRIBUTION_DATABASES;

// ---- records -------------------------------------------------------------------------------

struct NodeRecord {
  std::uint16_t jobNumber = 0;
  char nodeName[50] = {};
  char parentServer[50] = {};
  std::uint32_t statusTime = 0;
  std::uint16_t status = 0;
  std::uint16_t detailCode = 0;
};
inline constexpr codec::Layout<NodeRecord, 6> NODE_LAYOUT{
    112,
    {{KV_U16(NodeRecord, jobNumber, 0), KV_TEXT(NodeRecord, nodeName, 2, 50),
      KV_TEXT(NodeRecord, parentServer, 52, 50), KV_U32(NodeRecord, statusTime, 102),
      KV_U16(NodeRecord, status, 108), KV_U16(NodeRecord, detailCode, 110)}}};
KV_CHECK_LAYOUT(NODE_LAYOUT, 112);

struct ServerListRecord {
  char serverName[49] = {};
  char adjacentServer[49] = {};
  std::uint16_t flags = 0;
};
inline constexpr codec::Layout<ServerListRecord, 3> SERVER_LIST_LAYOUT{
    103,
    {{KV_TEXT(ServerListRecord, serverName, 0, 49), KV_TEXT(ServerListRecord, adjacentServer, 49, 49),
      KV_U16(ServerListRecord, flags, 98)}}};
KV_CHECK_LAYOUT(SERVER_LIST_LAYOUT, 103);

struct ReportRecord {
  std::uint16_t jobNumber = 0;
  std::uint32_t scheduledTime = 0;
  std::uint32_t submitTime = 0;
  char packageName[80] = {};
  std::uint16_t nodeCount = 0;
  std::uint16_t succeededCount = 0;
  std::uint16_t failedCount = 0;
};
inline constexpr codec::Layout<ReportRecord, 7> REPORT_LAYOUT{
    96,
    {{KV_U16(ReportRecord, jobNumber, 0), KV_U32(ReportRecord, scheduledTime, 2),
      KV_U32(ReportRecord, submitTime, 6), KV_TEXT(ReportRecord, packageName, 10, 80),
      KV_U16(ReportRecord, nodeCount, 90), KV_U16(ReportRecord, succeededCount, 92),
      KV_U16(ReportRecord, failedCount, 94)}}};
KV_CHECK_LAYOUT(REPORT_LAYOUT, 96);

TBytes NodeBytes(std::uint16_t job, std::string_view node, std::string_view parent, std::uint16_t status = 36);
NodeRecord DecodeNode(const TBytes& bytes);
TBytes ServerBytes(std::string_view server, std::string_view adjacent, std::uint16_t flags = 0);
ServerListRecord DecodeServer(const TBytes& bytes);
TBytes ReportBytes(std::uint16_t job, std::string_view package);
ReportRecord DecodeReport(const TBytes& bytes);

// ---- calls ---------------------------------------------------------------------------------

struct TBlock {
  std::array<std::uint8_t, RCT_POSITION_BLOCK_SIZE> bytes{};
  void* get() { return bytes.data(); }
};

RctStatus CreateFile(TBlock& block, const std::string& dosPath, const TBytes& fileSpec);
RctStatus OpenFile(TBlock& block, const std::string& dosPath, std::int8_t mode = RCT_MODE_NORMAL);
RctStatus CloseFile(TBlock& block);
RctStatus Insert(TBlock& block, TBytes record, std::int8_t key = 0);
RctStatus Update(TBlock& block, TBytes record, std::int8_t key = 0);
RctStatus Delete(TBlock& block);

// A get: record and key value out; a search takes its key value from `key`.
struct TGot {
  RctStatus status = RCT_STATUS_OK;
  TBytes record;
  TBytes key;
};
TGot Get(TBlock& block, std::uint16_t operation, std::int8_t keyNumber, TBytes key = {},
         std::uint16_t room = 512);

// Every record in key order (get-first, get-next), or reversed (get-last, get-previous).
std::vector<TBytes> Scan(TBlock& block, std::int8_t keyNumber, bool backwards = false);

// The rows of a file's records table as stored, read with SQLite itself: each seq in order and
// whether its row is a tombstone.
using TStoredRows = std::vector<std::pair<std::int64_t, bool>>;
TStoredRows StoredRows(const std::string& dosPath);

// ---- places --------------------------------------------------------------------------------

// A fresh workstation root for this process (KV_WORKSTATION), set before the first DOS call.
std::filesystem::path WorkstationForTests();
// A new directory C:\<name> on that workstation, returned as "C:\<name>\".
std::string MakeDosDirectory(const std::string& name);

}  // namespace recmgr_test

namespace recmgr_test {

// Row `index` of a job as the test helper inserts it, and whether a row read back is one of those
// rows, whole (the index it stands for, or -1).
TBytes NodeRow(std::uint16_t job, long index);
long CheckNodeRow(const TBytes& record, std::uint16_t job);

}  // namespace recmgr_test
