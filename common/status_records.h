// The job-status rows of the distribution databases: NodeRecord (NODES.DAT and ERRORS.DAT, one row
// per target node of a job) and ReportRecord (REPORTS.DAT, one row per job). The console inserts
// them at submission and marks them at cancellation; the server-side job processing updates them.
//
// Each layout gives the stored row byte for byte. Every byte of a row is a member, the ones the
// console never reads included, so a row read, changed and written back keeps what the server side
// put there. Text fields are NUL-terminated and zero after the NUL: key segments of the node files
// compare up to the NUL, but a row must still be the same bytes wherever it is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

inline constexpr std::size_t NODE_RECORD_SIZE = 112;
inline constexpr std::size_t REPORT_RECORD_SIZE = 96;

// NodeRecord::status. The console writes only these two; the server side writes 0 to 39.
inline constexpr std::uint16_t NODE_STATUS_AWAITING = 36;  // at submission
inline constexpr std::uint16_t NODE_STATUS_CANCELED = 40;  // at cancellation

struct NodeRecord {
  std::uint16_t jobNumber = 0;    // the job "SD%4.4X" of it; key segment 1
  char nodeName[50] = {};         // server or client workstation; key segment 2
  char parentServer[50] = {};     // for a client, the server whose list named it; key segment 3
  std::uint32_t statusTime = 0;   // seconds since 1970 of the last status
  std::uint16_t reserved106 = 0;  // 0 at submission; the server side's
  std::uint16_t status = 0;       // NODE_STATUS_*; its text is catalogue string 4096 + status
  std::uint16_t detailCode = 0;   // 0 at submission; set by the server side
};

inline constexpr codec::Layout<NodeRecord, 7> NODE_RECORD_LAYOUT{
    NODE_RECORD_SIZE,
    {{
        KV_U16(NodeRecord, jobNumber, 0),
        KV_TEXT(NodeRecord, nodeName, 2, 50),
        KV_TEXT(NodeRecord, parentServer, 52, 50),
        KV_U32(NodeRecord, statusTime, 102),
        KV_U16(NodeRecord, reserved106, 106),
        KV_U16(NodeRecord, status, 108),
        KV_U16(NodeRecord, detailCode, 110),
    }}};
KV_CHECK_LAYOUT(NODE_RECORD_LAYOUT, NODE_RECORD_SIZE);

struct ReportRecord {
  std::uint16_t jobNumber = 0;       // key 0, duplicates allowed
  std::uint32_t scheduledTime = 0;   // seconds since 1970
  std::uint32_t submitTime = 0;      // seconds since 1970
  char packageName[80] = {};
  std::uint16_t nodeCount = 0;       // nodes counted at submission
  std::uint16_t succeededCount = 0;  // 0 at submission
  std::uint16_t failedCount = 0;     // 0 at submission; nodeCount after a cancellation
};

inline constexpr codec::Layout<ReportRecord, 7> REPORT_RECORD_LAYOUT{
    REPORT_RECORD_SIZE,
    {{
        KV_U16(ReportRecord, jobNumber, 0),
        KV_U32(ReportRecord, scheduledTime, 2),
        KV_U32(ReportRecord, submitTime, 6),
        KV_TEXT(ReportRecord, packageName, 10, 80),
        KV_U16(ReportRecord, nodeCount, 90),
        KV_U16(ReportRecord, succeededCount, 92),
        KV_U16(ReportRecord, failedCount, 94),
    }}};
KV_CHECK_LAYOUT(REPORT_RECORD_LAYOUT, REPORT_RECORD_SIZE);

}  // namespace common
